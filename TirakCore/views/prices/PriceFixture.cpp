/*
 * Builds one set of currency, metal, listed and crypto prices in which ages, sources and change
 * percentages are chosen row by row. Small builders turn decimal literals into rate and row
 * structs, and snapshots() gathers these in one PriceSnapshots, with times counted back from the
 * moment passed in. The tests of the price views read it at the same fixed moment, so changing an
 * age, an amount or an asset here can change what they expect.
 */
#include "TirakCore/views/prices/PriceFixture.h"

namespace tirak::pricefixture {

namespace {

using std::chrono::seconds;

// The parse result is dereferenced unchecked, so the text must be a valid decimal literal.
Decimal dec(const char* text) { return *Decimal::parse(text); }

FiatRate currency(FiatCurrency code, const char* toman, Date asOf, std::optional<LocalRateSource> source,
                  std::optional<Decimal> change, bool withTime = true)
{
    FiatRate rate{code, dec(toman), asOf, change};
    rate.hasQuoteTime = withTime;
    rate.localSource = source;
    return rate;
}

MetalRate metal(MetalAsset asset, const char* amount, Date asOf, std::optional<LocalRateSource> source,
                std::optional<Decimal> change)
{
    MetalRate rate{asset, dec(amount), asOf, true, change};
    rate.localSource = source;
    return rate;
}

MarketRow coin(CryptoAsset asset, MarketExchange exchange, const char* ask, Date asOf, std::optional<Decimal> toman,
               std::optional<Date> conversionAsOf, std::optional<Decimal> changePercent)
{
    MarketRow row;
    row.quote = MarketQuote{asset, exchange, dec(ask), asOf, true};
    row.equivalentToman = toman;
    row.conversionAsOf = conversionAsOf;
    row.freshSources = 2;
    row.changePercent = changePercent;
    // An amount goes with the percentage; a coin without one, such as DOGE below, keeps the
    // default amount.
    if (changePercent) row.changeAmount = dec("0");
    return row;
}

} // namespace

Date moment() { return dateFromSecondsSince1970(1797242400); }

// Ages come out the same whatever now is given, because each time is an offset from it. CAD and
// SOL have no row, and PriceCardsTest counts on that for its unavailable cards.
std::shared_ptr<const PriceSnapshots> snapshots(Date now)
{
    const Date minuteAgo = now - seconds(60);
    auto prices = std::make_shared<PriceSnapshots>();
    FiatSnapshot& fiat = prices->fiat;
    fiat.checkedAt = now - seconds(20);
    fiat.listedCheckedAt = now - seconds(20);
    FiatRate cachedGbp = currency(FiatCurrency::gbp, "135000", now - seconds(2000), std::nullopt, dec("-0.5"));
    cachedGbp.cachedOnly = true;
    FiatRate bulletinTry = currency(FiatCurrency::tryLira, "2950", now - seconds(600), std::nullopt, std::nullopt);
    bulletinTry.publicationTime = true;
    fiat.rows = {
        currency(FiatCurrency::usd, "101250", minuteAgo, LocalRateSource::nerkhsanj, dec("1.25")),
        currency(FiatCurrency::eur, "118400", now - seconds(4000), LocalRateSource::nerkhAra, dec("-0.8")),
        cachedGbp,
        currency(FiatCurrency::aed, "27560", minuteAgo, std::nullopt, dec("0")),
        bulletinTry,
        currency(FiatCurrency::cny, "14120", now - seconds(86400), std::nullopt, std::nullopt, false),
    };
    // The ounce is a minute old but its dollar rate is 4000 seconds old, so its conversion lags
    // behind the price itself.
    FiatRate dollar = currency(FiatCurrency::usd, "101250", now - seconds(4000), std::nullopt, std::nullopt);
    MetalRate ounce = metal(MetalAsset::worldOunce, "2641.35", minuteAgo, std::nullopt, dec("0.35"));
    ounce.spotFeed = true;
    ounce.conversion = dollar;
    fiat.storedMetals = MetalSnapshot{{
        metal(MetalAsset::gold18k, "8420000", minuteAgo, LocalRateSource::nerkhAra, dec("0.4")),
        metal(MetalAsset::emami, "84500000", minuteAgo, std::nullopt, dec("-1.2")),
        metal(MetalAsset::halfCoin, "45200000", now - seconds(5000), std::nullopt, dec("0")),
        ounce,
    }};
    fiat.storedListed = ListedQuotes{
        {"IR-TEDPIX", ListedQuote{dec("3012345.678"), minuteAgo, dec("0.42")}},
        {"IR-FOOLAD", ListedQuote{dec("6390"), minuteAgo, dec("-1.5")}},
        {"SPX", ListedQuote{dec("6043.2"), minuteAgo, dec("0.12")}},
        {"AAPL", ListedQuote{dec("230.5"), minuteAgo, dec("2.345")}},
        {"BRENT", ListedQuote{dec("73.4"), minuteAgo, dec("-0.6")}},
        {"XAG", ListedQuote{dec("30.95"), now - seconds(3000), dec("0.2")}},
    };
    fiat.commodityBulletin = ListedQuotes{{"SILVER999", ListedQuote{dec("101500"), minuteAgo, dec("1.1")}}};
    // USDT's ask of 101300 is the rate behind the ETH and DOGE equivalents: 3890.12 × 101300 =
    // 394069156, and 0.4012 × 101300 = 40641.56, kept as 40641. ETH's conversion time is 2000
    // seconds back while its quote is a minute old, which makes it the case of a delayed
    // conversion rate.
    prices->crypto = MarketSnapshot{now - seconds(15),
                                    {
                                        coin(CryptoAsset::usdt, MarketExchange::nobitex, "101300", minuteAgo,
                                             std::nullopt, std::nullopt, dec("0.1")),
                                        coin(CryptoAsset::btc, MarketExchange::wallex, "101234.5", minuteAgo,
                                             dec("10255049850"), minuteAgo, dec("2.4")),
                                        coin(CryptoAsset::eth, MarketExchange::nobitex, "3890.12", minuteAgo,
                                             dec("394069156"), now - seconds(2000), dec("-1.3")),
                                        coin(CryptoAsset::doge, MarketExchange::tabdeal, "0.4012", now - seconds(900),
                                             dec("40641"), now - seconds(900), std::nullopt),
                                    },
                                    {}};
    return prices;
}

} // namespace tirak::pricefixture
