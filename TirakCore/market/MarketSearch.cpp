/*
 * Turns names and queries into one folded form, so that matching is a plain substring test. The
 * same normalisation runs over a query in the constructor and over each stored instrument when the
 * index is built, so a change to it reaches both sides alike. The index is built at the first
 * match that has a term and is only read afterwards, shared by all searches of the process, while
 * a MarketSearch itself holds just its terms. Grouped results come from filtering the list a
 * callback supplies for each category.
 */
#include "TirakCore/market/MarketSearch.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <unordered_map>

namespace tirak {

namespace {

// Extra words under which some instruments are also found.
const std::unordered_map<std::string, std::string>& searchAliases()
{
    // Keyed by instrument id. The words go through the same normalisation as the names, so they
    // may be written in any case or letter form.
    static const std::unordered_map<std::string, std::string> aliases{
        {"USD", "دلار امریکا"},
        {"GBP", "پوند انگلستان انگلیس"},
        {"AED", "درهم دبی"},
        {"IQD", "دینار عراقی"},
        {"TRY", "لیر ترکی"},
        {"ZEC", "زی کش زد کش"},
        {"HYPE", "هایپر لیکوئید هایپر لیکویید"},
        {"XRP", "Ripple ریپل"},
        {"USDC", "USD Coin یو اس دی سی"},
        {"USDT", "Tether دلار تتر"},
    };
    return aliases;
}

icu::UnicodeString fromUTF8(std::string_view text)
{
    // The length is passed along because a string_view need not end in a null byte. Bytes that are
    // not valid UTF-8 become U+FFFD.
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUTF8(const icu::UnicodeString& text)
{
    std::string result;
    // ICU appends to the string it is given, so that string has to start out empty.
    return text.toUTF8String(result);
}

// Covers the no-break space U+00A0 too, but not the zero-width non-joiner U+200C, which
// normalized() therefore has to turn into a space first.
bool isWhitespace(UChar32 c) { return u_isUWhiteSpace(c); }

// Removes every whitespace character: lets a query typed without spaces or
// non-joiners match a name written with them.
std::string withoutWhitespace(const std::string& text)
{
    const icu::UnicodeString source = fromUTF8(text);
    icu::UnicodeString result;
    // Steps by code point, so a surrogate pair is never split.
    for (int32_t i = 0; i < source.length(); i = source.moveIndex32(i, 1)) {
        const UChar32 c = source.char32At(i);
        if (!isWhitespace(c)) result.append(c);
    }
    return toUTF8(result);
}

// Case, diacritic and width folding, then Persian letter forms for Arabic ones
// and a space for each zero-width non-joiner; queries and names alike.
std::string normalized(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    // A failed lookup yields null pointers, so this check must come before their first use.
    if (U_FAILURE(status)) return std::string(text);

    // Diacritics: decompose, then drop the combining marks.
    const icu::UnicodeString decomposed = nfd->normalize(fromUTF8(text), status);
    icu::UnicodeString folded;
    for (int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1)) {
        const UChar32 c = decomposed.char32At(i);
        const int8_t type = u_charType(c);
        // For example, é splits into e and U+0301, and only the e stays.
        if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK) continue;
        // Width: full-width and half-width forms become their ordinary letters.
        const auto decomposition = static_cast<UDecompositionType>(u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE));
        // Only these two kinds get the compatibility mapping: a full-width A becomes A, while a
        // superscript ² stays as it is.
        if (decomposition == U_DT_WIDE || decomposition == U_DT_NARROW) {
            folded.append(nfkd->normalize(icu::UnicodeString(c), status));
            continue;
        }
        folded.append(c);
    }
    folded.foldCase();
    icu::UnicodeString result = nfc->normalize(folded, status);
    // ICU calls do nothing once status holds an error, so one check after the loop covers the
    // calls inside it as well.
    if (U_FAILURE(status)) return std::string(text);

    // Runs after the marks are gone, so U+0626, which decomposes into U+064A and a hamza mark,
    // ends as U+06CC too.
    result.findAndReplace(icu::UnicodeString(static_cast<UChar32>(0x064A)), icu::UnicodeString(static_cast<UChar32>(0x06CC)));
    result.findAndReplace(icu::UnicodeString(static_cast<UChar32>(0x0649)), icu::UnicodeString(static_cast<UChar32>(0x06CC)));
    result.findAndReplace(icu::UnicodeString(static_cast<UChar32>(0x0643)), icu::UnicodeString(static_cast<UChar32>(0x06A9)));
    result.findAndReplace(icu::UnicodeString(static_cast<UChar32>(0x200C)), icu::UnicodeString(static_cast<UChar32>(0x0020)));
    return toUTF8(result);
}

std::string searchText(const MarketInstrument& instrument)
{
    const std::string id = instrument.id();
    const ListedInstrument* listed = instrument.asListed();
    const auto alias = searchAliases().find(id);
    const std::string joined = id + " " + (listed ? listed->symbol : std::string()) + " " + instrument.name(true)
                               + " " + instrument.name(false) + " " + instrument.compactName(true) + " "
                               + (alias != searchAliases().end() ? alias->second : std::string());
    // The text is held twice, with and without its spaces: "USD Coin" is found as "usd coin" and
    // as "usdcoin".
    const std::string normal = normalized(joined);
    return normal + " " + withoutWhitespace(normal);
}

// Every instrument stored data may name, normalised once per process so a
// keystroke costs one normalisation and substring tests.
const std::unordered_map<MarketInstrument, std::string>& searchIndex()
{
    // A function-local static is initialised once even when several threads arrive together; the
    // others wait for it.
    static const std::unordered_map<MarketInstrument, std::string> index = [] {
        std::unordered_map<MarketInstrument, std::string> built;
        for (const MarketInstrument& instrument : MarketInstrument::storedInstruments())
            built.emplace(instrument, searchText(instrument));
        return built;
    }();
    return index;
}

} // namespace

MarketSearch::MarketSearch(std::string_view query)
{
    const icu::UnicodeString text = fromUTF8(normalized(query));
    icu::UnicodeString term;
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        const UChar32 c = text.char32At(i);
        if (!isWhitespace(c)) {
            // A run of blanks ends at most one term, so no empty term is stored.
            term.append(c);
        } else if (!term.isEmpty()) {
            terms_.push_back(toUTF8(term));
            term.remove();
        }
    }
    // The last term has no blank after it to end it.
    if (!term.isEmpty()) terms_.push_back(toUTF8(term));
}

bool MarketSearch::matches(const MarketInstrument& instrument) const
{
    // Answered before the index is consulted, so a blank query matches even an instrument the
    // index does not hold.
    if (terms_.empty()) return true;
    const auto& index = searchIndex();
    const auto found = index.find(instrument);
    // An instrument outside the index gets an empty text, which contains no term, so it does not
    // match.
    const std::string_view text = found == index.end() ? std::string_view() : std::string_view(found->second);
    for (const std::string& term : terms_)
        if (text.find(term) == std::string_view::npos) return false;
    return true;
}

std::vector<MarketSearch::Section>
MarketSearch::sections(const std::function<std::vector<MarketInstrument>(MarketCategory)>& orderedBy) const
{
    std::vector<Section> result;
    for (MarketCategory category : MarketCategory::allCases()) {
        Section section{category, {}};
        // The order within a category is the callback's. The list is a temporary owned by this
        // loop, so its matches can be moved out.
        for (MarketInstrument& instrument : orderedBy(category))
            if (matches(instrument)) section.items.push_back(std::move(instrument));
        if (!section.items.empty()) result.push_back(std::move(section));
    }
    return result;
}

} // namespace tirak
