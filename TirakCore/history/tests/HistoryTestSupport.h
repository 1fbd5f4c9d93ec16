#pragma once

// Instants written as ISO 8601 and answers of the history endpoint built from parts.

#include "TirakCore/rates/MarketTime.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tirak::testing {

inline Date at(std::string_view iso)
{
    const auto date = marketISO8601Date(iso);
    EXPECT_TRUE(date.has_value()) << iso;
    return date.value_or(Date{});
}

struct HistoryAnswer {
    std::string asset = "USD";
    std::string range = "1m";
    std::string unit = "IRT";
    std::string interval = "daily";
    std::string source = "nerkhara";
    // Each point as the JSON text inside its brackets, e.g. "1748736000, 82150.5".
    std::vector<std::string> points;
    std::string extra; // more members, written as they stand

    std::string json() const
    {
        std::string list;
        for (const std::string& point : points) list += (list.empty() ? "[" : ",[") + point + "]";
        return R"({"asset":")" + asset + R"(","range":")" + range + R"(","unit":")" + unit + R"(","interval":")"
               + interval + R"(","source":")" + source + R"(","points":[)" + list + "]" + extra + "}";
    }
};

// `count` points a day apart from 2025-01-01 00:00 UTC, values counting up from 100.
inline std::vector<std::string> dailyPoints(int count)
{
    std::vector<std::string> points;
    for (int i = 0; i < count; ++i)
        points.push_back(std::to_string(1'735'689'600 + i * 86'400) + ", " + std::to_string(100 + i));
    return points;
}

} // namespace tirak::testing
