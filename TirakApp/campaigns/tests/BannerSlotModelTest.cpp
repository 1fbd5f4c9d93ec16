/*
 * Steps the slot model through its states with a fake backend and manual time. The backend records
 * each request with its callbacks, and the tests answer them by hand. A slot that is connected and
 * in view asks for an offer, then for its artwork, and shows the banner; 250 ms of view sends an
 * impression, and its success makes the banner clickable. Meanwhile the model's loop sleeps until
 * the offer expires, for a day at most, or for a minute after a failed fetch. Tests advance time
 * to just before such a moment and then onto it, to pin the exact boundary.
 */
#include "TirakApp/campaigns/BannerSlotModel.h"
#include "TirakApp/campaigns/tests/FakeBannerBackend.h"
#include "TirakCore/testing/ManualTimers.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

using namespace std::chrono_literals;
using testing::FakeBannerBackend;

class BannerSlotModelTest : public ::testing::Test {
protected:
    BannerSlotModelTest() { viewtesting::application(); }

    // Life is counted from the clock's current time, so an offer built after time has moved
    // expires correspondingly later.
    BannerOffer offer(std::string token, std::chrono::seconds life = 3600s, bool hasLink = true) const
    {
        return {std::move(token), "https://maker.example/a.png", hasLink, "", clock->now() + life};
    }

    // The page is not mentioned because it counts as visible until setPageVisible(false) is
    // called.
    void makeVisible()
    {
        model.setConnected(true);
        model.setWindowVisible(true);
    }

    // Answers the last serve with the offer and its artwork.
    void deliver(const BannerOffer& offer)
    {
        // The assertions return from this helper alone, not from the calling test. The artwork
        // request must already be recorded when the serve callback returns.
        ASSERT_FALSE(backend->serves.empty());
        backend->serves.back().done(std::optional(offer));
        ASSERT_FALSE(backend->artworks.empty());
        backend->artworks.back().done(FakeBannerBackend::picture());
    }

    // Gives an empty string when nothing is shown.
    std::string shownToken() const
    {
        const auto shown = model.shown();
        return shown ? shown->offer.token : std::string();
    }

    // Declaration order matters: the timers need the clock and the model needs all three, and the
    // model is destroyed first. Timers and model share one clock, so advancing the timers also
    // ages the offers.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<testing::ManualTimers> timers = std::make_shared<testing::ManualTimers>(clock);
    std::shared_ptr<FakeBannerBackend> backend = std::make_shared<FakeBannerBackend>();
    BannerSlotModel model{BannerPlacement::calendar, backend, clock, timers};
};

TEST_F(BannerSlotModelTest, NothingIsAskedUntilTheSlotIsInView)
{
    model.setWindowVisible(true);
    EXPECT_TRUE(backend->serves.empty()); // the network has not reported yet
    model.setConnected(true);
    ASSERT_EQ(backend->serves.size(), 1u);
    EXPECT_EQ(backend->serves[0].placement, BannerPlacement::calendar);
    // While the first request runs the slot is loading, which is neither a banner nor the
    // fallback.
    EXPECT_FALSE(model.showsFallback());
}

TEST_F(BannerSlotModelTest, OfferIsShownUntilItExpiresThenAskedAgain)
{
    makeVisible();
    deliver(offer("a", 600s));
    EXPECT_EQ(shownToken(), "a");
    EXPECT_FALSE(model.confirmed());
    EXPECT_EQ(timers->nextDelay(), std::chrono::microseconds(250ms)); // the impression

    backend->impressions.clear();
    // The offer lives 600 seconds: at 599 nothing is asked, and one second later the next request
    // goes out.
    timers->advance(599s);
    EXPECT_EQ(backend->serves.size(), 1u);
    timers->advance(1s);
    ASSERT_EQ(backend->serves.size(), 2u);
    EXPECT_FALSE(model.display()); // the loading placeholder while asking
    EXPECT_FALSE(model.showsFallback());
}

TEST_F(BannerSlotModelTest, AFarExpiryIsRefreshedAfterADay)
{
    makeVisible();
    deliver(offer("a", std::chrono::hours(72)));
    // The offer has 72 hours, but the sleep is cut to 24. It is replaced with 48 hours still left.
    timers->advance(std::chrono::hours(24) - 1s);
    EXPECT_EQ(backend->serves.size(), 1u);
    timers->advance(1s);
    EXPECT_EQ(backend->serves.size(), 2u);
    EXPECT_FALSE(model.display());
}

