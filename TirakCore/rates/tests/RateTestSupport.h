#pragma once

// Helpers shared by the rate tests: exact numbers, fixture files and short
// builders for currency and metal rows.

#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/Decimal.h"
#include "TirakCore/rates/FiatRate.h"
#include "TirakCore/rates/MetalRate.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/testing/TestValues.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tirak::ratetest {

using testing::dec;
using testing::fixture;



// 2026-01-10 12:00:00 UTC (15:30 on 20 Dey 1404 in Tehran).
inline const Date noon = dateFromSecondsSinceReferenceDate(789739200);

inline Date at2001(double seconds) { return dateFromSecondsSinceReferenceDate(seconds); }

// A timed row, fresh at its own quote time.
inline FiatRate rate(FiatCurrency currency, const char* toman, Date asOf,
                     std::optional<LocalRateSource> source = std::nullopt, std::optional<std::string> venue = std::nullopt)
{
    FiatRate row{currency, dec(toman), asOf};
    row.hasQuoteTime = true;
    row.localSource = source;
    row.venue = std::move(venue);
    return row;
}

inline FiatRate nerkhAra(FiatCurrency currency, const char* toman, Date asOf,
                         std::optional<std::string> venue = std::nullopt)
{
    return rate(currency, toman, asOf, LocalRateSource::nerkhAra, std::move(venue));
}

inline MetalRate metal(MetalAsset asset, const char* amount, Date asOf, std::optional<LocalRateSource> source = std::nullopt,
                       bool hasQuoteTime = true)
{
    MetalRate row{asset, dec(amount), asOf, hasQuoteTime};
    row.localSource = source;
    return row;
}

inline MetalRate spotOunce(const char* dollars, Date asOf)
{
    MetalRate row{MetalAsset::worldOunce, dec(dollars), asOf, true};
    row.spotFeed = true;
    return row;
}

} // namespace tirak::ratetest
