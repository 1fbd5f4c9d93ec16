/*
 * Switches between dollars and toman and writes an amount as text: sign first, then the "< " mark
 * for tiny values, then the number with its unit.
 */
#include "TirakCore/portfolio/PortfolioCurrency.h"

#include "TirakCore/market/MarketFormat.h"

namespace tirak {

PortfolioCurrency otherCurrency(PortfolioCurrency currency)
{
    return currency == PortfolioCurrency::usd ? PortfolioCurrency::toman : PortfolioCurrency::usd;
}

std::string portfolioAmount(PortfolioCurrency currency, const Decimal& amount, bool fa, bool signed_)
{
    const Decimal magnitude = amount.abs();
    std::string text;
    if (amount.isNegative() && !amount.isZero())
        text = "\u2212";
    else if (signed_ && !amount.isZero())
        text = "+";

    // The digit count also fixes the smallest shown unit: −0.004 dollars gets two digits, falls
    // under 0.01 and reads "−< $0.01".
    const int digits = currency == PortfolioCurrency::usd && magnitude < Decimal(100) ? 2 : 0;
    const Decimal unit = digits == 2 ? *Decimal::parse("0.01") : Decimal(1);
    Decimal shown = magnitude;
    if (!magnitude.isZero() && magnitude < unit) {
        shown = unit;
        text += "< ";
    }
    const std::string number = MarketFormat::number(shown, digits);
    if (currency == PortfolioCurrency::usd) return text + "$" + number;
    return text + number + (fa ? " \u062a\u0648\u0645\u0627\u0646" : " toman");
}

} // namespace tirak