TEST_F(BannerSlotModelTest, EmptyOrFailedFetchShowsTheFallbackAndRetriesAfterAMinute)
{
    makeVisible();
    // An empty optional is a successful answer without an offer; it is treated like a failure,
    // with the fallback and a retry after 60 seconds.
    backend->serves.back().done(std::optional<BannerOffer>());
    EXPECT_TRUE(model.showsFallback());
    timers->advance(59s);
    EXPECT_EQ(backend->serves.size(), 1u);
    timers->advance(1s);
    ASSERT_EQ(backend->serves.size(), 2u);
    EXPECT_TRUE(model.showsFallback()); // kept while the retry runs

    backend->serves.back().done(BannerError::of(BannerFailure::retryable));
    EXPECT_TRUE(model.showsFallback());
    timers->advance(60s);
    ASSERT_EQ(backend->serves.size(), 3u);

    // Artwork that fails, and an offer that expired before its artwork came.
    backend->serves.back().done(std::optional(offer("b")));
    // Null artwork counts as a failed fetch, although the offer itself was fine.
    backend->artworks.back().done(nullptr);
    EXPECT_TRUE(model.showsFallback());
    EXPECT_FALSE(model.display());
    timers->advance(60s);
    backend->serves.back().done(std::optional(offer("c", 10s)));
    // The offer had 10 seconds and its artwork takes 11, so expiry has to be checked again when
    // the picture arrives.
    clock->advance(11s);
    backend->artworks.back().done(FakeBannerBackend::picture());
    EXPECT_FALSE(model.display());
    EXPECT_TRUE(model.showsFallback());
}

TEST_F(BannerSlotModelTest, WithoutAServerTheFallbackStaysAndNothingIsAskedAgain)
{
    makeVisible();
    // Unlike a retryable error, this one ends the loop, so no minute-long retry is scheduled.
    backend->serves.back().done(BannerError::unavailableError());
    EXPECT_TRUE(model.showsFallback());
    EXPECT_EQ(timers->nextDelay(), std::nullopt); // no timer left to wake the program
    timers->advance(std::chrono::hours(1));
    EXPECT_EQ(backend->serves.size(), 1u);

    // The slot coming into view again asks once more.
    model.setWindowVisible(false);
    model.setWindowVisible(true);
    EXPECT_EQ(backend->serves.size(), 2u);
}

TEST_F(BannerSlotModelTest, ImpressionAfterAQuarterSecondOfViewConfirmsTheBanner)
{
    makeVisible();
    deliver(offer("a"));
    timers->advance(249ms);
    EXPECT_TRUE(backend->impressions.empty());
    timers->advance(1ms);
    ASSERT_EQ(backend->impressions.size(), 1u);
    EXPECT_EQ(backend->impressions[0].offer.token, "a");
    // The offer has a link, yet clicks wait until the server has accepted the impression.
    EXPECT_FALSE(model.clickable());
    backend->impressions[0].done(true);
    EXPECT_EQ(model.confirmed(), "a");
    EXPECT_TRUE(model.clickable());

    // Hidden and shown again: no second impression.
    model.setWindowVisible(false);
    model.setWindowVisible(true);
    timers->advance(1s);
    EXPECT_EQ(backend->impressions.size(), 1u);
    EXPECT_EQ(shownToken(), "a");
}

TEST_F(BannerSlotModelTest, CoveredWithinAQuarterSecondSendsNoImpression)
{
    makeVisible();
    deliver(offer("a"));
    timers->advance(200ms);
    // Covering the page at 200 ms cancels the pending impression, which was due 50 ms later.
    model.setPageVisible(false);
    timers->advance(1s);
    EXPECT_TRUE(backend->impressions.empty());
    EXPECT_EQ(shownToken(), "a"); // the banner stays drawn
}

TEST_F(BannerSlotModelTest, FailedImpressionWithdrawsTheBanner)
{
    makeVisible();
    deliver(offer("a", 7200s));
    timers->advance(250ms);
    backend->impressions.at(0).done(false);
    EXPECT_FALSE(model.display());
    EXPECT_TRUE(model.showsFallback());
    // The loop is not woken: it asks again when the withdrawn offer's sleep ends.
    timers->advance(7100s);
    EXPECT_EQ(backend->serves.size(), 1u);
    // The times add up to 7200.25 seconds, just past the offer's 7200; the step before stopped at
    // 7100.25.
    timers->advance(100s);
    EXPECT_EQ(backend->serves.size(), 2u);
}

TEST_F(BannerSlotModelTest, HiddenWindowStopsTheLoopWithoutTouchingTheState)
{
    makeVisible();
    // A copy of the request, so that its callback can still be called after the model has given up
    // on it.
    auto pending = backend->serves.back();
    model.setWindowVisible(false);
    EXPECT_TRUE(pending.stop.stop_requested());
    // An answer to a stopped request is dropped: no artwork is fetched and the slot stays in its
    // loading state.
    pending.done(std::optional(offer("a")));
    EXPECT_TRUE(backend->artworks.empty());
    EXPECT_FALSE(model.display());
    EXPECT_FALSE(model.showsFallback());
    timers->advance(3600s);
    EXPECT_EQ(backend->serves.size(), 1u);

    // Back in view: asks at once.
    model.setWindowVisible(true);
    EXPECT_EQ(backend->serves.size(), 2u);
}

TEST_F(BannerSlotModelTest, OfferThatExpiredWhileHiddenIsReplacedAtOnce)
{
    makeVisible();
    deliver(offer("a", 600s));
    model.setWindowVisible(false);
    // 900 seconds pass on an offer of 600. Nothing runs while hidden, so the expired banner stays
    // until the slot is in view again.
    timers->advance(900s);
    EXPECT_EQ(shownToken(), "a");
    model.setWindowVisible(true);
    EXPECT_EQ(backend->serves.size(), 2u);
    EXPECT_FALSE(model.display());
}

