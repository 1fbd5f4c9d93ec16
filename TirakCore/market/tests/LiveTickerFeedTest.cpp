// The live ticker over a fake exchange pass, loopback rate sources and a temporary rate cache.

#include "TirakCore/market/LiveTickerFeed.h"
#include "TirakCore/rates/tests/RateServiceTestSupport.h"
#include "TirakCore/rates/tests/RateTestSupport.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/testing/TestHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>

namespace tirak {
namespace {

using namespace ratetest;
using namespace std::chrono_literals;
using testing::TestHttpAnswer;
using testing::TestHttpServer;

// The final true marks the time as the exchange's own.
MarketQuote ask(CryptoAsset asset, MarketExchange exchange, const char* price, Date asOf)
{
    return MarketQuote{asset, exchange, dec(price), asOf, true};
}

// Puts a fake behind each source the ticker asks: a loopback server answers the three rate paths,
// and a function stands in for the exchange pass. The counters of passes and requests let a test
// show that something was not asked for, which the returned snapshots alone could not.
class LiveTickerFeedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.on("GET", nerkhAraPath, TestHttpAnswer::json(nerkhAraDocument(noon, "105000", {{"EUR", "123000"}})));
        server.on("GET", boardPath, TestHttpAnswer::json(boardDocument(noon, "104800")));
        server.on("GET", spotPath, TestHttpAnswer::json(spotDocument(noon, "4125.3")));
    }

    LiveTickerFeed::Options options()
    {
        LiveTickerFeed::Options options;
        options.clock = clock;
        // The function reads nextQuotes when it is called, so a test can change the quotes between
        // two refreshes of the same feed. It also holds the fixture's address, so a feed must not
        // be used after its fixture is gone.
        options.quotes = [this](MarketHTTP&, CryptoAsset coin, std::stop_token) {
            ++passes;
            watchedCoins.push_back(coin);
            return nextQuotes;
        };
        options.rates.hosts = hostsOf(server);
        // The listings and the bulletin give nothing, which leaves the server's paths as the rates
        // that can change.
        options.rates.iranListings = [](HttpClient&, std::stop_token) { return ListedQuotes{}; };
        options.rates.worldListings = [](HttpClient&, std::stop_token) { return ListedQuotes{}; };
        options.rates.commodityBulletin = [](std::string_view, Date) { return ListedQuotes{}; };
        options.rates.timing.holderPause = 1ms;
        return options;
    }

    std::unique_ptr<LiveTickerFeed> feed(std::optional<std::filesystem::path> cache = std::nullopt)
    {
        return std::make_unique<LiveTickerFeed>(HttpClient::shared(), std::move(cache), options());
    }

    // A rate snapshot checked at `checked` with a dollar and a fresh spot ounce.
    static FiatSnapshot ratesCheckedAt(Date checked)
    {
        // The ounce at 4000 differs from the server's 4125.3, so a test can tell a carried price
        // from a fetched one.
        return FiatSnapshot::empty().updatingBoard({rate(FiatCurrency::usd, "105000", checked)},
                                                   {spotOunce("4000", checked)}, {}, std::nullopt, std::nullopt,
                                                   checked);
    }

    testing::TempDir dir;
    TestHttpServer server;
    // Shared with the feed, so advancing it moves the time of a ticker that is already built.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(noon);
    std::atomic<int> passes{0};
    std::vector<CryptoAsset> watchedCoins;
    std::vector<MarketQuote> nextQuotes;
    const MarketInstrument bitcoin = MarketInstrument::crypto(CryptoAsset::btc);
    const MarketInstrument euro = MarketInstrument::fiat(FiatCurrency::eur);
    const MarketInstrument ounce = MarketInstrument::metal(MetalAsset::worldOunce);
};

