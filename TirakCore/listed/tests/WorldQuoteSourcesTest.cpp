/*
 * These tests pin down how each source's raw answer becomes quotes, and which request URLs the
 * configuration yields. Recorded answers show the normal case; small JSON texts, or a recorded
 * answer with a few fields patched, then change one thing at a time to show what is refused. The
 * parsers take the moment of receipt as an argument and use it to refuse times too far ahead, so
 * no clock or network is needed. A refused entry is left out of a board's map, while the parsers
 * for a single instrument return an empty optional.
 */
#include "TirakCore/listed/WorldQuoteSources.h"

#include "ListedTestSupport.h"

#include <gtest/gtest.h>

namespace tirak::WorldListedMarkets {
namespace {

using namespace std::chrono_literals;
using testing::at;
using testing::fixture;

// One hour after the 16:00 close in New York, which is 20:00 UTC in June, so the day's closing
// quotes lie in the past.
const Date receipt = at("2025-06-05T21:00:00Z");

Decimal number(std::string_view text)
{
    // Throws when the text is no decimal, so a mistyped expectation fails loudly instead of
    // comparing as empty.
    return Decimal::parse(text).value();
}

std::string board(const std::string& objects)
{
    // Takes the objects as one text, already separated by commas, and adds only the two outer
    // levels that parseBoard looks through.
    return R"({"FormattedQuoteResult": {"FormattedQuote": [)" + objects + "]}}";
}

TEST(WorldCnbcBoard, DecodesTheRecordedBoard)
{
    const ListedQuotes quotes = parseBoard(fixture("cnbc-board.json"), receipt);
    EXPECT_EQ(quotes.size(), 20u); // every index and share; ".VIX" and the failed object are left out
    // The members left out keep their defaults: not delayed and not a bare date. The extra
    // parentheses are needed because the macro would otherwise split its arguments at the commas
    // inside the braces.
    EXPECT_EQ(quotes.at("SPX"), (ListedQuote{number("5939.3"), at("2025-06-05T20:00:00Z"), number("0.42")}));
    EXPECT_EQ(quotes.at("N225").asOf, at("2025-06-05T06:30:00Z"));
    // The source calls this index .GDAXI; the map is keyed by our own id.
    EXPECT_EQ(quotes.at("DAX").value, number("24323.58"));
    EXPECT_TRUE(quotes.at("HSI").sourceDelayed);
    EXPECT_EQ(quotes.at("BRK.B"), (ListedQuote{number("489.51"), at("2025-06-05T20:00:00Z"), number("-0.55")}));
}

TEST(WorldCnbcBoard, ObjectRules)
{
    // The extra text is appended after the standard fields and must begin with a comma. A key it
    // repeats overrides the earlier one, because the parser keeps the last value: with "last":
    // 12.5 added, the price is 12.5 and not 100. That lets a case change one field and leave the
    // rest valid.
    const auto object = [](const std::string& symbol, const std::string& type, const std::string& extra = "") {
        return R"({"symbol": ")" + symbol + R"(", "type": ")" + type
               + R"(", "code": 0, "currencyCode": "USD", "last": "100", "last_time": "2025-06-05T16:00:00.000-0400", "realTime": "true")"
               + extra + "}";
    };
    // No id means that the object must be refused and the board come out empty.
    struct Case {
        const char* name;
        std::string object;
        std::optional<std::string> id;
        std::optional<ListedQuote> quote = std::nullopt; // checked when given
    };
    const Date four = at("2025-06-05T20:00:00Z");
    // The type must agree with the catalogue, so .SPX given as a share is refused, and the code
    // must be the number 0, not the text. Only true, as a Boolean or as exactly that text, makes a
    // quote live; a missing or odd flag counts as delayed. An unreadable change costs just the
    // change, but an unreadable price or time costs the whole quote. A time may be up to 30
    // seconds ahead of receipt: 21:00:30 passes and 21:00:31 does not.
    const Case cases[] = {
        {"index", object(".SPX", "INDEX"), "SPX", ListedQuote{Decimal(100), four}},
        {"German index renamed", object(".GDAXI", "INDEX"), "DAX"},
        {"share", object("AAPL", "STOCK"), "AAPL"},
        {"index given as a share", object(".SPX", "STOCK"), std::nullopt},
        {"share given as an index", object("AAPL", "INDEX"), std::nullopt},
        {"share in euros",
         R"({"symbol": "AAPL", "type": "STOCK", "code": 0, "currencyCode": "EUR", "last": "100", "last_time": "2025-06-05T16:00:00.000-0400"})",
         std::nullopt},
        {"share outside the catalogue", object("IBM", "STOCK"), std::nullopt},
        {"error code", object(".SPX", "INDEX", R"(, "code": 1)"), std::nullopt},
        {"code as text", object(".SPX", "INDEX", R"(, "code": "0")"), std::nullopt},
        {"grouped price", object(".SPX", "INDEX", R"(, "last": "5,321.40")"), "SPX", ListedQuote{number("5321.4"), four}},
        {"numeric price", object(".SPX", "INDEX", R"(, "last": 12.5)"), "SPX", ListedQuote{number("12.5"), four}},
        {"zero price", object(".SPX", "INDEX", R"(, "last": "0")"), std::nullopt},
        {"bare date", object(".SPX", "INDEX", R"(, "last_time": "2025-06-05")"), "SPX",
         ListedQuote{Decimal(100), at("2025-06-05T00:00:00Z"), std::nullopt, false, false, true}},
        {"delayed as text", object(".SPX", "INDEX", R"(, "realTime": "false")"), "SPX",
         ListedQuote{Decimal(100), four, std::nullopt, false, true, false}},
        {"Boolean false is delayed", object(".SPX", "INDEX", R"(, "realTime": false)"), "SPX",
         ListedQuote{Decimal(100), four, std::nullopt, false, true, false}},
        {"live as text", object(".SPX", "INDEX", R"(, "realTime": "true")"), "SPX", ListedQuote{Decimal(100), four}},
        {"no real-time flag", object(".SPX", "INDEX", R"(, "realTime": null)"), "SPX",
         ListedQuote{Decimal(100), four, std::nullopt, false, true, false}},
        {"live as a Boolean", object(".SPX", "INDEX", R"(, "realTime": true)"), "SPX", ListedQuote{Decimal(100), four}},
        {"real-time flag of another kind", object(".SPX", "INDEX", R"(, "realTime": "TRUE ")"), "SPX",
         ListedQuote{Decimal(100), four, std::nullopt, false, true, false}},
        {"change read", object(".SPX", "INDEX", R"(, "change_pct": "-1.5%")"), "SPX",
         ListedQuote{Decimal(100), four, number("-1.5")}},
        {"unreadable change", object(".SPX", "INDEX", R"(, "change_pct": "UNCH")"), "SPX", ListedQuote{Decimal(100), four}},
        {"time 30 s ahead", object(".SPX", "INDEX", R"(, "last_time": "2025-06-05T21:00:30Z")"), "SPX"},
        {"time 31 s ahead", object(".SPX", "INDEX", R"(, "last_time": "2025-06-05T21:00:31Z")"), std::nullopt},
        {"unreadable time", object(".SPX", "INDEX", R"(, "last_time": "16:00 ET")"), std::nullopt},
    };
    for (const Case& c : cases) {
        const ListedQuotes quotes = parseBoard(board(c.object), receipt);
        if (!c.id) {
            EXPECT_TRUE(quotes.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(quotes.size(), 1u) << c.name;
        // Ends the test here on a wrong id, since the lookup below would throw.
        ASSERT_TRUE(quotes.contains(*c.id)) << c.name;
        if (c.quote) {
            EXPECT_EQ(quotes.at(*c.id), *c.quote) << c.name;
        }
    }
    // A later object of the same id replaces an earlier one.
    EXPECT_EQ(parseBoard(board(object(".SPX", "INDEX") + "," + object(".SPX", "INDEX", R"(, "last": "7")")), receipt)
                  .at("SPX")
                  .value,
              Decimal(7));
    // Valid JSON of the wrong shape gives an empty map and no exception, whether a level is
    // missing or the outermost value is an array.
    EXPECT_TRUE(parseBoard(R"({"FormattedQuoteResult": {}})", receipt).empty());
    EXPECT_TRUE(parseBoard("[]", receipt).empty());
}

TEST(WorldRunamaFeed, DecodesTheRecordedFeed)
{
    const ListedQuotes quotes = parseSecondaryBoard(fixture("runama-feed.json"), receipt);
    const Date updated = at("2025-06-05T20:05:00Z"); // no zone: UTC
    // The whole map is compared, so a row let in by mistake fails the test as surely as a missing
    // one. The fifth member is the delayed flag, set on all five quotes; it lets another source's
    // quote of the same time replace them in the merge.
    const ListedQuotes expected = {
        {"SPX", {number("5939.3"), updated, number("0.42"), false, true, false}},
        {"DJI", {number("42319.74"), updated, number("-0.25"), false, true, false}},
        {"DAX", {number("24323.58"), at("2025-06-05T15:35:00Z"), number("0.15"), false, true, false}},
        {"AAPL", {number("203.92"), updated, number("-1.08"), false, true, false}},
        {"BRK.B", {number("489.51"), updated, number("-0.55"), false, true, false}},
    };
    // Left out: an index outside the table, a share row among the indices, a
    // share in euros and a share at price 0.
    EXPECT_EQ(quotes, expected);
}

TEST(WorldRunamaFeed, StatusAndSections)
{
    // A row that is good in itself, so the results below depend only on what surrounds it.
    const std::string row = R"({"group": "global", "symbol": "AAPL", "price": "1", "updated_at": "2025-06-05T20:05:00", "currency": "USD"})";
    EXPECT_EQ(parseSecondaryBoard(R"({"status": "ok", "stocks": {"rows": [)" + row + "]}}", receipt).size(), 1u);
    // The status must be present and say ok; otherwise even good rows are dropped.
    EXPECT_TRUE(parseSecondaryBoard(R"({"status": "error", "stocks": {"rows": [)" + row + "]}}", receipt).empty());
    EXPECT_TRUE(parseSecondaryBoard(R"({"stocks": {"rows": [)" + row + "]}}", receipt).empty());
    // The rows must stand under "rows" in an object; a bare array in its place is not searched.
    EXPECT_TRUE(parseSecondaryBoard(R"({"status": "ok", "stocks": [)" + row + "]}", receipt).empty());
}

// The SpaceX answer with some fields replaced.
std::string spacex(const nlohmann::json& patch)
{
    // A merge patch goes down into nested objects and changes just the keys it names, and null
    // removes a key. So a secondaryData of null takes the whole block away, and an empty patch
    // leaves the recorded answer as it is.
    auto answer = nlohmann::json::parse(fixture("nasdaq-spcx.json"));
    answer.merge_patch(patch);
    return answer.dump();
}

TEST(WorldNasdaqQuote, PriceBlockFollowsTheMarketStatus)
{
    // 22:00 in New York on the day of the quotes. The after-hours sale at 19:59 is 23:59 UTC,
    // which would be too far ahead of the receipt time used elsewhere in these tests.
    const Date late = at("2025-06-06T02:00:00Z");
    const Date closeNY = at("2025-06-05T16:00:00-04:00");
    const Date afterHours = at("2025-06-05T19:59:00-04:00");
    struct Case {
        const char* name;
        std::string answer;
        std::optional<ListedQuote> expected;
    };
    // The market status picks the block. When open, the primary block's last sale counts: 315.1 at
    // 19:59. After hours and before the opening, the close in the secondary block counts: 312.45
    // at 16:00, and without that block there is no quote, since the primary price is not used in
    // its place. When closed with no secondary block, the primary price is taken, but only if its
    // time is marked as a close. A share's price must carry the dollar sign, and the symbol must
    // be the one asked for.
    const Case cases[] = {
        // The secondary block's own flag says delayed.
        {"after hours: the close", spacex(nlohmann::json::object()),
         ListedQuote{number("312.45"), closeNY, number("2.5"), false, true, false}},
        {"open: the last sale", spacex({{"data", {{"marketStatus", "Market Open"}}}}),
         ListedQuote{number("315.1"), afterHours, number("0.85")}},
        {"closed: the primary close",
         spacex({{"data",
                  {{"marketStatus", "Closed"},
                   {"secondaryData", nullptr},
                   {"primaryData", {{"lastTradeTimestamp", "Closed at Jun 5, 2025 4:00 PM ET"}}}}}}),
         ListedQuote{number("315.1"), closeNY, number("0.85")}},
        {"closed without a close time", spacex({{"data", {{"marketStatus", "Closed"}, {"secondaryData", nullptr}}}}),
         std::nullopt},
        {"pre-market without a close", spacex({{"data", {{"marketStatus", "Pre-Market"}, {"secondaryData", nullptr}}}}),
         std::nullopt},
        {"price without a dollar sign",
         spacex({{"data", {{"secondaryData", {{"lastSalePrice", "312.45"}}}}}}), std::nullopt},
        {"another symbol", spacex({{"data", {{"symbol", "SPCE"}}}}), std::nullopt},
        {"an index class", spacex({{"data", {{"assetClass", "INDEX"}}}}), std::nullopt},
        {"no real-time flag", spacex({{"data", {{"isRealTime", nullptr}}}}),
         ListedQuote{number("312.45"), closeNY, number("2.5"), false, true, false}},
        {"no market status", spacex({{"data", {{"marketStatus", nullptr}}}}), std::nullopt},
        {"unreadable time", spacex({{"data", {{"secondaryData", {{"lastTradeTimestamp", "Closed at 4:00 PM ET"}}}}}}),
         std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseNasdaq(c.answer, "SPCX", late), c.expected) << c.name;

    // The same close is too far ahead of a moment before it.
    EXPECT_EQ(parseNasdaq(spacex(nlohmann::json::object()), "SPCX", closeNY - 31s), std::nullopt);
}

TEST(WorldNasdaqQuote, RealAnswerShapes)
{
    const Date late = at("2025-06-06T02:00:00Z");
    const Date closeNY = at("2025-06-05T16:00:00-04:00");
    const Date afterHours = at("2025-06-05T19:59:00-04:00");
    // The real-time flag stands inside each price block; the fixture's blocks say live and delayed.
    const auto withoutOuterFlag = [](const nlohmann::json& data) {
        // The argument is const, so the flag's removal is added to a copy. In the patch, null
        // deletes the outer flag, which leaves the flags inside the blocks to decide between live
        // and delayed.
        auto patch = data;
        patch["isRealTime"] = nullptr;
        return spacex({{"data", patch}});
    };
    struct Case {
        const char* name;
        std::string answer;
        std::optional<ListedQuote> expected;
    };
    // Status texts come in several spellings, with a space for the hyphen, in capitals or with
    // "Market" in front, and must lead to the same block as before. The close time may also be
    // written with the day at the end: "CLOSED AT 4:00 PM ET ON Jun 5, 2025" is 20:00 UTC. Without
    // a day the time cannot be placed, and the quote is refused.
    const Case cases[] = {
        {"After Hours: the delayed close", withoutOuterFlag({{"marketStatus", "After Hours"}}),
         ListedQuote{number("312.45"), closeNY, number("2.5"), false, true, false}},
        {"Pre Market: the close", withoutOuterFlag({{"marketStatus", "Pre Market"}}),
         ListedQuote{number("312.45"), closeNY, number("2.5"), false, true, false}},
        {"Market Open: the live last sale", withoutOuterFlag({{"marketStatus", "Market Open"}}),
         ListedQuote{number("315.1"), afterHours, number("0.85")}},
        {"MARKET OPEN in capitals", withoutOuterFlag({{"marketStatus", "MARKET OPEN"}}),
         ListedQuote{number("315.1"), afterHours, number("0.85")}},
        {"Market Closed: the primary close",
         withoutOuterFlag({{"marketStatus", "Market Closed"},
                           {"secondaryData", nullptr},
                           {"primaryData", {{"lastTradeTimestamp", "CLOSED AT 4:00 PM ET ON Jun 5, 2025"}}}}),
         ListedQuote{number("315.1"), closeNY, number("0.85")}},
        {"close in capitals in the secondary block",
         withoutOuterFlag({{"marketStatus", "After Hours"},
                           {"secondaryData", {{"lastTradeTimestamp", "CLOSED AT 4:00 PM ET ON Jun 5, 2025"}}}}),
         ListedQuote{number("312.45"), closeNY, number("2.5"), false, true, false}},
        {"Market Closed without a close time",
         withoutOuterFlag({{"marketStatus", "Market Closed"}, {"secondaryData", nullptr}}), std::nullopt},
        {"a close without its day",
         withoutOuterFlag({{"secondaryData", {{"lastTradeTimestamp", "CLOSED AT 4:00 PM ET ON"}}}}), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseNasdaq(c.answer, "SPCX", late), c.expected) << c.name;

    // Eastern time is five hours behind UTC in November but four in June, so the offset has to
    // follow the date of the quote. The answer is years older than the receipt time and is still
    // read; its age shows only in its time.
    const Date nov18 = at("2019-11-18T16:00:00-05:00");
    EXPECT_EQ(parseNasdaq(fixture("nasdaq-spcx-market-closed.json"), "SPCX", late),
              (ListedQuote{number("310.5"), nov18, number("-0.62")}));
    // A day without a time of day becomes midnight UTC, and the last member marks it as a bare
    // date. In the merge such a quote loses to one timed later that day.
    EXPECT_EQ(parseNasdaq(fixture("nasdaq-ndx-data-as-of.json"), "NDX", late),
              (ListedQuote{number("10956.47"), at("2020-07-28T00:00:00Z"), number("-1.38"), false, true, true}));
    // A share on a closed market that dates its last price rather than its close.
    EXPECT_EQ(parseNasdaq(fixture("nasdaq-spcx-data-as-of.json"), "SPCX", late),
              (ListedQuote{number("298.2"), at("2020-07-28T00:00:00Z"), number("1.39"), false, true, true}));
}

TEST(WorldNasdaqQuote, IndexWithADateOnly)
{
    const auto quote = parseNasdaq(fixture("nasdaq-ndx.json"), "NDX", receipt);
    // No real-time flag: delayed; no time of day: a UTC day.
    EXPECT_EQ(quote, (ListedQuote{number("21791.14"), at("2025-06-05T00:00:00Z"), number("0.28"), false, true, true}));
    // The answer names NDX, so asking for a share must not yield the index's price under the
    // share's id.
    EXPECT_EQ(parseNasdaq(fixture("nasdaq-ndx.json"), "SPCX", receipt), std::nullopt);
    EXPECT_EQ(parseNasdaq(fixture("nasdaq-ndx.json"), "AAPL", receipt), std::nullopt);
    auto dollars = nlohmann::json::parse(fixture("nasdaq-ndx.json"));
    dollars["data"]["primaryData"]["lastSalePrice"] = "$21,791.14";
    // An index price may carry the dollar sign and the comma; both are dropped before the number
    // is read.
    EXPECT_EQ(parseNasdaq(dollars.dump(), "NDX", receipt)->value, number("21791.14"));
}

TEST(WorldSilverSpot, StrictSpotAnswer)
{
    EXPECT_EQ(parseSilverSpot(fixture("silver-spot.json"), receipt),
              (ListedQuote{number("36.1245"), at("2025-06-05T20:59:30Z")}));
    const auto spot = [](const std::string& fields) { return "{" + fields + "}"; };
    // Everything but the price, so that each line using it can add a price of its own.
    const std::string good = R"("symbol": "XAG", "currency": "USD", "updatedAt": "2025-06-05T20:59:30Z")";
    EXPECT_TRUE(parseSilverSpot(spot(good + R"(, "price": 36)"), receipt));
    // Real answers leave the currency out: US dollars.
    EXPECT_EQ(parseSilverSpot(spot(R"("symbol": "XAG", "price": 36.5, "updatedAt": "2025-06-06T00:29:30+03:30")"), receipt),
              (ListedQuote{number("36.5"), at("2025-06-05T20:59:30Z")}));
    // A currency may be absent, but one that is present must be the text USD; a number is not
    // treated as absent.
    EXPECT_FALSE(parseSilverSpot(spot(R"("symbol": "XAG", "currency": 1, "price": 36, "updatedAt": "2025-06-05T20:59:30Z")"), receipt));
    // A fraction of 30,000 digits is refused without reading it digit by digit on the stack.
    EXPECT_FALSE(parseSilverSpot(
        spot(R"("symbol": "XAG", "price": 36, "updatedAt": "2025-06-05T20:59:30.)" + std::string(30'000, '5') + R"(Z")"),
        receipt));
    // The price must be a JSON number here, whereas the boards above also accept it as text.
    EXPECT_FALSE(parseSilverSpot(spot(good + R"(, "price": "36.1")"), receipt));
    EXPECT_FALSE(parseSilverSpot(spot(good + R"(, "price": 0)"), receipt));
    EXPECT_FALSE(parseSilverSpot(spot(R"("symbol": "XAG", "currency": "EUR", "updatedAt": "2025-06-05T20:59:30Z", "price": 36)"), receipt));
    EXPECT_FALSE(parseSilverSpot(spot(R"("symbol": "XAU", "currency": "USD", "updatedAt": "2025-06-05T20:59:30Z", "price": 36)"), receipt));
    // One minute ahead of receipt, which is more than the parser allows.
    EXPECT_FALSE(parseSilverSpot(spot(R"("symbol": "XAG", "currency": "USD", "updatedAt": "2025-06-05T21:01:00Z", "price": 36)"), receipt));
    EXPECT_FALSE(parseSilverSpot(spot(R"("symbol": "XAG", "currency": "USD", "price": 36)"), receipt));
}

TEST(WorldQuoteRequests, PathsAndQueries)
{
    // The first address ends in a slash and the others do not; the URLs below must have exactly
    // one slash at the join either way.
    const auto configuration = Configuration::fromText(
        R"({"services": {"cnbc": "https://quote.test/", "runama": "https://runama.test", "nasdaq": "https://nasdaq.test", "goldSpot": "https://spot.test"}})");
    // The symbols are the eight indices under the source's own dotted names, then the twelve
    // shares. The bars between them are percent-encoded, while the dots stay as they are.
    EXPECT_EQ(cnbcURL(configuration),
              "https://quote.test/quote-html-webservice/restQuote/symbolType/symbol?symbols="
              ".DJI%7C.FTSE%7C.GDAXI%7C.HSI%7C.IXIC%7C.N225%7C.NDX%7C.SPX%7CAAPL%7CAMZN%7CASML%7CBRK.B%7CGOOGL%7CJPM%7CMETA%7CMSFT%7CNVDA%7CSPCX%7CTSLA%7CTSM"
              "&requestMethod=quick&noform=1&partnerId=2&fund=1&output=json");
    EXPECT_EQ(runamaURL(configuration), "https://runama.test/wp-json/runama-bazar-ui/v1/global-feed");
    EXPECT_EQ(nasdaqURL(configuration, "SPCX", "stocks"), "https://nasdaq.test/api/quote/SPCX/info?assetclass=stocks");
    EXPECT_EQ(silverSpotURL(configuration), "https://spot.test/price/XAG");

    const auto empty = Configuration::fromText("{}");
    // A service that is not configured gives no URL, so a source can be switched off by leaving it
    // out of the configuration.
    EXPECT_EQ(cnbcURL(empty), std::nullopt);
    EXPECT_EQ(silverSpotURL(empty), std::nullopt);
    // These are the twelve shares of the request above; indices such as SPX are kept apart, which
    // is what lets a board object's type be checked against its symbol.
    EXPECT_EQ(stockIDs().size(), 12u);
    EXPECT_FALSE(stockIDs().contains("SPX"));
}

} // namespace
} // namespace tirak::WorldListedMarkets