TEST_F(BannerSlotModelTest, ShownAgainTheSleepRestartsWithTheRemainingTime)
{
    makeVisible();
    deliver(offer("a", std::chrono::hours(72)));
    timers->advance(std::chrono::hours(10));
    model.setWindowVisible(false);
    // The first sleep would have ended 14 hours into this stretch; hiding the window cancelled it.
    // On return 72 - 10 - 30 = 32 hours remain.
    timers->advance(std::chrono::hours(30));
    model.setWindowVisible(true);
    // 32 hours left: capped at a day again.
    timers->advance(std::chrono::hours(24) - 1s);
    EXPECT_EQ(backend->serves.size(), 1u);
    timers->advance(1s);
    EXPECT_EQ(backend->serves.size(), 2u);
}

TEST_F(BannerSlotModelTest, LosingTheNetworkClearsTheBanner)
{
    makeVisible();
    deliver(offer("a"));
    timers->advance(250ms);
    backend->impressions.at(0).done(true);
    // Losing the network clears banner and confirmation, whereas hiding the window leaves them
    // alone. Reconnecting then starts with a new request.
    model.setConnected(false);
    EXPECT_FALSE(model.display());
    EXPECT_FALSE(model.confirmed());
    EXPECT_FALSE(model.showsFallback());
    EXPECT_FALSE(model.visible());
    model.setConnected(true);
    EXPECT_EQ(backend->serves.size(), 2u);
}

TEST_F(BannerSlotModelTest, ClickIsFollowedOnlyWhenAllowed)
{
    makeVisible();
    deliver(offer("a", 600s));
    model.click(); // not yet confirmed
    EXPECT_TRUE(backend->follows.empty());
    timers->advance(250ms);
    backend->impressions.at(0).done(true);

    model.click();
    model.click(); // a second click while the first is followed
    ASSERT_EQ(backend->follows.size(), 1u);
    EXPECT_TRUE(model.following());

    std::vector<std::string> opened;
    // Set after the click, which shows that the opener is looked up when the link is presented and
    // not when the click begins.
    model.setOpener([&](const std::string& url, std::function<void(bool)> completion) {
        opened.push_back(url);
        completion(true);
    });
    bool presented = false;
    backend->follows[0].present("https://shop.example/", [&](bool value) { presented = value; });
    EXPECT_TRUE(presented);
    EXPECT_EQ(opened, std::vector<std::string>{"https://shop.example/"});
    backend->follows[0].done(true);
    EXPECT_FALSE(model.following());
    EXPECT_EQ(shownToken(), "a");

    // After the expiry nothing happens.
    clock->setNow(clock->now() + 700s);
    model.click();
    EXPECT_EQ(backend->follows.size(), 1u);
}

TEST_F(BannerSlotModelTest, FailedClickWithdrawsTheBanner)
{
    makeVisible();
    deliver(offer("a"));
    timers->advance(250ms);
    backend->impressions.at(0).done(true);
    model.click();
    // A click that fails withdraws the banner just as a failed impression does.
    backend->follows.at(0).done(false);
    EXPECT_FALSE(model.display());
    EXPECT_TRUE(model.showsFallback());
}

TEST_F(BannerSlotModelTest, LosingTheNetworkDuringAClickCancelsIt)
{
    makeVisible();
    deliver(offer("a"));
    timers->advance(250ms);
    backend->impressions.at(0).done(true);
    model.click();
    // Copied so that its callbacks can be called after the cancellation, as a late backend would.
    auto follow = backend->follows.at(0);
    model.setConnected(false);
    EXPECT_TRUE(follow.stop.stop_requested());
    EXPECT_FALSE(model.following());
    follow.done(false);
    EXPECT_FALSE(model.showsFallback()); // cleared by the network rule, not withdrawn
    // Starts as true, so the check below also fails if the completion is not called at all.
    bool presented = true;
    follow.present("https://shop.example/", [&](bool value) { presented = value; });
    EXPECT_FALSE(presented);
}

TEST_F(BannerSlotModelTest, TwoSlotsReportIndependently)
{
    BannerSlotModel other{BannerPlacement::dashboard, backend, clock, timers};
    makeVisible();
    other.setConnected(true);
    other.setWindowVisible(true);
    // Requests are recorded in order: index 0 belongs to `model`, which came into view first, and
    // index 1 to `other`.
    ASSERT_EQ(backend->serves.size(), 2u);
    const auto sameOffer = offer("a");
    backend->serves[0].done(std::optional(sameOffer));
    backend->artworks.back().done(FakeBannerBackend::picture());
    backend->serves[1].done(std::optional(sameOffer));
    backend->artworks.back().done(FakeBannerBackend::picture());
    timers->advance(250ms);
    // Both slots show the same token through one backend, yet each reports its own view: the rule
    // of one impression per banner holds within a slot, not across slots.
    EXPECT_EQ(backend->impressions.size(), 2u);
}

} // namespace
} // namespace tirak
