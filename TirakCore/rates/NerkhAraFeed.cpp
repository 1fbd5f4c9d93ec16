/*
 * Decodes the rate site's JSON document and turns its quotes into currency and metal rows.
 * Decoding checks the structure and keeps the raw quotes; rows, metals and dollarReference later
 * apply their own tests of currency, price and time to them. A bad quote therefore costs its own
 * row, while a missing required field of the document fails the decoding. A delay reported by the
 * document or by the quote marks the resulting row as delayed but does not remove it.
 */
#include "TirakCore/rates/NerkhAraFeed.h"
#include "TirakCore/platform/Text.h"

#include "TirakCore/market/SnapshotCoding.h"
#include "TirakCore/rates/MarketTime.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <utility>

namespace tirak {

namespace {

constexpr std::string_view toman = "IRT";

struct GoldSymbol {
    std::string_view symbol;
    MetalAsset asset;
};

// A gold record whose symbol is not in this table yields no metal row.
constexpr GoldSymbol goldSymbols[] = {
    {"GOLD18K_G", MetalAsset::gold18k},
    {"COIN_EMAMI", MetalAsset::emami},
    {"COIN_HALF", MetalAsset::halfCoin},
    {"COIN_QUARTER", MetalAsset::quarterCoin},
};

// Wrapped as lambdas so they can be handed to readOptional as readers of a Json reference; the
// same functions are also called with the pointer that member returns.
const auto readDecimal = [](const Json& value) { return decimalValue(value); };
const auto readString = [](const Json& value) { return stringValue(value); };
const auto readBool = [](const Json& value) { return boolValue(value); };

std::optional<NerkhAraFeed::SourceQuote> sourceQuoteFromJson(const Json& object)
{
    if (!object.is_object()) return std::nullopt;
    NerkhAraFeed::SourceQuote quote;
    if (!detail::readOptional(object, "source", quote.source, readString)
        || !detail::readOptional(object, "price", quote.price, readDecimal))
        return std::nullopt;
    return quote;
}

// One unreadable entry gives up the whole list rather than returning a partial one.
std::optional<std::vector<NerkhAraFeed::SourceQuote>> sourcesFromJson(const Json& value)
{
    if (!value.is_array()) return std::nullopt;
    std::vector<NerkhAraFeed::SourceQuote> sources;
    for (const Json& element : value) {
        auto quote = sourceQuoteFromJson(element);
        if (!quote) return std::nullopt;
        sources.push_back(std::move(*quote));
    }
    return sources;
}

// The price is the one field a quote must have. The others may stay empty, and the methods that
// build rows decide what their absence means.
std::optional<NerkhAraFeed::Quote> quoteFromJson(const Json& object)
{
    const auto price = decimalValue(member(object, "price"));
    if (!price) return std::nullopt;
    NerkhAraFeed::Quote quote{*price};
    using detail::readOptional;
    if (!readOptional(object, "change_pct", quote.change_pct, readDecimal)
        || !readOptional(object, "timestamp_utc", quote.timestamp_utc, readString)
        || !readOptional(object, "stale", quote.stale, readBool)
        || !readOptional(object, "code", quote.code, readString)
        || !readOptional(object, "symbol", quote.symbol, readString)
        || !readOptional(object, "vs", quote.vs, readString)
        || !readOptional(object, "sources", quote.sources, sourcesFromJson))
        return std::nullopt;
    return quote;
}

std::optional<std::vector<NerkhAraFeed::Record>> recordsFromJson(const Json* value)
{
    if (!value || !value->is_array()) return std::nullopt;
    std::vector<NerkhAraFeed::Record> records;
    // An element that fails to decode still gets a Record, so the list keeps the length and order
    // of the document.
    for (const Json& element : *value) records.push_back({quoteFromJson(element)});
    return records;
}

// The quote's own time, else the document's publication time.
struct QuoteTime {
    Date date;
    bool fromPublication;
};

std::optional<QuoteTime> quoteTime(const NerkhAraFeed::Quote& quote, const std::string& generated)
{
    // A timestamp that is present but unreadable drops the quote. The publication time stands in
    // only when the quote has no timestamp, so a garbled time is not passed off as a newer one.
    if (quote.timestamp_utc) {
        const auto date = nerkhAraTime(*quote.timestamp_utc);
        if (!date) return std::nullopt;
        return QuoteTime{*date, false};
    }
    const auto date = nerkhAraTime(generated);
    if (!date) return std::nullopt;
    return QuoteTime{*date, true};
}

} // namespace

std::optional<Date> nerkhAraTime(std::string_view text)
{
    // A time without a zone is UTC; one with its own offset keeps it.
    const auto t = text.find('T');
    // The sign of an offset is searched for from the 'T' on, because the date part has hyphens of
    // its own. "2025-01-02T10:00:00" gets a "Z" appended, while "2025-01-02T10:00:00+03:30" is
    // passed on as it is.
    const bool zoned = text.ends_with('Z') || (t != std::string_view::npos && text.find_first_of("+-", t) != std::string_view::npos);
    if (!zoned) return marketISO8601Date(std::string(text) + "Z");
    return marketISO8601Date(text);
}

std::optional<NerkhAraFeed> NerkhAraFeed::fromJson(const Json& object)
{
    auto generated = stringValue(member(object, "generated_utc"));
    const auto stale = boolValue(member(object, "stale"));
    auto fiat = recordsFromJson(member(object, "fiat"));
    auto gold = recordsFromJson(member(object, "gold"));
    // Tests whether the fields were read, not their values: a "stale" of false and empty lists are
    // accepted.
    if (!generated || !stale || !fiat || !gold) return std::nullopt;

    NerkhAraFeed feed{std::move(*generated), *stale, std::nullopt, std::move(*fiat), std::move(*gold)};
    // A null or missing dollar leaves usd empty and an unreadable one leaves a Record without a
    // quote; neither fails the document, and both give no dollar rows.
    if (const Json* usd = member(object, "usd"); usd && !usd->is_null()) feed.usd = Record{quoteFromJson(*usd)};
    return feed;
}

std::optional<NerkhAraFeed> NerkhAraFeed::decode(std::string_view bytes)
{
    const auto json = parseJson(bytes);
    return json ? fromJson(*json) : std::nullopt;
}

std::vector<FiatRate> NerkhAraFeed::rows() const
{
    std::vector<FiatRate> rows;
    for (const Record& record : fiat) {
        if (!record.quote) continue;
        const Quote& quote = *record.quote;
        const auto currency = quote.code ? FiatCurrency::fromRawValue(*quote.code) : std::nullopt;
        // A dollar listed among the currencies is skipped, since the dollar rows come from the
        // separate usd record below.
        if (!currency || *currency == FiatCurrency::usd) continue;
        // A missing quote currency is taken as toman; a different one drops the row.
        if (quote.vs && *quote.vs != toman) continue;
        if (quote.price <= Decimal(0)) continue;
        const auto time = quoteTime(quote, generated_utc);
        if (!time) continue;

        // The last value says the row has a time of day, and it is set even when that time is the
        // document's. publicationTime below tells the two cases apart.
        FiatRate rate{*currency, quote.price, time->date, quote.change_pct, true};
        rate.localSource = LocalRateSource::nerkhAra;
        rate.sourceDelayed = quote.stale.value_or(false) || stale;
        rate.publicationTime = time->fromPublication;
        rows.push_back(std::move(rate));
    }

    // The dollar needs its own quote time: the publication time is no fallback here.
    if (!usd || !usd->quote) return rows;
    const Quote& dollar = *usd->quote;
    if (dollar.price <= Decimal(0) || (dollar.vs && *dollar.vs != toman) || !dollar.timestamp_utc) return rows;
    const auto time = nerkhAraTime(*dollar.timestamp_utc);
    if (!time) return rows;

    // Builds a dollar row from the parts that differ between venues. The time and the delay flag
    // come from the one usd quote, so they are the same on every dollar row.
    const auto dollarRow = [&](Decimal price, std::optional<Decimal> change, std::optional<std::string> venue) {
        FiatRate rate{FiatCurrency::usd, price, *time, std::move(change), true};
        rate.localSource = LocalRateSource::nerkhAra;
        rate.sourceDelayed = dollar.stale.value_or(false) || stale;
        rate.venue = std::move(venue);
        return rate;
    };
    // Venue prices take the place of the overall price. With two sources of which one has price 0,
    // the result is a single venue row and no overall row; the overall price is used when no
    // source is usable.
    bool anyVenue = false;
    for (const SourceQuote& entry : dollar.sources.value_or(std::vector<SourceQuote>{})) {
        if (!entry.source || entry.source->empty() || !entry.price || *entry.price <= Decimal(0)) continue;
        // The quote's change belongs to the overall price, so a venue row carries none.
        rows.push_back(dollarRow(*entry.price, std::nullopt, upperCased(*entry.source)));
        anyVenue = true;
    }
    if (!anyVenue) rows.push_back(dollarRow(dollar.price, dollar.change_pct, std::nullopt));
    return rows;
}

std::vector<MetalRate> NerkhAraFeed::metals() const
{
    std::vector<MetalRate> metals;
    for (const Record& record : gold) {
        if (!record.quote) continue;
        const Quote& quote = *record.quote;
        if (!quote.symbol) continue;
        std::optional<MetalAsset> asset;
        for (const GoldSymbol& entry : goldSymbols)
            if (entry.symbol == *quote.symbol) asset = entry.asset;
        // Unlike a currency row, a gold row must say it is quoted in toman.
        if (!asset || quote.vs != std::optional<std::string>(toman) || quote.price <= Decimal(0)) continue;
        // As with currencies, a gold quote without its own timestamp takes the document's time and
        // is flagged with publicationTime.
        const auto time = quoteTime(quote, generated_utc);
        if (!time) continue;

        MetalRate rate{*asset, quote.price, time->date, true, quote.change_pct};
        rate.localSource = LocalRateSource::nerkhAra;
        rate.sourceDelayed = quote.stale.value_or(false) || stale;
        rate.publicationTime = time->fromPublication;
        metals.push_back(std::move(rate));
    }
    return metals;
}

// Stricter than rows about delay, because a delayed dollar gives no reference at all instead of a
// flagged one. It is looser about time: a dollar without a timestamp still gives a reference
// although rows makes no row for it.
std::optional<Decimal> NerkhAraFeed::dollarReference() const
{
    if (stale || !usd || !usd->quote) return std::nullopt;
    const Quote& dollar = *usd->quote;
    if (dollar.stale.value_or(false) || dollar.price <= Decimal(0)) return std::nullopt;
    if (dollar.vs && *dollar.vs != toman) return std::nullopt;
    return dollar.price;
}

} // namespace tirak
