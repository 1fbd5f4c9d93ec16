/*
 * Works out what one unit of an instrument is worth in toman and converts amounts with that rate.
 * The table built by PortfolioRates supplies the value and staleness of every instrument but the
 * world gold ounce, which is computed here from its metals row. Since of() rejects values that are
 * not finite and positive, convert() on its results divides by a number above zero.
 */
#include "TirakCore/market/MarketConversionRate.h"

#include "TirakCore/portfolio/PortfolioRates.h"

#include <ostream>

namespace tirak {

namespace {

bool isDerived(const MarketInstrument& item, const FiatSnapshot& fiat)
{
    switch (item.kind()) {
    case MarketInstrument::Kind::fiat: {
        const FiatCurrency currency = *item.asFiat();
        // The dollar is settled before the row lookup. Another currency counts as derived only
        // when its row names nerkhAra as the local source; a missing row gives false.
        if (currency == FiatCurrency::usd) return false;
        const auto row = fiat.row(currency);
        return row && row->localSource == LocalRateSource::nerkhAra;
    }
    case MarketInstrument::Kind::crypto: return *item.asCrypto() != CryptoAsset::usdt;
    case MarketInstrument::Kind::metal: return *item.asMetal() == MetalAsset::worldOunce;
    case MarketInstrument::Kind::listed: return false;
    }
    return false;
}

} // namespace

std::optional<MarketConversionRate> MarketConversionRate::of(const MarketInstrument& item, const MarketSnapshot& crypto,
                                                             const FiatSnapshot& fiat, Date at, bool perGram)
{
    const PortfolioRates rates(crypto, fiat, at);
    const auto usd = MarketInstrument::fiat(FiatCurrency::usd);

    Decimal value;
    bool stale = false;
    if (item.asMetal() == MetalAsset::worldOunce) {
        const auto ounce = fiat.metals().row(MetalAsset::worldOunce);
        if (!ounce) return std::nullopt;
        // The ounce's own conversion wins over the table's dollar rate. Both factors count for
        // staleness: 2,000 at 60,000 toman gives 120,000,000, stale if either input is.
        if (ounce->conversion) {
            value = ounce->amount * ounce->conversion->toman;
            stale = ounce->isStale(at) || ounce->conversion->isStale(at);
        } else {
            const auto dollar = rates.usdRate();
            if (!dollar) return std::nullopt;
            value = ounce->amount * *dollar;
            stale = ounce->isStale(at) || rates.stale.contains(usd);
        }
        if (perGram) value = *value.dividedBy(PortfolioRates::gramsPerTroyOunce());
    } else {
        const auto it = rates.toman.find(item);
        if (it == rates.toman.end()) return std::nullopt;
        value = it->second;
        stale = rates.stale.contains(item);
    }

    if (!value.isFinite() || value <= Decimal(0)) return std::nullopt;
    return MarketConversionRate{value, stale, isDerived(item, fiat)};
}

std::optional<Decimal> MarketConversionRate::convert(const Decimal& amount, bool fromToman) const
{
    if (!amount.isFinite() || amount.isNegative()) return std::nullopt;
    // At 50,000 toman a unit, 2 units become 100,000 toman, and 100,000 with fromToman becomes 2.
    const std::optional<Decimal> result = fromToman ? amount.dividedBy(toman) : amount * toman;
    if (!result || !result->isFinite()) return std::nullopt;
    return result;
}

std::ostream& operator<<(std::ostream& out, const MarketConversionRate& rate)
{
    return out << "{toman: " << rate.toman << ", stale: " << rate.isStale << ", estimate: " << rate.isEstimate << '}';
}

} // namespace tirak
