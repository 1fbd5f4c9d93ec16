/*
 * Turns one crypto and one rate snapshot into price tables, then multiplies held amounts by them.
 * The constructor fills the tables in a fixed order, since later steps read what earlier ones
 * stored: the dollar's staleness is settled before listed quotes are judged. Valuing one holding
 * picks the dollar or toman route by the kind of instrument and crosses to the other currency
 * through the toman price of the dollar. Valuing a portfolio sums those results. A stale price is
 * still stored and used; staleness is just recorded beside it.
 */
#include "TirakCore/portfolio/PortfolioRates.h"

#include <ostream>

namespace tirak {

namespace {

// Crypto quotes count from 15 s ahead (exchange clocks run a little fast) to
// 360 s behind; listed quotes from 30 s ahead to 1200 s behind.
constexpr auto cryptoLead = seconds(15);
constexpr auto cryptoLifetime = seconds(360);
constexpr auto listedLead = seconds(30);
constexpr auto listedLifetime = seconds(1200);

bool within(Date at, Date asOf, seconds lead, seconds lifetime)
{
    // Negative when the quote is stamped ahead of `at`. Both bounds are inclusive: with the crypto
    // limits, a quote 10 s ahead (age -10) passes, and one 361 s old fails.
    const auto age = at - asOf;
    return age >= -lead && age <= lifetime;
}

bool isCryptoQuoteFresh(const MarketRow& row, Date at)
{
    return row.freshSources != 0 && within(at, row.quote.asOf, cryptoLead, cryptoLifetime);
}

std::optional<Decimal> product(const std::optional<Decimal>& a, const std::optional<Decimal>& b)
{
    if (!a || !b) return std::nullopt;
    return *a * *b;
}

std::optional<Decimal> lookup(const std::unordered_map<MarketInstrument, Decimal>& table, const MarketInstrument& item)
{
    const auto it = table.find(item);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

} // namespace

std::ostream& operator<<(std::ostream& out, const HoldingValue& value)
{
    out << "{usd: ";
    if (value.usd) out << *value.usd;
    else out << "none";
    out << ", toman: ";
    if (value.toman) out << *value.toman;
    else out << "none";
    return out << '}';
}

const Decimal& PortfolioRates::gramsPerTroyOunce()
{
    static const Decimal grams = *Decimal::parse("31.1034768");
    return grams;
}

PortfolioRates::PortfolioRates(const MarketSnapshot& crypto, const FiatSnapshot& fiat, Date at)
{
    const Decimal zero;

    for (const FiatRate& rate : fiat.rows) {
        // A skipped row leaves no entry, so its holding has no value rather than a value of zero.
        // For the dollar this also keeps the divisor in value() above zero.
        if (rate.toman <= zero) continue;
        const auto item = MarketInstrument::fiat(rate.currency);
        toman.insert_or_assign(item, rate.toman);
        if (rate.isStale(at)) stale.insert(item);
    }

    for (const MetalRate& rate : fiat.metals().rows) {
        if (rate.amount <= zero) continue;
        const auto item = MarketInstrument::metal(rate.asset);
        // The ounce is priced in dollars, so it must stay out of the toman table.
        if (rate.asset == MetalAsset::worldOunce) goldUSDPerOunce = rate.amount;
        else toman.insert_or_assign(item, rate.amount);
        if (rate.isStale(at)) stale.insert(item);
    }

    const auto usd = MarketInstrument::fiat(FiatCurrency::usd);
    for (const auto& [id, quote] : fiat.listed()) {
        const auto item = MarketInstrument::fromID(id);
        const ListedInstrument* listing = item ? item->asListed() : nullptr;
        // Indices are never valued; a quote of zero or less values nothing.
        if (!listing || listing->unit == ListedUnit::points || quote.value <= zero) continue;
        const bool inDollars = listing->unit.usesUSD();
        (inDollars ? listedUSD : toman).insert_or_assign(*item, quote.value);
        // A dollar-quoted instrument reaches toman through the dollar rate, so a stale dollar
        // makes it stale too. This needs the currency loop above to have run.
        const bool fresh = !quote.sourceDelayed && within(at, quote.asOf, listedLead, listedLifetime)
            && !(inDollars && stale.contains(usd));
        if (!fresh) stale.insert(*item);
    }

    const std::optional<MarketRow> tether = crypto.row(CryptoAsset::usdt);
    for (const MarketRow& row : crypto.rows) {
        if (row.quote.ask <= zero) continue;
        const CryptoAsset asset = row.quote.asset;
        const auto item = MarketInstrument::crypto(asset);
        if (asset == CryptoAsset::usdt) {
            toman.insert_or_assign(item, row.quote.ask); // tether is quoted in toman
        } else if (row.equivalentToman && *row.equivalentToman > zero) {
            toman.insert_or_assign(item, *row.equivalentToman);
            // A conversion without a time counts as stale.
            if (!row.conversionAsOf || !within(at, *row.conversionAsOf, cryptoLead, cryptoLifetime))
                stale.insert(item);
        } else if (tether && tether->quote.ask > zero) {
            // Without a ready toman price, the coin is crossed through tether: an ask of 2 with
            // tether at 90,000 toman gives 180,000. The result is stale if either quote is.
            const Decimal price = row.quote.ask * tether->quote.ask;
            if (price.isFinite()) toman.insert_or_assign(item, price);
            if (!isCryptoQuoteFresh(*tether, at)) stale.insert(item);
        }
        if (!isCryptoQuoteFresh(row, at)) stale.insert(item);
    }
}

std::optional<Decimal> PortfolioRates::usdRate() const
{
    return lookup(toman, MarketInstrument::fiat(FiatCurrency::usd));
}

HoldingValue PortfolioRates::value(const Decimal& amount, const MarketInstrument& item) const
{
    const std::optional<Decimal> rate = usdRate();

    // Dollars are worth their own amount even when no rate is known; then just the toman side is
    // none.
    if (item.asFiat() == FiatCurrency::usd) return {amount, product(amount, rate)};

    std::optional<Decimal> usd;
    if (item.asMetal() == MetalAsset::worldOunce) {
        if (!goldUSDPerOunce) return {};
        // Grams become ounces first: 62.2069536 g is 2 oz, worth 4,000 dollars at 2,000 an ounce.
        usd = *amount.dividedBy(gramsPerTroyOunce()) * *goldUSDPerOunce;
    } else if (const ListedInstrument* listing = item.asListed(); listing && listing->unit.usesUSD()) {
        usd = product(amount, lookup(listedUSD, item));
        if (!usd) return {};
    }
    if (usd) return {usd, product(usd, rate)};

    const std::optional<Decimal> price = lookup(toman, item);
    if (!price) return {};
    const Decimal inToman = amount * *price;
    // Three units at 50,000 toman make 150,000 toman, or 1.5 dollars at a rate of 100,000. Without
    // a rate the toman value still stands.
    return {rate ? inToman.dividedBy(*rate) : std::nullopt, inToman};
}

PortfolioPoint PortfolioRates::value(const PortfolioHoldings& holdings, Date date) const
{
    // Totals start at zero, so empty holdings are worth zero, not none.
    PortfolioPoint point{date, Decimal(), Decimal()};
    const auto add = [](std::optional<Decimal>& total, const std::optional<Decimal>& part) {
        // Once none, a total stays none, whatever later holdings add; the other currency goes on
        // summing.
        if (!total) return;
        if (!part) {
            total.reset();
            return;
        }
        const Decimal sum = *total + *part;
        if (sum.isFinite()) total = sum;
        else total.reset();
    };
    for (const auto& [item, amount] : holdings) {
        const HoldingValue holding = value(amount, item);
        add(point.usd, holding.usd);
        add(point.toman, holding.toman);
    }
    return point;
}

} // namespace tirak
