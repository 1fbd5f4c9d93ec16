// The exchanges' answers decoded from recorded bytes, without a network.

#include "TirakCore/market/NobitexFeed.h"
#include "TirakCore/market/OrderBook.h"
#include "TirakCore/market/TabdealFeed.h"
#include "TirakCore/market/WallexFeed.h"
#include "MarketTestSupport.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

using markettest::at1970;
using markettest::dec;
using markettest::fixture;
using markettest::quote;

// 100 s later than the book time 1'700'000'000 used below, so a quote dated by the wrong one of
// the two shows up.
const Date checked = at1970(1'700'000'100);

// Tether is the odd one out on all three exchanges. Nobitex also spells each market in two ways,
// upper case for books and lower case with a dash for the status.
TEST(FeedSymbols, EachExchangeNamesTetherAndOtherCoinsItsOwnWay)
{
    struct Case {
        CryptoAsset asset;
        const char* nobitexBook;
        const char* nobitexStatus;
        const char* wallex;
        const char* tabdeal;
    };
    const Case cases[] = {
        {CryptoAsset::usdt, "USDTIRT", "usdt-rls", "USDTTMN", "USDTIRT"},
        {CryptoAsset::btc, "BTCUSDT", "btc-usdt", "BTCUSDT", "BTCUSDT"},
        {CryptoAsset::doge, "DOGEUSDT", "doge-usdt", "DOGEUSDT", "DOGEUSDT"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NobitexFeed::bookSymbol(c.asset), c.nobitexBook);
        EXPECT_EQ(NobitexFeed::statusSymbol(c.asset), c.nobitexStatus);
        EXPECT_EQ(WallexFeed::symbol(c.asset), c.wallex);
        EXPECT_EQ(TabdealFeed::symbol(c.asset), c.tabdeal);
    }
    // Two coins are needed to see the separator: the comma stays plain in both paths, while the
    // brackets and quotation marks of Tabdeal's JSON array become %5B, %5D and %22.
    const CryptoAsset two[] = {CryptoAsset::usdt, CryptoAsset::btc};
    EXPECT_EQ(NobitexFeed::statusPath(two), "/market/stats?srcCurrency=usdt,btc");
    EXPECT_EQ(TabdealFeed::exchangeInfoPath(two), "/r/api/v1/exchangeInfo?symbols=%5B%22USDTIRT%22,%22BTCUSDT%22%5D");
    EXPECT_EQ(TabdealFeed::depthPath(CryptoAsset::btc), "/r/api/v1/depth?symbol=BTCUSDT&limit=1");
    EXPECT_EQ(WallexFeed::depthPath(CryptoAsset::usdt), "/v1/depth?symbol=USDTTMN");
}

// A bad level is skipped and does not fail the decoding, so every case must first give a book. An
// expected ask of none means that the book was read but no level in it could be used.
TEST(OrderBook, MinimumAskSkipsEmptyShortAndUnreadableLevels)
{
    struct Case {
        const char* name;
        const char* json;
        std::optional<const char*> ask;
    };
    const Case cases[] = {
        {"zero amount, zero price and a lone price are skipped",
         R"({"asks":[["0","5"],["101.5","0"],["102","1"],["100.25","2"],["99"]]})", "100.25"},
        {"extra entries after the amount are ignored", R"({"asks":[["7.5","1","x"]]})", "7.5"},
        {"unreadable texts are skipped", R"({"asks":[["abc","1"],["8","?"],["9","1"]]})", "9"},
        {"negative amounts are not offers", R"({"asks":[["5","-1"]]})", std::nullopt},
        {"no levels", R"({"asks":[]})", std::nullopt},
        // A price beyond 18 integer digits or below 10^-18 is a broken answer.
        {"huge exponent", R"({"asks":[["60e302","1"],["9","1"]]})", "9"},
        {"nineteen integer digits", R"({"asks":[["1000000000000000000","1"]]})", std::nullopt},
        {"eighteen integer digits", R"({"asks":[["999999999999999999.5","1"]]})", "999999999999999999.5"},
        {"smallest price", R"({"asks":[["1e-18","1"]]})", "0.000000000000000001"},
        {"below the smallest price", R"({"asks":[["9.9e-19","1"]]})", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto book = OrderBook::decode(c.json);
        ASSERT_TRUE(book) << c.name;
        const auto ask = book->minimumAsk();
        // The two outcomes are kept apart because dec needs a text, and a case without an ask has
        // none to give.
        if (c.ask)
            EXPECT_EQ(ask, dec(*c.ask)) << c.name;
        else
            EXPECT_FALSE(ask) << c.name;
    }
}

// The counterpart of the skipped levels above: a text that is no number costs one level, but a
// value of the wrong JSON type, or a missing list of asks, refuses the whole answer.
TEST(OrderBook, RefusesWhatIsNotABookOfTexts)
{
    for (const char* json : {
             R"({"bids":[]})",                         // asks missing
             R"({"asks":[[101.5,"1"]]})",              // a price as a number
             R"({"asks":[["101.5","1"]],"lastUpdate":"1700000000000"})", // time as text
             R"({"asks":"none"})",
             R"([["1","1"]])",
             "{",
         })
        EXPECT_FALSE(OrderBook::decode(json)) << json;
    // A null time counts as no time at all, unlike the time sent as text above, which refuses the
    // book.
    const auto book = OrderBook::decode(R"({"asks":[["1","1"]],"lastUpdate":null})");
    ASSERT_TRUE(book);
    EXPECT_FALSE(book->lastUpdate);
}

// The status says which markets are open and the books hold the prices, so a coin needs both to be
// quoted. Comparing whole lists also fixes the order of the quotes.
TEST(NobitexFeed, QuotesOpenMarketsWithBooksFromTheRecordedAnswers)
{
    const auto status = NobitexFeed::decodeStatus(fixture("nobitex-market-stats.json"));
    const auto books = NobitexFeed::decodeBooks(fixture("nobitex-orderbook-all.json"));
    ASSERT_TRUE(status);
    ASSERT_TRUE(books);

    // ETH is closed, TRX's book is malformed, BNB has no book, SOL no positive
    // level and DOGE no status entry; LTC is not offered.
    const std::vector<MarketQuote> expected{
        // Tether's book is in rial: 1,000,000 rial is 100,000 toman, at the book's own time.
        quote(CryptoAsset::usdt, MarketExchange::nobitex, "100000", at1970(1'700'000'000), true),
        quote(CryptoAsset::btc, MarketExchange::nobitex, "37011", at1970(1'700'000'001.5), true),
        // Without "lastUpdate" the answer's time stands in.
        quote(CryptoAsset::xrp, MarketExchange::nobitex, "0.6123", checked, false),
    };
    EXPECT_EQ(NobitexFeed::quotes(*status, *books, checked), expected);
}

TEST(NobitexFeed, TetherBookTimeIsTheExchangeTime)
{
    // The price is in rial and the time in milliseconds: 1,000,000 / 10 gives 100,000 toman, and
    // 1'700'000'000'000 / 1000 gives 1'700'000'000 s.
    OrderBook book{{{"1000000", "2"}}, 1'700'000'000'000};
    const auto withTime = NobitexFeed::quote(CryptoAsset::usdt, book, checked);
    ASSERT_TRUE(withTime);
    EXPECT_EQ(withTime->ask, dec("100000"));
    EXPECT_EQ(withTime->asOf, at1970(1'700'000'000)); // 2023-11-14 22:13:20 UTC
    EXPECT_TRUE(withTime->hasExchangeTime);

    // Only the time is removed from the same book, so the change of date and flag below has no
    // other cause.
    book.lastUpdate.reset();
    const auto withoutTime = NobitexFeed::quote(CryptoAsset::usdt, book, checked);
    ASSERT_TRUE(withoutTime);
    EXPECT_EQ(withoutTime->asOf, checked);
    EXPECT_FALSE(withoutTime->hasExchangeTime);
}

// The status is all or nothing: one bad entry, a missing "stats" object or an answer that is not
// JSON gives no status. An empty "stats" object is still a valid answer.
TEST(NobitexFeed, StatusFailsWholeOnOneEntryWithoutBooleanIsClosed)
{
    EXPECT_FALSE(NobitexFeed::decodeStatus(fixture("nobitex-market-stats-broken-entry.json")));
    EXPECT_FALSE(NobitexFeed::decodeStatus(R"({"status":"ok"})"));
    EXPECT_FALSE(NobitexFeed::decodeStatus("<html>"));
    const auto empty = NobitexFeed::decodeStatus(R"({"stats":{}})");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->isOpen(CryptoAsset::btc)); // a market the status does not list counts as closed
}

TEST(NobitexFeed, StatusSkipsMembersThatNameNoMarket)
{
    // Real answers carry a deprecated "global" price table among the markets.
    const auto status = NobitexFeed::decodeStatus(fixture("nobitex-market-stats-global.json"));
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->isOpen(CryptoAsset::usdt));
    EXPECT_TRUE(status->isOpen(CryptoAsset::btc));
    EXPECT_FALSE(status->isOpen(CryptoAsset::eth));
    // The table is left out altogether and not stored as a closed market.
    EXPECT_FALSE(status->isClosed.contains("global"));
    // A market entry without its flag still spoils the status.
    EXPECT_FALSE(NobitexFeed::decodeStatus(R"({"stats":{"global":{},"btc-usdt":{"bestSell":"1"}}})"));
    // None of these names has exactly two non-empty parts around a single dash, so they are passed
    // over and their missing flags do not matter, unlike that of "btc-usdt" above.
    EXPECT_TRUE(NobitexFeed::decodeStatus(R"({"stats":{"-usdt":{},"btc-":{},"a-b-c":{}}})"));
}

// Runs the recorded answer through both steps. A coin can drop out in either: an ask of the wrong
// JSON type loses its entry while decoding, whereas a wrong quote asset, a zero ask or an
// unreadable text is turned away by quotes.
TEST(WallexFeed, MarketsGiveOneQuotePerCoinWithTheRightQuoteAssetAndAPositiveAsk)
{
    const auto markets = WallexFeed::decodeMarkets(fixture("wallex-markets.json"));
    ASSERT_TRUE(markets);
    // ETH is quoted in TMN, TRX asks 0, BNB has no ask, XRP's ask is a number
    // (its entry is dropped) and SOL's is not a number.
    const std::vector<MarketQuote> expected{
        quote(CryptoAsset::usdt, MarketExchange::wallex, "60250", checked),
        quote(CryptoAsset::btc, MarketExchange::wallex, "37020.12", checked),
        quote(CryptoAsset::doge, MarketExchange::wallex, "0.0783", checked),
    };
    EXPECT_EQ(WallexFeed::quotes(*markets, checked), expected);
}

TEST(WallexFeed, UnsuccessfulAnswerGivesNoQuotesEvenWhenComplete)
{
    std::string bytes = fixture("wallex-markets.json");
    // 14 is the length of "success":true with its quotation marks. The recording must hold it
    // without a space after the colon, or find returns npos and replace throws.
    bytes.replace(bytes.find("\"success\":true"), 14, "\"success\":false");
    const auto markets = WallexFeed::decodeMarkets(bytes);
    ASSERT_TRUE(markets);
    // The coins are still there, so the empty list of quotes below is due to the flag alone.
    EXPECT_FALSE(markets->symbols.empty());
    EXPECT_TRUE(WallexFeed::quotes(*markets, checked).empty());

    // A missing part is not the same as a failure reported by the exchange: without "symbols" or
    // without "success" there are no markets to ask for quotes.
    EXPECT_FALSE(WallexFeed::decodeMarkets(R"({"success":true,"result":{}})"));
    EXPECT_FALSE(WallexFeed::decodeMarkets(R"({"result":{"symbols":{}}})"));
}

// The two recordings differ in how they write amounts, and both must lead to the same lowest ask
// and the same quote.
TEST(WallexFeed, DepthAmountsReadAlikeAsNumbersAndAsTexts)
{
    for (const char* name : {"wallex-depth-text.json", "wallex-depth-number.json"}) {
        const auto decoded = WallexFeed::decodeBook(fixture(name));
        // get_if gives a null pointer when the decoding ended in an error, so the check below has
        // to come before the book is used.
        const auto* book = std::get_if<WallexFeed::Book>(&decoded);
        ASSERT_TRUE(book) << name;
        EXPECT_EQ(book->minimumAsk(), dec("101.5")) << name; // 101.4 has no quantity
        EXPECT_EQ(WallexFeed::bookQuote(CryptoAsset::btc, *book, checked),
                  quote(CryptoAsset::btc, MarketExchange::wallex, "101.5", checked))
            << name;
    }
}

TEST(WallexFeed, PricesOutsideASaneRangeAreSkipped)
{
    // Tether's 60e302 is a text and so passes the decoding; quotes then leaves tether out and
    // still gives bitcoin's quote.
    const auto markets = WallexFeed::decodeMarkets(
        R"({"success":true,"result":{"symbols":{"USDTTMN":{"quoteAsset":"TMN","stats":{"askPrice":"60e302"}},
            "BTCUSDT":{"quoteAsset":"USDT","stats":{"askPrice":"37020.12"}}}}})");
    ASSERT_TRUE(markets);
    EXPECT_EQ(WallexFeed::quotes(*markets, checked),
              std::vector<MarketQuote>{quote(CryptoAsset::btc, MarketExchange::wallex, "37020.12", checked)});

    // The first two prices are JSON numbers, one far too large and one far too small, and the
    // third is a text. None of them fails the book; minimumAsk passes over the first two and is
    // left with 102.
    const auto decoded = WallexFeed::decodeBook(
        R"({"success":true,"result":{"ask":[{"price":60e302,"quantity":"1"},{"price":1e-40,"quantity":"1"},{"price":"102","quantity":"1"}]}})");
    const auto* book = std::get_if<WallexFeed::Book>(&decoded);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->minimumAsk(), dec("102"));
}

// Sets two kinds of failure side by side. An unreadable amount gives an error in place of a book,
// while a well-formed answer with a success flag of false gives a book that bookQuote refuses.
TEST(WallexFeed, AnAmountThatIsNoNumberFailsTheWholeBook)
{
    const auto decoded = WallexFeed::decodeBook(fixture("wallex-depth-invalid.json"));
    const auto* error = std::get_if<WallexFeed::DecodingError>(&decoded);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Invalid order-book amount");

    // The level is a good one, with price 1 and quantity 1, so only the flag can be the reason for
    // the missing quote.
    const auto unsuccessful = WallexFeed::decodeBook(R"({"success":false,"result":{"ask":[{"price":"1","quantity":"1"}]}})");
    const auto* book = std::get_if<WallexFeed::Book>(&unsuccessful);
    ASSERT_TRUE(book);
    EXPECT_FALSE(WallexFeed::bookQuote(CryptoAsset::btc, *book, checked));
}

TEST(TabdealFeed, OnlyTradingSpotMarketsAreAskedFor)
{
    const auto markets = TabdealFeed::decodeMarkets(fixture("tabdeal-exchange-info.json"));
    ASSERT_TRUE(markets);
    // ETH is on a break, TRX has spot trading off, and SOL's status is not exactly "TRADING".
    const std::vector<CryptoAsset> expected{CryptoAsset::usdt, CryptoAsset::btc, CryptoAsset::bnb, CryptoAsset::xrp,
                                            CryptoAsset::doge};
    // The whole catalog is passed in, so a coin absent from the expected list was turned away by
    // its market. The order is that of the catalog.
    EXPECT_EQ(TabdealFeed::tradableCoins(*markets, CryptoAsset::catalog()), expected);
}

// Stricter than Wallex's markets, where a malformed entry costs only its own coin.
TEST(TabdealFeed, OneMalformedMarketFailsTheWholeList)
{
    EXPECT_FALSE(TabdealFeed::decodeMarkets(fixture("tabdeal-exchange-info-malformed-element.json")));
    // The answer has to be the array itself; an object wrapped around one is refused.
    EXPECT_FALSE(TabdealFeed::decodeMarkets(R"({"symbols":[]})"));
}

TEST(TabdealFeed, DepthAskIsTakenAsSentWithoutTheBookTime)
{
    const auto book = OrderBook::decode(fixture("tabdeal-depth.json"));
    ASSERT_TRUE(book);
    EXPECT_EQ(TabdealFeed::quote(CryptoAsset::btc, *book, checked),
              quote(CryptoAsset::btc, MarketExchange::tabdeal, "37030.1", checked));
    // Nobitex would divide tether's price by ten and use the book's time. Here 60300 is already
    // toman and stays as it is, and the quote is dated by the check although the book carries a
    // time.
    const OrderBook tether{{{"60300", "10"}}, 1'700'000'000'000};
    EXPECT_EQ(TabdealFeed::quote(CryptoAsset::usdt, tether, checked),
              quote(CryptoAsset::usdt, MarketExchange::tabdeal, "60300", checked));
}

} // namespace
} // namespace tirak
