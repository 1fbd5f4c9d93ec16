/*
 * Turns short literals into the dates, instruments, rates and snapshots that tests work on. A date
 * or instrument id that does not parse is reported through a non-fatal EXPECT_TRUE with its text,
 * and the builder returns a default value, so the test runs on but has already failed.
 */
#pragma once

// Short builders shared by the portfolio history, summary and model tests.

#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/Decimal.h"
#include "TirakCore/rates/FiatSnapshot.h"
#include "TirakCore/rates/MarketTime.h"
#include "TirakCore/testing/TestValues.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tirak::portfoliotest {

using testing::dec;

inline Date at(std::string_view iso)
{
    const auto date = marketISO8601Date(iso);
    EXPECT_TRUE(date) << iso;
    return date.value_or(Date{});
}

inline MarketInstrument item(std::string_view id)
{
    const auto found = MarketInstrument::fromID(id);
    EXPECT_TRUE(found) << id;
    return found.value_or(MarketInstrument::fiat(FiatCurrency::usd));
}

inline const MarketInstrument usd = MarketInstrument::fiat(FiatCurrency::usd);

// Day numbers of the dates the tests use.
inline constexpr std::int64_t friday = 20462;   // 2026-01-09
inline constexpr std::int64_t saturday = 20463; // 2026-01-10
inline constexpr std::int64_t sunday = 20464;
inline constexpr std::int64_t monday = 20465;

// The quote time is marked as known, since a date-only row counts as stale at once. No source is
// named, so the price holds for 360 s: quoted at 12:00:00, it is fresh at 12:06:00 and stale a
// second later.
inline FiatRate dollar(std::string_view toman, Date asOf)
{
    FiatRate row{FiatCurrency::usd, dec(toman), asOf};
    row.hasQuoteTime = true;
    return row;
}

inline ListedQuote listed(std::string_view value, Date asOf)
{
    return ListedQuote{dec(value), asOf, std::nullopt, false, false, false};
}

inline FiatSnapshot snapshot(std::vector<FiatRate> rows, ListedQuotes quotes = {})
{
    FiatSnapshot fiat;
    fiat.rows = std::move(rows);
    // An empty map leaves storedListed as a default snapshot has it, instead of storing an empty
    // set of quotes.
    if (!quotes.empty()) fiat.storedListed = std::move(quotes);
    return fiat;
}

} // namespace tirak::portfoliotest
