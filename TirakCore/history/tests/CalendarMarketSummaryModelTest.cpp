/*
 * Runs CalendarMarketSummaryModel against a local HTTP server that holds one dollar file and one
 * bitcoin file. A test hands the model a day and a list of instruments, then calls appear() or
 * loadAhead(). The model runs its load on a JoinedThreads thread, where
 * CalendarMarketPrices::fetch asks the server. When the model reports a change, ChangeWaiter wakes
 * the test, which reads a fresh state(). The clock is shared with the model, so a test can move
 * its today while the model lives.
 */
#include "TirakCore/history/CalendarMarketSummaryModel.h"

#include "ChangeWaiter.h"
#include "HistoryTestSupport.h"
#include "TirakCore/testing/JoinedThreads.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/testing/TestHttpServer.h"
#include "TirakCore/testing/TestValues.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tirak {
namespace {

using namespace std::chrono_literals;
using testing::ChangeWaiter;
using testing::TestHttpAnswer;
using testing::TestHttpRequest;
using testing::TestHttpServer;
using Selection = CalendarMarketSummaryModel::Selection;
using Row = CalendarMarketSummaryModel::Row;
using Parts = CalendarMarketPrices::Value::Parts;

// The result is dereferenced unchecked, so pass only ids that fromID knows.
MarketInstrument item(std::string_view id) { return *MarketInstrument::fromID(id); }

// 15:30 in Tehran on 20 Dey 1404 (2026-01-10).
const Date now = testing::at("2026-01-10T12:00:00Z");
const CivilDay today = *CivilDay::validated(1404, 10, 20);
const CivilDay dey18 = *CivilDay::validated(1404, 10, 18); // 2026-01-08
const CivilDay dey19 = *CivilDay::validated(1404, 10, 19); // 2026-01-09

class CalendarMarketSummaryModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The year's archive answers 404, so prices of past days have to come from the history
        // files below.
        server.on("GET", "/data/days-1404.json", TestHttpAnswer::serverError(404));
        // The first dollar file is slow: it belongs to the day picked first.
        server.on("GET", "/api/v1/history/usd.json", [this](const TestHttpRequest&) {
            // The counter is raised in one atomic step, so just one request sees 0 and gets the
            // delay, even when two loads overlap.
            const bool first = dollarRequests++ == 0;
            return TestHttpAnswer::json(
                       R"({"id": "usd", "unit": "IRT", "points": [["2026-01-08", 82000], ["2026-01-09", 83500]]})")
                .withDelay(first ? slowFirst : 0ms);
        });
        // Bitcoin has a single point, on 19 Dey, in USDT rather than toman.
        server.on("GET", "/api/v1/history/btc.json",
                  TestHttpAnswer::json(R"({"id": "btc", "unit": "USDT", "points": [["2026-01-09", 92000.5]]})"));
    }

    CalendarMarketSummaryModel::Options options()
    {
        CalendarMarketSummaryModel::Options options;
        // Shared, not copied: clock->advance() in a test also moves the day the model compares its
        // selection with.
        options.clock = clock;
        options.runner = loads.runner();
        options.fetch = [this](const CivilDay& day, const std::vector<MarketInstrument>& items, std::stop_token stop) {
            CalendarMarketPrices::Options prices;
            // A separate clock that stays at `now`. Advancing the fixture's clock changes the
            // model's today but not the one the fetch sees.
            prices.clock = std::make_shared<ManualClock>(now);
            const std::string base = server.baseUrl();
            // All three hosts are the same server, so the request path alone tells the sources
            // apart.
            prices.hosts = CalendarMarketPrices::Hosts{base, base, base};
            // The folder belongs to one fixture, so no test finds rates cached by another.
            prices.rateCache = folder / "fiat-rates.json";
            // Answers arrive even for stopped loads, as a reply already on its way would.
            (void)stop;
            return CalendarMarketPrices::fetch(day, items, prices);
        };
        return options;
    }

    std::unique_ptr<CalendarMarketSummaryModel> make(Selection selection, bool persian = false)
    {
        auto model = std::make_unique<CalendarMarketSummaryModel>(std::move(selection), persian, options());
        // Set before the model is returned, and so before a test can start a load whose change
        // would go unheard.
        model->setChangeCallback(waiter.callback());
        return model;
    }

    bool rowsShown(const CalendarMarketSummaryModel& model)
    {
        // The condition is checked before the first wait, so a load that ended earlier is noticed
        // too. It also holds for a model that never started loading, which is why some tests check
        // `loading` first.
        return waiter.waitFor([&] { return !model.state().loading; });
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(now);
    testing::TempDir folder;
    TestHttpServer server;
    ChangeWaiter waiter;
    // Raised in the server's handler and read by the test, hence atomic.
    std::atomic<int> dollarRequests{0};
    std::chrono::milliseconds slowFirst{0};
    testing::JoinedThreads loads; // last: joined before the rest goes
};

