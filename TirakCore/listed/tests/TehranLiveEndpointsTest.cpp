/*
 * Checks the decoders for the live endpoints, which turn JSON answers into quotes without any
 * network. tradeDate() is the common ground: it joins an integer date and an integer time of day
 * into a moment in Tehran and refuses impossible or future ones. decodeTrade() gives one share's
 * quote, decodeIndices() a board's indices and decodeIndexHistory() the latest daily close of one
 * index. decodeMarketDate() supplies the day for index readings that carry none, so its result is
 * passed on to decodeIndices().
 */
#include "TirakCore/listed/TehranLiveEndpoints.h"

#include "ListedTestSupport.h"

#include <gtest/gtest.h>

namespace tirak::IranListedMarkets {
namespace {

using testing::at;
using testing::fixture;

const Date receipt = at("2025-06-05T09:00:00Z"); // 12:30 in Tehran

// Throws on text that is not a number, so a mistyped expectation can't pass as an absent value.
Decimal number(std::string_view text)
{
    return Decimal::parse(text).value();
}

TEST(TehranTradeDate, ReadsTehranWallClockAndRefusesImpossibleDates)
{
    struct Case {
        std::int64_t date;
        std::int64_t time;
        Date now;
        std::optional<Date> expected;
    };
    // Far later than the valid dates below, so the limit on future times does not interfere with
    // them.
    const Date late = at("2030-01-01T00:00:00Z");
    // Dates read as year, month and day digits, times as hour, minute and second digits. Being
    // integers, times lose their leading zeros: 90000 is 09:00:00 and 3000 is 00:30:00. On 22
    // March 2021 the times 0 and 10000 give the same moment, since the first falls into the
    // skipped hour and is moved on by it.
    const Case cases[] = {
        {20240315, 123000, late, at("2024-03-15T12:30:00+03:30")},
        {20240315, 0, late, at("2024-03-15T00:00:00+03:30")},
        {20240229, 235959, late, at("2024-02-29T23:59:59+03:30")},
        // Summer time of the years Tehran still kept it.
        {20210701, 90000, late, at("2021-07-01T09:00:00+04:30")},
        // Clocks went from 00:00 to 01:00 on 22 March 2021: a time in the skipped hour moves forward by it.
        {20210322, 0, late, at("2021-03-22T01:00:00+04:30")},
        {20210322, 3000, late, at("2021-03-22T01:30:00+04:30")},
        {20210322, 5959, late, at("2021-03-22T01:59:59+04:30")},
        {20210322, 10000, late, at("2021-03-22T01:00:00+04:30")},
        {20210321, 235959, late, at("2021-03-21T23:59:59+03:30")},
        {14030115, 120000, late, std::nullopt}, // a Solar Hijri date
        {20230229, 120000, late, std::nullopt},
        {20241301, 120000, late, std::nullopt},
        {20240230, 120000, late, std::nullopt},
        {20240100, 120000, late, std::nullopt},
        {20240315, 126000, late, std::nullopt}, // minute 60
        {20240315, 123060, late, std::nullopt}, // second 60
        {20240315, 235960, late, std::nullopt},
        {20240315, -1, late, std::nullopt},
        {21010101, 0, late, std::nullopt},
        // Up to 60 s after the moment of receipt.
        {20240315, 123000, at("2024-03-15T12:29:00+03:30"), at("2024-03-15T12:30:00+03:30")},
        {20240315, 123000, at("2024-03-15T12:28:59+03:30"), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(tradeDate(c.date, c.time, c.now), c.expected) << c.date << " " << c.time;
}

TEST(TehranClosingPrice, DecodesTheRecordedTrade)
{
    const auto quote = decodeTrade(fixture("closing-price.json"), receipt);
    ASSERT_TRUE(quote);
    // The change is taken from the raw prices: 670 / 53650 * 100, about 1.25 percent. Only the
    // quote's value is divided by ten, from 54320 to 5432.
    const Decimal change = (number("54320") - number("53650")) / number("53650") * Decimal(100);
    EXPECT_EQ(*quote, (ListedQuote{number("5432"), at("2025-06-05T12:29:50+03:30"), change, false, false, false}));
}

// The last trade's own date and time go before the general ones, and a zero or absent one falls
// back to them. A change is given only when there were trades, the last of them fell on the
// current day and yesterday's price is known.
TEST(TehranClosingPrice, DateTimeAndChangeRules)
{
    const auto trade = [](const std::string& fields) { return R"({"closingPriceInfo": {)" + fields + "}}"; };
    struct Case {
        const char* name;
        std::string data;
        std::optional<Date> asOf;
        bool hasChange;
    };
    // Raw 1000 against 900: the value becomes 100 and the change 100 / 900 * 100, about 11.1
    // percent.
    const std::string prices = R"("pDrCotVal": 1000, "priceYesterday": 900)";
    // In "traded today" the time is 11:00 from lastHEven, not 12:00 from hEven. "last trade on an
    // older day" keeps its price under the older date but gets no change. Dates and times must be
    // written as plain integers, so 20250605.0 and 2.0250605e7 are refused although they equal a
    // valid number.
    const Case cases[] = {
        {"traded today", trade(prices + R"(, "zTotTran": 5, "dEven": 20250605, "finalLastDate": 20250605, "hEven": 120000, "lastHEven": 110000)"),
         at("2025-06-05T11:00:00+03:30"), true},
        {"last trade on an older day", trade(prices + R"(, "zTotTran": 5, "dEven": 20250605, "finalLastDate": 20250601, "hEven": 120000, "lastHEven": 110000)"),
         at("2025-06-01T11:00:00+03:30"), false},
        {"no trades", trade(prices + R"(, "zTotTran": 0, "dEven": 20250605, "hEven": 120000)"), at("2025-06-05T12:00:00+03:30"), false},
        {"trade count absent", trade(prices + R"(, "dEven": 20250605, "hEven": 120000)"), at("2025-06-05T12:00:00+03:30"), false},
        {"zero last date and time fall back", trade(prices + R"(, "zTotTran": 5, "dEven": 20250605, "finalLastDate": 0, "hEven": 120000, "lastHEven": 0)"),
         at("2025-06-05T12:00:00+03:30"), true},
        {"no yesterday price", trade(R"("pDrCotVal": 1000, "zTotTran": 5, "dEven": 20250605, "hEven": 120000)"),
         at("2025-06-05T12:00:00+03:30"), false},
        {"no date at all", trade(prices + R"(, "hEven": 120000)"), std::nullopt, false},
        {"no time at all", trade(prices + R"(, "dEven": 20250605)"), std::nullopt, false},
        {"price zero", trade(R"("pDrCotVal": 0, "dEven": 20250605, "hEven": 120000)"), std::nullopt, false},
        {"price missing", trade(R"("dEven": 20250605, "hEven": 120000)"), std::nullopt, false},
        {"price as text", trade(R"("pDrCotVal": "1000", "dEven": 20250605, "hEven": 120000)"), std::nullopt, false},
        {"date not an integer", trade(prices + R"(, "dEven": 20250605.5, "hEven": 120000)"), std::nullopt, false},
        {"date with a zero fraction", trade(prices + R"(, "dEven": 20250605.0, "hEven": 120000)"), std::nullopt, false},
        {"date with an exponent", trade(prices + R"(, "dEven": 2.0250605e7, "hEven": 120000)"), std::nullopt, false},
        {"time with a zero fraction", trade(prices + R"(, "dEven": 20250605, "hEven": 120000.0)"), std::nullopt, false},
        {"null counts as absent", trade(prices + R"(, "zTotTran": null, "dEven": 20250605, "hEven": 120000)"),
         at("2025-06-05T12:00:00+03:30"), false},
        {"no envelope", R"({"pDrCotVal": 1000})", std::nullopt, false},
        {"not JSON", "<html>", std::nullopt, false},
    };
    for (const Case& c : cases) {
        const auto quote = decodeTrade(c.data, receipt);
        // A case without a time expects no quote at all. The assertion stops the test on a
        // mismatch, before the quote or the expected time is read.
        ASSERT_EQ(quote.has_value(), c.asOf.has_value()) << c.name;
        if (!quote) continue;
        EXPECT_EQ(quote->value, Decimal(100)) << c.name;
        EXPECT_EQ(quote->asOf, *c.asOf) << c.name;
        EXPECT_EQ(quote->changePercent.has_value(), c.hasChange) << c.name;
        if (c.hasChange) {
            // 100 / 900 has no finite decimal form, so dividing before multiplying matters:
            // another order could differ in the last digit and fail the exact comparison.
            EXPECT_EQ(quote->changePercent, (Decimal(100) / Decimal(900)) * Decimal(100)) << c.name;
        }
    }
}

TEST(TehranBoardIndices, DecodesTheRecordedBoard)
{
    // The market day comes from a different answer than the indices, and decodeIndices() needs it
    // only for readings dated 0.
    const auto marketDate = decodeMarketDate(fixture("market-overview-1.json"));
    EXPECT_EQ(marketDate, 20250605);
    const ListedQuotes expected = {
        {"IR-TEDPIX", {number("2845321.7"), at("2025-06-05T12:29:50+03:30"), number("0.23"), false, false, false}},
        // Dated 0: the board's market day.
        {"IR-EQUAL", {number("912777.1"), at("2025-06-05T12:29:50+03:30"), std::nullopt, false, false, false}},
    };
    EXPECT_EQ(decodeIndices(fixture("board-indices-1.json"), marketDate, receipt), expected);
    // Without the market day the undated reading is dropped alone.
    EXPECT_EQ(decodeIndices(fixture("board-indices-1.json"), std::nullopt, receipt),
              (ListedQuotes{{"IR-TEDPIX", expected.at("IR-TEDPIX")}}));
}

// A reading that lacks a required field makes the answer unusable as a whole, unlike one dated 0,
// which is merely dropped when the market day is unknown.
TEST(TehranBoardIndices, EnvelopeRules)
{
    // Leaves out the time and the closing brace, so a case can add a time or show what happens
    // without one.
    const std::string reading = R"("insCode": "43685683301327984", "xDrNivJIdx004": 27654.9, "dEven": 20250605)";
    EXPECT_EQ(decodeIndices(R"({"indexB1": [{)" + reading + R"(, "hEven": 120000}]})", std::nullopt, receipt).size(), 1u);
    // A reading without its required time spoils the whole answer.
    EXPECT_TRUE(decodeIndices(R"({"indexB1": [{)" + reading + R"(, "hEven": 120000}, {)" + reading + "}]}", std::nullopt,
                              receipt)
                    .empty());
    EXPECT_TRUE(decodeIndices(R"({"indexB1": {}})", std::nullopt, receipt).empty());
    EXPECT_TRUE(decodeIndices(R"({"indexB1": [{"insCode": "43685683301327984", "xDrNivJIdx004": 0, "dEven": 20250605, "hEven": 1}]})",
                              std::nullopt, receipt)
                    .empty());
    // The market day must be a plain JSON integer: absent, written as text or written with a
    // fraction, it gives nothing.
    EXPECT_EQ(decodeMarketDate(R"({"marketOverview": {}})"), std::nullopt);
    EXPECT_EQ(decodeMarketDate(R"({"marketOverview": {"marketActivityDEven": "20250605"}})"), std::nullopt);
    EXPECT_EQ(decodeMarketDate(R"({"marketOverview": {"marketActivityDEven": 20250605.0}})"), std::nullopt);
    // 1.2e5 equals 120000, but the exponent form is refused here as it is for trades.
    EXPECT_TRUE(decodeIndices(R"({"indexB1": [{"insCode": "43685683301327984", "xDrNivJIdx004": 27654.9, "dEven": 20250605, "hEven": 1.2e5}]})",
                              std::nullopt, receipt)
                    .empty());
}

// Only days with a positive value count. The result is stamped with midnight in Tehran and its
// last flag is true, because a daily close has a date but no time.
TEST(TehranIndexHistory, LatestPositiveDayAgainstThePreviousOne)
{
    const auto quote = decodeIndexHistory(fixture("index-history.json"), receipt);
    // 254.4 / 27400.5 * 100, about 0.93 percent over the previous day.
    const Decimal change = (number("27654.9") - number("27400.5")) / number("27400.5") * Decimal(100);
    EXPECT_EQ(quote, (ListedQuote{number("27654.9"), at("2025-06-04T00:00:00+03:30"), change, false, false, true}));

    // 5 June has the value 0 and is skipped, so 4 June is the latest day; with no older day left
    // there is no change.
    const auto single = decodeIndexHistory(R"({"indexB2": [{"dEven": 20250604, "xNivInuClMresIbs": 5}, {"dEven": 20250605, "xNivInuClMresIbs": 0}]})", receipt);
    EXPECT_EQ(single, (ListedQuote{Decimal(5), at("2025-06-04T00:00:00+03:30"), std::nullopt, false, false, true}));

    // Equal days keep their order: the first of them is the latest, and the
    // previous day is the first one strictly older.
    const auto ties = decodeIndexHistory(
        R"({"indexB2": [{"dEven": 20250603, "xNivInuClMresIbs": 8}, {"dEven": 20250604, "xNivInuClMresIbs": 10}, {"dEven": 20250604, "xNivInuClMresIbs": 12}]})",
        receipt);
    ASSERT_TRUE(ties);
    EXPECT_EQ(ties->value, Decimal(10));
    // (10 - 8) / 8 * 100 = 25. The 12 of the same day is neither the latest value nor the previous
    // one.
    EXPECT_EQ(ties->changePercent, Decimal(25));

    // No usable day gives no quote, whether the value is zero, absent or the list is empty.
    EXPECT_EQ(decodeIndexHistory(R"({"indexB2": [{"dEven": 20250605, "xNivInuClMresIbs": 0}]})", receipt), std::nullopt);
    EXPECT_EQ(decodeIndexHistory(R"({"indexB2": [{"dEven": 20250605}]})", receipt), std::nullopt);
    EXPECT_EQ(decodeIndexHistory(R"({"indexB2": []})", receipt), std::nullopt);
}

} // namespace
} // namespace tirak::IranListedMarkets
