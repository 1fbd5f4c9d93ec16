/*
 * Runs the banner slot over a real BannerService, a test HTTP server, the system clock and Qt
 * timers, where BannerSlotModelTest uses fakes. Answers are registered on the server before the
 * model or the backend sends its first request. Replies and timers are handled while the event
 * loop runs, so each test advances by calling `waitFor` with the state it expects. The server is
 * created before the service and model that use it and therefore outlives them.
 */
#include "TirakApp/campaigns/BannerArtwork.h"
#include "TirakApp/campaigns/BannerSlotModel.h"
#include "TirakCore/campaigns/BannerService.h"
#include "TirakCore/platform/Json.h"
#include "TirakCore/testing/ImageFixtures.h"
#include "TirakCore/testing/TestHttpServer.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace tirak {
namespace {

using testing::TestHttpAnswer;

// Runs the event loop until `done` holds or a generous bound passes.
bool waitFor(const std::function<bool()>& done)
{
    // The condition is evaluated many times, so it must not change anything. A false result means
    // that 20 seconds passed without it holding.
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 20'000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so a condition met by the last round of events still counts.
    return done();
}

TEST(BannerSlotLiveTest, OfferAndArtworkFromTheServerAreShownAndCounted)
{
    viewtesting::application();
    testing::TestHttpServer server;
    Json offer = Json::object();
    offer["token"] = "live-1";
    offer["image_url"] = server.url("/art.gif");
    offer["has_link"] = false;
    offer["alt"] = "Moving picture";
    // Expiry travels as seconds since 1970. It is taken from the same clock the model uses and
    // lies an hour ahead, so the offer cannot run out during the test.
    offer["expires_at"] = jsonNumber(secondsSince1970(Clock::system()->now()) + 3600);
    server.on("GET", "/api/banners/serve", TestHttpAnswer::json(dumpJson(offer)));
    server.on("GET", "/art.gif", TestHttpAnswer::text(testing::gifBytes({10, 20})));
    server.on("POST", "/api/banners/impression", TestHttpAnswer::json("{}"));

    BannerService::Environment environment;
    // Shorter than the bound in waitFor, so a request that times out can still report its failure
    // while the test is waiting.
    environment.timeout = std::chrono::seconds(10);
    auto service = std::make_shared<const BannerService>(server.baseUrl(), environment);
    BannerSlotModel model(BannerPlacement::priceDetail, BannerSlotBackend::over(service), Clock::system(),
                          MainTimers::qt());
    model.setConnected(true);
    model.setWindowVisible(true);

    ASSERT_TRUE(waitFor([&] { return model.display().has_value(); }));
    EXPECT_EQ(model.display()->offer.alt, "Moving picture");
    ASSERT_TRUE(model.display()->artwork);
    EXPECT_EQ(model.display()->artwork->durations(), (std::vector<double>{0.1, 0.2}));
    // A separate wait, because the banner is drawn first and confirmed later, once it has been in
    // view for a moment and the server has accepted the impression.
    ASSERT_TRUE(waitFor([&] { return model.confirmed().has_value(); }));
    EXPECT_EQ(model.confirmed(), "live-1");

    const auto served = server.requests("/api/banners/serve");
    ASSERT_EQ(served.size(), 1u);
    EXPECT_EQ(served[0].queryValue("placement"), "price_detail");
    EXPECT_EQ(served[0].queryValue("platform"), "linux");
    EXPECT_EQ(served[0].queryValue("visitor"), service->installationID());
    EXPECT_EQ(server.requestCount("/api/banners/impression"), 1u);
}

TEST(BannerSlotLiveTest, RepeatedOpeningsShareOneDeliveryThatStopsAtQuit)
{
    viewtesting::application();
    testing::TestHttpServer server;
    Json destination = Json::object();
    destination["url"] = "https://example.com/sale";
    server.on("POST", "/api/banners/click", TestHttpAnswer::json(dumpJson(destination)));
    // The failing answer keeps the first delivery unfinished, which is the state the second and
    // third clicks have to meet.
    server.on("POST", "/api/banners/opened", TestHttpAnswer::serverError(503)); // retried for up to an hour

    BannerService::Environment environment;
    environment.timeout = std::chrono::seconds(10);
    auto service = std::make_shared<const BannerService>(server.baseUrl(), environment);
    auto backend = BannerSlotBackend::over(service);
    BannerOffer offer;
    offer.token = "clicked";
    offer.hasLink = true;
    offer.expiresAt = Clock::system()->now() + std::chrono::hours(2);
    // Reports the page as opened at once, so each click goes straight on to reporting the opening.
    const auto present = [](const std::string&, std::function<void(bool)> completion) { completion(true); };

    std::vector<bool> results;
    for (int click = 0; click < 3; ++click)
        backend->follow(offer, present, {}, [&](bool succeeded) { results.push_back(succeeded); });
    // The later openings find the first one's delivery under way and end at once.
    ASSERT_TRUE(waitFor([&] { return results.size() == 2; }));
    EXPECT_EQ(results, (std::vector<bool>{true, true}));
    // Three click requests, one for each call, plus at least one attempt to report the opening.
    ASSERT_TRUE(server.waitForRequests(3 + 1));

    // Ends the first click's delivery, which was still retrying; its callback then runs with false
    // and becomes the third result.
    backend->stopDeliveries();
    ASSERT_TRUE(waitFor([&] { return results.size() == 3; }));
    EXPECT_FALSE(results[2]);
    // Three separate deliveries would have sent at least three reports. One shared delivery may
    // have retried by now, so a second request is allowed.
    EXPECT_LT(server.requestCount("/api/banners/opened"), 3u);
}

TEST(BannerSlotLiveTest, UnconfiguredServerShowsTheFallbackAndSendsNothing)
{
    viewtesting::application();
    // No base address stands for a server that is not configured.
    auto service = std::make_shared<const BannerService>(std::nullopt, BannerService::Environment{});
    BannerSlotModel model(BannerPlacement::calendar, BannerSlotBackend::over(service), Clock::system(),
                          MainTimers::qt());
    EXPECT_TRUE(model.showsFallback()) << "the house banner at once, never a loading bar";
    // Being online and in view would normally start a fetch; here the fallback has to stay in
    // place.
    model.setConnected(true);
    model.setWindowVisible(true);
    ASSERT_TRUE(waitFor([&] { return model.showsFallback(); }));
    EXPECT_FALSE(model.display());
}

} // namespace
} // namespace tirak
