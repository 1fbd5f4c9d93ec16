#pragma once

// The two currencies the portfolio views value in, and the one way they
// write an amount: Latin digits in both languages, only the unit word changes.

#include "TirakCore/platform/Decimal.h"

#include <cstdint>
#include <string>

namespace tirak {

enum class PortfolioCurrency : std::uint8_t { usd, toman };

// The other currency of the pair.
PortfolioCurrency otherCurrency(PortfolioCurrency currency);

// "$12.5", "$512", "−$512", "< $0.01", "850 toman", "850 تومان"; "+" before a
// positive amount when `signed_`, never before zero. Dollars keep two
// fraction digits below 100 (chosen from the magnitude before rounding), none
// from 100; toman never. A non-zero amount below the smallest shown unit is
// written as "< " and that unit.
std::string portfolioAmount(PortfolioCurrency currency, const Decimal& amount, bool fa, bool signed_ = false);

} // namespace tirak
