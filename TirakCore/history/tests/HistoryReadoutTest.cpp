/*
 * Checks how HistoryReadout turns a list of price points into plot positions, a selected index, a
 * line colour and the texts for one point. Each test builds its readout with the two helpers below
 * and compares results directly, with no server, thread or state shared between tests. The unit,
 * the language, the intraday flag and an optional live price decide how the same points are
 * written.
 */
#include "TirakCore/history/HistoryReadout.h"

#include "HistoryTestSupport.h"
#include "TirakCore/market/MarketInk.h"

#include <gtest/gtest.h>

#include <vector>

namespace tirak {
namespace {

using testing::at;

// Keeps the order given, and the callers list the oldest point first. An unreadable date makes
// at() record a test failure and return a default Date.
std::vector<MarketHistoryPoint> points(std::initializer_list<std::pair<const char*, double>> list)
{
    std::vector<MarketHistoryPoint> result;
    for (const auto& [iso, value] : list) result.push_back({at(iso), value});
    return result;
}

// By default a daily toman chart in English without a live price. Mind the two flags: here `fa`
// comes before `intraday`, while the constructor takes `intraday` first and `fa` last.
HistoryReadout readout(std::vector<MarketHistoryPoint> list, const char* unit = "IRT", bool fa = false,
                       bool intraday = false, std::optional<MarketPriceDisplay> latest = std::nullopt)
{
    return HistoryReadout(std::move(list), unit, intraday, std::move(latest), fa);
}

TEST(HistoryReadout, PositionsKeepEightPointsFreeAboveAndBelow)
{
    const auto three = readout(points({{"2025-06-01T00:00:00Z", 100}, {"2025-06-02T00:00:00Z", 300},
                                       {"2025-06-05T00:00:00Z", 200}}));
    // Across, time sets the place: days 0, 1 and 4 of 4 on a width of 400 give 0, 100 and 400.
    // Down, 8 is kept free at both ends of 114, which leaves 98. The highest value, 300, sits at
    // 8, the lowest, 100, at 106, and 200 halfway at 8 + 49 = 57.
    const std::vector<HistoryReadout::Position> expected = {{0, 114 - 8}, {100, 8}, {400, 57}};
    EXPECT_EQ(three.positions(400, 114), expected);

    // One point: the middle; equal values: mid-height.
    const auto one = readout(points({{"2025-06-01T00:00:00Z", 100}}));
    EXPECT_EQ(one.positions(400, 114), std::vector<HistoryReadout::Position>({{200, 57}}));
    // With a single point there is nothing to move between.
    EXPECT_FALSE(one.allowsFocus());
    // Equal values span a range of zero, which cannot be scaled to the height, so they need a rule
    // of their own.
    const auto flat = readout(points({{"2025-06-01T00:00:00Z", 7}, {"2025-06-03T00:00:00Z", 7}}));
    EXPECT_EQ(flat.positions(100, 114), std::vector<HistoryReadout::Position>({{0, 57}, {100, 57}}));
    EXPECT_TRUE(flat.allowsFocus());
    // A plot without width still places its points.
    EXPECT_EQ(flat.positions(0, 114)[1].x, 1);
}

TEST(HistoryReadout, NearestPointToThePointer)
{
    // Days 0, 1 and 4 of a 4-day plot 400 wide: 100 per day.
    const auto plot = readout(points({{"2025-06-01T00:00:00Z", 1}, {"2025-06-02T00:00:00Z", 2},
                                      {"2025-06-05T00:00:00Z", 3}}));
    // The switch comes midway between neighbours: (0 + 100) / 2 = 50 and (100 + 400) / 2 = 250.
    // The points are unevenly spaced, so dividing the width by their number would give wrong
    // answers here.
    const std::pair<double, std::size_t> cases[] = {
        {-50, 0},  // left of the plot: the first point
        {0, 0},    {49, 0},
        {50, 1},   // halfway: the later point
        {51, 1},   {249, 1},
        {250, 2},  {399, 2},
        {400, 2},  {900, 2}, // right of the plot: the last
    };
    for (const auto& [x, index] : cases) EXPECT_EQ(plot.nearestIndex(x, 400), index) << "x " << x;
}

TEST(HistoryReadout, SelectionAndSteps)
{
    const auto plot = readout(points({{"2025-06-01T00:00:00Z", 1}, {"2025-06-02T00:00:00Z", 2},
                                      {"2025-06-03T00:00:00Z", 3}}));
    // With nothing selected the latest point is displayed.
    EXPECT_EQ(plot.displayedIndex(std::nullopt), 2u);
    EXPECT_EQ(plot.displayedIndex(0), 0u);
    // An index past the end, such as one kept from a longer series, falls back to the last point.
    EXPECT_EQ(plot.displayedIndex(9), 2u);
    // Steps stop at both ends and do not wrap round.
    EXPECT_EQ(plot.stepped(0, -1), 0u);
    EXPECT_EQ(plot.stepped(1, -1), 0u);
    EXPECT_EQ(plot.stepped(1, 1), 2u);
    EXPECT_EQ(plot.stepped(2, 1), 2u);
}

TEST(HistoryReadout, LineColours)
{
    struct Case {
        const char* name;
        const char* unit;
        double first;
        double last;
        AdaptiveColor colour;
    };
    // For toman the direction sets the colour. The dollar and points cases move as well but stay
    // neutral.
    const Case cases[] = {
        {"toman that rose", "IRT", 100, 120, MarketInk::red},
        {"toman that fell", "IRT", 120, 100, MarketInk::green},
        {"toman unchanged", "IRT", 100, 100, MarketInk::neutral},
        {"dollars that rose", "USD", 100, 120, MarketInk::neutral},
        {"points that fell", "POINTS", 120, 100, MarketInk::neutral},
    };
    for (const Case& c : cases) {
        // The middle value is 110 throughout. In the unchanged case the line goes 100, 110, 100,
        // so comparing the last two points would give green; the first and last must be compared.
        const auto plot = readout(points({{"2025-06-01T00:00:00Z", c.first}, {"2025-06-02T00:00:00Z", 110},
                                          {"2025-06-03T00:00:00Z", c.last}}),
                                  c.unit);
        EXPECT_EQ(plot.lineColor(), c.colour) << c.name;
    }
}

TEST(HistoryReadout, ValueTexts)
{
    struct Case {
        const char* name;
        const char* unit;
        bool fa;
        // `shown` is the point whose text is read. `last` is the newest point, whose size decides
        // how many digits the whole chart uses.
        double shown;
        double last;
        // In the Persian texts U+06F0 to U+06F9 are the digits, U+066C separates thousands and
        // U+066B marks the fraction.
        const char* text;
    };
    // With a last value of 30 or 60, dollars keep at most two decimals: 58.257 becomes 58.26. With
    // 0.042 or 0.5 they keep six significant digits, whatever the shown value: 0.0421234567
    // becomes 0.0421235 and 12345.678 becomes 12,345.7. The sum 0.1 + 0.2 is slightly more than
    // 0.3 in binary, which must not show.
    const Case cases[] = {
        {"toman without fraction", "IRT", false, 58250.4, 60000, "58,250 toman"},
        {"dollars with two digits", "USD", false, 58.257, 60, "58.26 USD"},
        {"dollars drop trailing zeros", "USD", false, 58.5, 60, "58.5 USD"},
        {"small last value: six significant digits", "USD", false, 0.0421234567, 0.042, "0.0421235 USD"},
        {"small last value, shown value large", "USDT", false, 12345.678, 0.5, "12,345.7 USDT"},
        {"points", "POINTS", false, 2512345.5, 2500000, "2,512,345.5 points"},
        {"an unknown unit is its code", "EUR", false, 3, 30, "3 EUR"},
        {"decimal, not binary", "USD", false, 0.1 + 0.2, 30, "0.3 USD"},
        {"Persian toman", "IRT", true, 58250, 60000, "\u06F5\u06F8\u066C\u06F2\u06F5\u06F0 تومان"},
        {"Persian dollars", "USD", true, 1.5, 60, "\u06F1\u066B\u06F5 دلار"},
        {"Persian tether", "USDT", true, 2, 60, "\u06F2 تتر"},
        {"Persian points", "POINTS", true, 2, 60, "\u06F2 واحد"},
    };
    for (const Case& c : cases) {
        const auto plot = readout(points({{"2025-06-01T00:00:00Z", c.shown}, {"2025-06-02T00:00:00Z", c.last}}),
                                  c.unit, c.fa);
        EXPECT_EQ(plot.valueText(0), c.text) << c.name;
    }
}

TEST(HistoryReadout, TheLivePriceReadsAsThePricePagesShowIt)
{
    MarketPriceDisplay live;
    live.primary = "58,300 toman";
    live.historyQuote = MarketHistoryQuote{{at("2025-06-02T08:30:00Z"), 58300}, "IRT", true};
    // The last point has the instant and value of the live quote.
    const auto plot = readout(points({{"2025-06-01T00:00:00Z", 58000}, {"2025-06-02T08:30:00Z", 58300}}), "IRT",
                              false, false, live);
    EXPECT_EQ(plot.valueText(1), "58,300 toman");
    EXPECT_EQ(plot.valueText(0), "58,000 toman");
    // The live point carries its time; the daily points only their date.
    EXPECT_EQ(plot.dateText(1), "Jun 2, 2025, 12:00");
    // Midnight UTC is 03:30 in Tehran, still the same date.
    EXPECT_EQ(plot.dateText(0), "Jun 1, 2025");
    EXPECT_EQ(plot.accessibilityValue(1), "Jun 2, 2025, 12:00, 58,300 toman");
    EXPECT_EQ(plot.accessibilityLabel(), "Price chart");

    MarketPriceDisplay dated = live;
    // The quote's own flag beats the chart's: the readout below is intraday, yet its live point
    // shows no time.
    dated.historyQuote->hasTime = false;
    const auto byDate = readout(points({{"2025-06-01T00:00:00Z", 58000}, {"2025-06-02T08:30:00Z", 58300}}), "IRT",
                                false, true, dated);
    EXPECT_EQ(byDate.dateText(1), "Jun 2, 2025");
    EXPECT_EQ(byDate.dateText(0), "Jun 1, 2025, 03:30"); // intraday points carry Tehran time
}

TEST(HistoryReadout, PersianDatesAreSolarHijri)
{
    // Persian and intraday, so both points carry a time. 08:30 UTC is 12:00 in Tehran.
    const auto plot = readout(points({{"2025-06-01T00:00:00Z", 58000}, {"2025-06-02T08:30:00Z", 58300}}), "IRT",
                              true, true);
    // 12 Khordad 1404, 12:00 in Tehran.
    EXPECT_EQ(plot.dateText(1), "۱۲ خرداد ۱۴۰۴، ۱۲:۰۰");
    EXPECT_EQ(plot.accessibilityLabel(), "نمودار قیمت");
    // Date, time and price are joined with the Persian comma.
    EXPECT_EQ(plot.accessibilityValue(1), "۱۲ خرداد ۱۴۰۴، ۱۲:۰۰، ۵۸٬۳۰۰ تومان");
}

TEST(HistoryReadout, ReadoutDigitsArePersianForTheLivePointToo)
{
    // The price pages write the live price in Latin digits; the readout writes every point alike.
    MarketPriceDisplay live;
    live.primary = "58,300.5 تومان";
    live.historyQuote = MarketHistoryQuote{{at("2025-06-02T08:30:00Z"), 58300.5}, "IRT", true};
    const auto plot = readout(points({{"2025-06-01T00:00:00Z", 58000}, {"2025-06-02T08:30:00Z", 58300.5}}), "IRT",
                              true, false, live);
    EXPECT_EQ(plot.valueText(0), "۵۸٬۰۰۰ تومان");
    // The .5 stays, though other toman values lose their fraction, as 58250.4 does in ValueTexts.
    // The text follows the live price's own, with digits and separators turned Persian.
    EXPECT_EQ(plot.valueText(1), "۵۸٬۳۰۰٫۵ تومان");
    EXPECT_EQ(plot.accessibilityValue(1), "۱۲ خرداد ۱۴۰۴، ۱۲:۰۰، ۵۸٬۳۰۰٫۵ تومان");
}

} // namespace
} // namespace tirak
