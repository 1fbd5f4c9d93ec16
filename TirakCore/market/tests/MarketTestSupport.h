/*
 * Builds the fixed dates, HTTP date texts and expected quotes that the market tests compare
 * results with.
 */
#pragma once

// Helpers shared by the crypto feed, snapshot and service tests.

#include "TirakCore/market/MarketQuote.h"
#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/Decimal.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/testing/TestValues.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>

namespace tirak::markettest {

using testing::dec;
using testing::fixture;



inline Date at1970(double seconds)
{
    return dateFromSecondsSince1970(seconds);
}

// An HTTP date of the whole second of `date`.
inline std::string httpDateText(Date date)
{
    // floor goes to the earlier second before 1970 too, where a cast would round towards zero:
    // -0.5 gives -1, not 0.
    const std::time_t time = std::chrono::floor<std::chrono::seconds>(date).time_since_epoch().count();
    std::tm parts{};
    gmtime_r(&time, &parts);
    // Fixed English names keep the text independent of the locale, which strftime's %a and %b
    // would follow.
    static const char* const weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    // tm_mon counts from 0 and tm_year from 1900, so 1'700'000'000 seconds gives "Tue, 14 Nov 2023
    // 22:13:20 GMT".
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", weekdays[parts.tm_wday], parts.tm_mday,
                  months[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

inline MarketQuote quote(CryptoAsset asset, MarketExchange exchange, const char* ask, Date asOf,
                         bool hasExchangeTime = false)
{
    return MarketQuote{asset, exchange, dec(ask), asOf, hasExchangeTime};
}

} // namespace tirak::markettest