TEST_F(CalendarMarketSummaryModelTest, RowsOfAPastDay)
{
    // One instrument of each kind of outcome: a toman price, a USDT price and no price. The rows
    // come back in this order.
    auto model = make({dey19, {item("USD"), item("BTC"), item("IR-FOOLAD")}});
    model->appear();
    EXPECT_TRUE(model->state().visible);
    EXPECT_TRUE(model->state().loading);
    ASSERT_TRUE(rowsShown(*model));
    const auto state = model->state();
    ASSERT_EQ(state.rows.size(), 3u);
    EXPECT_EQ(state.rows[0].id, "USD");
    // 19 Dey is 2026-01-09, so the second point counts. A day matched one too early would show
    // 82,000.
    EXPECT_EQ(state.rows[0].amount, (Parts{"83,500", "toman"}));
    EXPECT_EQ(state.rows[0].method, std::nullopt); // an average has no label
    EXPECT_EQ(state.rows[1].amount, (Parts{"92,000.5", "USDT"}));
    // A Tehran share is never priced.
    EXPECT_EQ(state.rows[2].amount, std::nullopt);
    EXPECT_EQ(state.rows[2].accessibilityLabel, state.rows[2].name + ", Unavailable");
}

TEST_F(CalendarMarketSummaryModelTest, NothingForTomorrowOrWithoutFavourites)
{
    auto tomorrow = make({*CivilDay::validated(1404, 10, 21), {item("USD")}});
    tomorrow->appear();
    EXPECT_FALSE(tomorrow->state().visible);
    auto none = make({dey19, {}});
    none->appear();
    EXPECT_FALSE(none->state().visible);
    // Gives a load started by mistake time to reach the server. Without the pause the count could
    // be 0 merely because it was read too soon.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(CalendarMarketSummaryModelTest, TomorrowLoadsAfterMidnight)
{
    const CivilDay tomorrow = *CivilDay::validated(1404, 10, 21);
    auto model = make({tomorrow, {item("USD")}});
    model->appear();
    EXPECT_FALSE(model->state().visible);
    // Now 15:30 in Tehran on 21 Dey, the selected day.
    clock->advance(24h);
    // The agenda rebuilds with the same day, which is now today.
    model->setSelection({tomorrow, {item("USD")}});
    // An equal selection must still be compared with the clock again. Skipping it as unchanged
    // would leave the panel hidden.
    EXPECT_TRUE(model->state().visible);
    ASSERT_TRUE(rowsShown(*model));
    EXPECT_EQ(model->state().rows.size(), 1u);
}

TEST_F(CalendarMarketSummaryModelTest, AStaleDayIsDropped)
{
    // Set before appear(), because the handler reads it when the first dollar request comes in.
    slowFirst = 1500ms;
    auto model = make({dey18, {item("USD")}});
    model->appear();
    // Without this wait the load for the 19th might send the first dollar request and take the
    // delay meant for the 18th.
    ASSERT_TRUE(server.waitForRequests(2)); // the archive, then the slow dollar file
    model->setSelection({dey19, {item("USD")}});
    EXPECT_TRUE(model->state().loading);
    ASSERT_TRUE(rowsShown(*model));
    // The 18th would read 82,000, so this amount shows which day's load landed.
    EXPECT_EQ(model->state().rows.at(0).amount, (Parts{"83,500", "toman"}));

    // The slow answer for the 18th comes back and changes nothing.
    for (int i = 0; i < 100 && server.inFlight("/api/v1/history/usd.json") > 0; ++i) std::this_thread::sleep_for(50ms);
    // The loop above waits at most 100 times 50 ms, 5 seconds. Once the server has answered, the
    // load thread still has to read the reply and hand it over, so a little more time is left for
    // that.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(model->state().rows.at(0).amount, (Parts{"83,500", "toman"}));
}

TEST_F(CalendarMarketSummaryModelTest, ComingBackKeepsTheRowsUntilTheNewLoadEnds)
{
    auto model = make({dey19, {item("USD")}});
    model->appear();
    ASSERT_TRUE(rowsShown(*model));
    model->disappear();
    model->appear();
    // Rows for this same selection are already there, so coming back does not show the loading
    // state again.
    EXPECT_FALSE(model->state().loading);
    EXPECT_EQ(model->state().rows.size(), 1u);
    // Another order of the same favourites is another selection.
    model->setSelection({dey19, {item("BTC"), item("USD")}});
    // BTC now stands ahead of USD. The kept rows no longer fit the selection, so loading shows
    // again.
    EXPECT_TRUE(model->state().loading);
    ASSERT_TRUE(rowsShown(*model));
    EXPECT_EQ(model->state().rows.at(0).id, "BTC");
}

// A panel made ahead of its showing (the status panel's) loads while off screen.
TEST_F(CalendarMarketSummaryModelTest, LoadedAheadItComesOnScreenWithItsRowsAndLoadsAfresh)
{
    // loadAhead() tells whether it started a load. It refuses a day after today and an empty list,
    // as appear() shows nothing for them.
    EXPECT_FALSE(make({*CivilDay::validated(1404, 10, 21), {item("USD")}})->loadAhead()) << "tomorrow";
    EXPECT_FALSE(make({dey19, {}})->loadAhead()) << "no favourites";

    auto model = make({dey19, {item("USD")}});
    ASSERT_TRUE(model->loadAhead());
    EXPECT_FALSE(model->loadAhead()) << "already loading";
    ASSERT_TRUE(rowsShown(*model));
    EXPECT_FALSE(model->loadAhead()) << "already loaded";
    // Three calls, one request: the two refused ones sent nothing.
    EXPECT_EQ(dollarRequests, 1);

    model->appear();
    // The rows loaded ahead show at once, while a fresh load runs behind them without raising
    // `loading`.
    EXPECT_FALSE(model->state().loading);
    EXPECT_EQ(model->state().rows.at(0).amount, (Parts{"83,500", "toman"}));
    // The count rises in the server's handler, which does not wake the waiter. The condition is
    // checked again when the model next reports a change, or a last time when the wait runs out.
    EXPECT_TRUE(waiter.waitFor([&] { return dollarRequests == 2; }));
    EXPECT_FALSE(model->loadAhead()) << "on screen";
}

TEST(CalendarMarketSummaryTexts, Labels)
{
    using Method = CalendarMarketPrices::Value::Method;
    // No label for an average: the heading already names it, so a row is marked just when its
    // price was made another way.
    EXPECT_EQ(CalendarMarketSummaryModel::methodLabel(Method::average, false), std::nullopt);
    EXPECT_EQ(CalendarMarketSummaryModel::methodLabel(Method::close, false), "Daily close");
    EXPECT_EQ(CalendarMarketSummaryModel::methodLabel(Method::observation, true), "آخرین نرخ امروز");
    EXPECT_EQ(CalendarMarketSummaryModel::heading(true), "میانگین قیمت روز");
    // The escape is a zero-width non-joiner. It is part of the expected text though it cannot be
    // seen when printed.
    EXPECT_EQ(CalendarMarketSummaryModel::loadingLabel(true), "دریافت قیمت\u200cهای روز");
}

} // namespace
} // namespace tirak
