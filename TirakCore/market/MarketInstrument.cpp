/*
 * Turns an instrument's variant payload into its id, names and category, and builds the catalogues
 * used to find it again. allCases() joins the lists of the categories; storedInstruments() and
 * catalogByID() are built from it, and fromID() is a lookup in the latter. Each catalogue is a
 * function-local static, built on the first call and returned by reference afterwards. The text
 * and category methods visit the payload with one lambda per alternative, so an alternative that
 * no lambda accepts does not compile.
 */
#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/platform/Text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <array>
#include <ostream>

namespace tirak {

namespace {

// The views point at string literals, which live as long as the program, so copying them out is
// cheap and leaves nothing dangling.
struct MetalInstrumentText {
    // id() returns this text, so changing it orphans every stored id that used the old one.
    std::string_view id;
    std::string_view shortEnglish;
    std::string_view shortPersian;
};

// Indexed by MetalAsset::Value. Instrument ids differ from the asset's raw values.
constexpr std::array<MetalInstrumentText, 5> metalInstrumentTexts{{
    {"GOLD18K", "18K gold", "طلای ۱۸"},
    {"EMAMI", "Emami", "سکه امامی"},
    {"HALFCOIN", "Half coin", "نیم\u200cسکه"},
    {"QUARTERCOIN", "Quarter coin", "ربع\u200cسکه"},
    {"XAU", "Gold oz", "اونس طلا"},
}};

// Inherits from every lambda passed in and merges their call operators into one overload set, from
// which std::visit picks by payload type.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Lets Overloaded{...} deduce the lambda types, which have no names that could be written out.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

} // namespace

// Both sides of the lookup are upper-cased, the keys when the table is built and the text here, so
// "xau" is searched as "XAU".
std::optional<MarketInstrument> MarketInstrument::fromID(std::string_view id)
{
    const auto& table = catalogByID();
    const auto it = table.find(upperCased(id));
    if (it == table.end()) return std::nullopt;
    return it->second;
}

// MarketCategory::instruments() must not call back into this method, because re-entering a static
// while it is being initialised is undefined behaviour.
const std::vector<MarketInstrument>& MarketInstrument::allCases()
{
    static const std::vector<MarketInstrument> all = [] {
        std::vector<MarketInstrument> result;
        for (MarketCategory category : MarketCategory::allCases()) {
            const auto& instruments = category.instruments();
            result.insert(result.end(), instruments.begin(), instruments.end());
        }
        return result;
    }();
    return all;
}

const std::vector<MarketInstrument>& MarketInstrument::storedInstruments()
{
    static const std::vector<MarketInstrument> stored = [] {
        std::vector<MarketInstrument> result;
        // Offered coins are skipped here because they arrive with allCases() below; otherwise they
        // would be listed twice.
        for (CryptoAsset asset : CryptoAsset::allCases())
            if (!asset.isOffered()) result.push_back(crypto(asset));
        const auto& offered = allCases();
        result.insert(result.end(), offered.begin(), offered.end());
        return result;
    }();
    return stored;
}

const std::unordered_map<std::string, MarketInstrument>& MarketInstrument::catalogByID()
{
    // The catalogues keep ids unique ignoring case, so no entry overwrites another.
    static const std::unordered_map<std::string, MarketInstrument> table = [] {
        std::unordered_map<std::string, MarketInstrument> result;
        // emplace keeps the first entry of a repeated key, so a duplicate id would silently leave
        // the later instrument unreachable.
        for (const MarketInstrument& instrument : allCases()) result.emplace(upperCased(instrument.id()), instrument);
        return result;
    }();
    return table;
}

// The three as…() accessors copy the payload out when it holds that alternative and give none
// otherwise, so test the result or switch on kind() before dereferencing.
std::optional<FiatCurrency> MarketInstrument::asFiat() const
{
    if (const auto* currency = std::get_if<FiatCurrency>(&payload_)) return *currency;
    return std::nullopt;
}

std::optional<CryptoAsset> MarketInstrument::asCrypto() const
{
    if (const auto* asset = std::get_if<CryptoAsset>(&payload_)) return *asset;
    return std::nullopt;
}

std::optional<MetalAsset> MarketInstrument::asMetal() const
{
    if (const auto* asset = std::get_if<MetalAsset>(&payload_)) return *asset;
    return std::nullopt;
}

// std::visit needs the same return type from all the lambdas, so the raw values are copied into
// std::string to match the listed id.
std::string MarketInstrument::id() const
{
    return std::visit(Overloaded{
                          [](FiatCurrency currency) { return std::string(currency.rawValue()); },
                          [](CryptoAsset asset) { return std::string(asset.rawValue()); },
                          [](MetalAsset asset) { return std::string(metalInstrumentTexts[asset].id); },
                          [](const ListedInstrument& item) { return item.id; },
                      },
                      payload_);
}

std::string MarketInstrument::name(bool isPersian) const
{
    return std::visit(Overloaded{
                          [&](FiatCurrency currency) { return std::string(currency.name(isPersian)); },
                          [&](CryptoAsset asset) { return std::string(asset.name(isPersian)); },
                          [&](MetalAsset asset) { return std::string(asset.name(isPersian)); },
                          [&](const ListedInstrument& item) { return isPersian ? item.fa : item.en; },
                      },
                      payload_);
}

// English gives the code or symbol where there is one, Persian a word: the dollar is its raw value
// in English but "دلار" in Persian.
std::string MarketInstrument::compactName(bool isPersian) const
{
    return std::visit(Overloaded{
                          [&](FiatCurrency currency) {
                              if (!isPersian) return std::string(currency.rawValue());
                              switch (currency) {
                              case FiatCurrency::usd: return std::string("دلار");
                              case FiatCurrency::eur: return std::string("یورو");
                              case FiatCurrency::aed: return std::string("درهم");
                              case FiatCurrency::tryLira: return std::string("لیر");
                              case FiatCurrency::cny: return std::string("یوان");
                              // A currency without a short word above falls back to its full
                              // Persian name.
                              default: return std::string(currency.name(true));
                              }
                          },
                          [&](CryptoAsset asset) {
                              return std::string(isPersian ? asset.name(true) : asset.rawValue());
                          },
                          [&](MetalAsset asset) {
                              // The subscript is not bounds-checked, so a new MetalAsset needs its
                              // own row at the matching position in the table.
                              const auto& text = metalInstrumentTexts[asset];
                              return std::string(isPersian ? text.shortPersian : text.shortEnglish);
                          },
                          [&](const ListedInstrument& item) { return isPersian ? item.fa : item.symbol; },
                      },
                      payload_);
}

MarketCategory MarketInstrument::category() const
{
    return std::visit(Overloaded{
                          [](FiatCurrency) { return MarketCategory(MarketCategory::fiat); },
                          [](CryptoAsset) { return MarketCategory(MarketCategory::crypto); },
                          [](MetalAsset) { return MarketCategory(MarketCategory::metals); },
                          [](const ListedInstrument& item) {
                              switch (item.group) {
                              case ListedGroup::iranIndex:
                              case ListedGroup::iranStock:
                              case ListedGroup::fixedIncome:
                              case ListedGroup::goldFund: return MarketCategory(MarketCategory::iranStocks);
                              case ListedGroup::worldIndex:
                              case ListedGroup::worldStock: return MarketCategory(MarketCategory::worldStocks);
                              // Commodities leave the switch and join the metals below.
                              case ListedGroup::commodity: break;
                              }
                              return MarketCategory(MarketCategory::metals);
                          },
                      },
                      payload_);
}

bool MarketInstrument::isIndex() const
{
    // asListed() is null for the other alternatives, which makes the result false without reading
    // a unit.
    const ListedInstrument* item = asListed();
    return item && item->unit == ListedUnit::points;
}

// Prints the id alone, so listed instruments that differ only in other fields look the same
// although they compare unequal.
std::ostream& operator<<(std::ostream& out, const MarketInstrument& instrument) { return out << instrument.id(); }

} // namespace tirak

std::size_t std::hash<tirak::MarketInstrument>::operator()(const tirak::MarketInstrument& instrument) const noexcept
{
    // The case number, then the payload, so equal instruments hash alike.
    const std::size_t payload = std::visit(
        [](const auto& value) -> std::size_t {
            using T = std::decay_t<decltype(value)>;
            // A listed instrument uses its own hash, which must agree with its equality; the other
            // kinds hash their raw value.
            if constexpr (std::is_same_v<T, tirak::ListedInstrument>)
                return std::hash<tirak::ListedInstrument>{}(value);
            else
                return std::hash<std::string_view>{}(value.rawValue());
        },
        instrument.payload());
    // The index adds 0 to 3, so two kinds that share a raw value still get different hashes.
    return payload * 31 + instrument.payload().index();
}