TEST_F(LiveTickerFeedTest, AStoppedCallerGetsItsSnapshotsBack)
{
    std::stop_source stop;
    // The stop is requested before the first call, so no source may be asked at all.
    stop.request_stop();
    const MarketSnapshot crypto = MarketSnapshot::preview(noon);
    const FiatSnapshot fiat = FiatSnapshot::preview(noon);
    auto ticker = feed();
    // A coin, a currency and a metal are renewed from different sources, so each kind has to
    // honour the stop.
    for (const MarketInstrument& watched : {bitcoin, euro, ounce}) {
        const auto result = ticker->refresh(watched, crypto, fiat, stop.get_token());
        EXPECT_EQ(result, (LiveTickerFeed::Snapshots{crypto, fiat})) << watched;
    }
    EXPECT_EQ(passes, 0);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(LiveTickerFeedTest, WatchingACoinAgainStartsFromTheFeedsOwnSnapshot)
{
    nextQuotes = {ask(CryptoAsset::usdt, MarketExchange::wallex, "105500", noon),
                  ask(CryptoAsset::btc, MarketExchange::wallex, "90000", noon)};
    auto ticker = feed();
    const auto first = ticker->refresh(bitcoin, MarketSnapshot::empty(), FiatSnapshot::empty());
    ASSERT_TRUE(first.crypto.row(CryptoAsset::btc));
    EXPECT_EQ(first.crypto.updatedAt, noon);
    EXPECT_EQ(watchedCoins, std::vector<CryptoAsset>{CryptoAsset::btc});

    // The caller still shows its older snapshot; the exchanges give nothing this time.
    nextQuotes.clear();
    clock->advance(5s);
    // The caller passes empty snapshots again and the exchanges give nothing, so a bitcoin row can
    // only come from what the feed kept.
    const auto second = ticker->refresh(bitcoin, MarketSnapshot::empty(), FiatSnapshot::empty());
    ASSERT_TRUE(second.crypto.row(CryptoAsset::btc)) << "carried over from the feed's own snapshot";
    EXPECT_EQ(second.crypto.row(CryptoAsset::btc)->quote.ask, dec("90000"));
    EXPECT_EQ(second.crypto.updatedAt, noon + 5s);

    // A caller's snapshot newer than the feed's wins.
    const MarketSnapshot newer = MarketSnapshot::build(
        {ask(CryptoAsset::usdt, MarketExchange::nobitex, "105000", noon + 10s), ask(CryptoAsset::btc, MarketExchange::nobitex, "91000", noon + 10s)},
        MarketSnapshot::empty(), noon + 10s);
    // The clock now stands at noon + 15 s. The feed's own snapshot dates from noon + 5 s and the
    // caller's from noon + 10 s, so the caller's is the base; with no new quotes, 91000 can come
    // from nowhere else.
    clock->advance(10s);
    const auto third = ticker->refresh(bitcoin, newer, FiatSnapshot::empty());
    EXPECT_EQ(third.crypto.row(CryptoAsset::btc)->quote.ask, dec("91000"));
}

TEST_F(LiveTickerFeedTest, AQuoteOlderThanTheSameExchangesKnownAskIsDropped)
{
    const MarketSnapshot base = MarketSnapshot::build(
        {ask(CryptoAsset::usdt, MarketExchange::wallex, "105500", noon), ask(CryptoAsset::btc, MarketExchange::wallex, "90000", noon)},
        MarketSnapshot::empty(), noon);
    // Only the first quote is dropped: Wallex already has a bitcoin ask 10 s newer. Nobitex's is
    // just as old, but no earlier ask of that exchange is known. Tether's has the same time as the
    // known one, which is not older.
    nextQuotes = {ask(CryptoAsset::btc, MarketExchange::wallex, "89000", noon - 10s),
                  ask(CryptoAsset::btc, MarketExchange::nobitex, "89500", noon - 10s),
                  ask(CryptoAsset::usdt, MarketExchange::wallex, "105600", noon)};
    clock->advance(1s);
    const auto result = feed()->refresh(bitcoin, base, FiatSnapshot::empty());
    EXPECT_EQ(result.crypto.quotes,
              (std::vector<MarketQuote>{nextQuotes[1], nextQuotes[2]}));
}

TEST_F(LiveTickerFeedTest, ABoardCheckedLessThanAMinuteAgoIsNotRenewed)
{
    const auto cache = dir / "fiat-rates.json";
    const FiatSnapshot board = ratesCheckedAt(noon - 59s);
    // Written before the feed is built, so that the feed can start from this board.
    testing::writeFile(cache, board.encode());
    auto ticker = feed(cache);

    // The caller has no rates, so the board from the cache file is returned, 59 s after its check.
    EXPECT_EQ(ticker->refresh(euro, MarketSnapshot::empty(), FiatSnapshot::empty()).fiat, board);
    // Checked 10 s ago and so newer than the cached board; the caller's rates come back unchanged.
    const FiatSnapshot callers = ratesCheckedAt(noon - 10s);
    EXPECT_EQ(ticker->refresh(euro, MarketSnapshot::empty(), callers).fiat, callers);
    EXPECT_EQ(server.requestCount(), 0u);

    // Makes the cached board exactly 60 s old, which is enough for a renewal. The caller's newer
    // rates from the call before play no part: they would be only 11 s old now.
    clock->advance(1s);
    const FiatSnapshot renewed = ticker->refresh(euro, MarketSnapshot::empty(), FiatSnapshot::empty()).fiat;
    EXPECT_EQ(renewed.checkedAt, noon + 1s);
    EXPECT_EQ(server.requestCount(nerkhAraPath), 1u);
    EXPECT_EQ(FiatSnapshot::decode(testing::readFile(cache)), renewed) << "its rate service writes the cache";
}

TEST_F(LiveTickerFeedTest, ARenewalThatBringsNothingCarriesThePricesToTheNewCheck)
{
    // Replaces the good answers from SetUp, so the renewal is tried and every source fails.
    for (const char* path : {nerkhAraPath, boardPath, spotPath}) server.on("GET", path, TestHttpAnswer::serverError());
    const FiatSnapshot callers = ratesCheckedAt(noon - 120s);
    const FiatSnapshot result = feed()->refresh(euro, MarketSnapshot::empty(), callers).fiat;
    // The check time moves on although nothing was fetched; the cachedOnly flags below are what
    // tell the old prices from fresh ones.
    EXPECT_EQ(result.checkedAt, noon);
    EXPECT_EQ(result.listedCheckedAt, noon);
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_EQ(result.rows[0].toman, dec("105000"));
    EXPECT_TRUE(result.rows[0].cachedOnly);
    EXPECT_TRUE(result.metals().row(MetalAsset::worldOunce)->cachedOnly);
}

TEST_F(LiveTickerFeedTest, TheOunceTakesTheSpotPriceAtMostEveryThirtySeconds)
{
    // A board checked 40 s ago: no renewal, but the spot price is due.
    const FiatSnapshot callers = ratesCheckedAt(noon - 40s);
    auto ticker = feed();
    const FiatSnapshot first = ticker->refresh(ounce, MarketSnapshot::empty(), callers).fiat;
    // At 40 s the rates are past the 30 s of the spot price but short of the 60 s of the board, so
    // one path is asked and the other is not.
    EXPECT_EQ(server.requestCount(spotPath), 1u);
    EXPECT_EQ(server.requestCount(nerkhAraPath), 0u);
    EXPECT_EQ(first.metals().row(MetalAsset::worldOunce)->amount, dec("4125.3"));
    // The overlay leaves the board's check time alone, so taking spot prices does not put off the
    // board's next renewal.
    EXPECT_EQ(first.checkedAt, callers.checkedAt);

    clock->advance(10s);
    // The caller passes its old rates without the overlay, and the feed must add the spot price it
    // took 10 s ago by itself.
    const FiatSnapshot second = ticker->refresh(ounce, MarketSnapshot::empty(), callers).fiat;
    EXPECT_EQ(server.requestCount(spotPath), 1u);
    EXPECT_EQ(second, first) << "the overlay of the first call";

    // Other instruments never ask for the spot price.
    ticker->refresh(euro, MarketSnapshot::empty(), callers);
    // The rates are 50 s old by now, so the euro does not cause a board renewal either.
    EXPECT_EQ(server.requestCount(spotPath), 1u);

    // At 70 s the board is renewed (its sources include the spot service), and
    // the renewed board replaces the overlay: no request of the ticker's own.
    clock->advance(20s);
    const FiatSnapshot renewed = ticker->refresh(ounce, MarketSnapshot::empty(), callers).fiat;
    EXPECT_EQ(renewed.checkedAt, noon + 30s);
    EXPECT_EQ(server.requestCount(nerkhAraPath), 1u);
    // One request for the first overlay and one as part of the board's renewal.
    EXPECT_EQ(server.requestCount(spotPath), 2u);

    // 30 s after that check, the spot price is due again while the board is not.
    clock->advance(29s);
    ticker->refresh(ounce, MarketSnapshot::empty(), renewed);
    // 29 s after the renewal is still too early, which shows that the renewal counts as a spot
    // check too.
    EXPECT_EQ(server.requestCount(spotPath), 2u);
    clock->advance(1s);
    const FiatSnapshot overlaid = ticker->refresh(ounce, MarketSnapshot::empty(), renewed).fiat;
    // Exactly 30 s is enough for the third request.
    EXPECT_EQ(server.requestCount(spotPath), 3u);
    EXPECT_EQ(server.requestCount(nerkhAraPath), 1u);
    EXPECT_EQ(overlaid.checkedAt, noon + 30s);
}

TEST_F(LiveTickerFeedTest, AFailedSpotRequestStillAgesTheOunce)
{
    // Only the spot path fails, and at 40 s the board is not due, so no other source can supply an
    // ounce.
    server.on("GET", spotPath, TestHttpAnswer::serverError());
    const FiatSnapshot callers = ratesCheckedAt(noon - 40s);
    // The ounce must start out fresh, or the flag at the end would prove nothing.
    ASSERT_FALSE(callers.metals().row(MetalAsset::worldOunce)->cachedOnly);
    const FiatSnapshot result = feed()->refresh(ounce, MarketSnapshot::empty(), callers).fiat;
    EXPECT_EQ(server.requestCount(spotPath), 1u);
    const MetalRate carried = *result.metals().row(MetalAsset::worldOunce);
    // The old amount is kept, now marked as cached, so a failed request neither removes the ounce
    // nor lets it pass for current.
    EXPECT_EQ(carried.amount, dec("4000"));
    EXPECT_TRUE(carried.cachedOnly);
}

} // namespace
} // namespace tirak
