/*
 * Exercises the banner service through real HTTP against a local test server while time is
 * simulated. One hand-moved clock is shared by the service, the offers' expiry, the sleeper and
 * the client: a retry pause advances that clock instead of waiting, and the client notes its
 * reading at an attempt, so an hour of retries becomes a list of seconds. A test registers the
 * answer for a method and path, where a later registration replaces the earlier one, calls the
 * service, and then checks the verdict, the requests the server recorded and the stored
 * preferences.
 */
#include "TirakCore/campaigns/BannerService.h"
#include "TirakCore/platform/HttpTransport.h"
#include "TirakCore/platform/Json.h"
#include "TirakCore/platform/Preferences.h"
#include "TirakCore/testing/ImageFixtures.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/testing/TestHttpServer.h"

#include <gtest/gtest.h>

#include <QString>

#include <mutex>
#include <sstream>

namespace tirak {
namespace {

using namespace std::chrono_literals;
using testing::TestHttpAnswer;
using testing::TestHttpRequest;
using testing::TestHttpServer;

// Moves the test's clock instead of waiting, and records each pause.
class FakeSleeper final : public Sleeper {
public:
    explicit FakeSleeper(std::shared_ptr<ManualClock> clock) : clock_(std::move(clock)) {}
    bool sleep(std::chrono::microseconds duration, std::stop_token stop) override
    {
        // A stop that is already requested leaves no pause on record and does not move the clock.
        if (stop.stop_requested()) return false;
        {
            std::lock_guard lock(mutex_);
            pauses_.push_back(duration);
        }
        // The lock is released before the clock moves; it guards the list of pauses and nothing
        // else.
        if (duration > 0us) clock_->advance(duration);
        return !stop.stop_requested();
    }
    std::vector<std::chrono::microseconds> pauses() const
    {
        std::lock_guard lock(mutex_);
        return pauses_;
    }

private:
    std::shared_ptr<ManualClock> clock_;
    mutable std::mutex mutex_;
    std::vector<std::chrono::microseconds> pauses_;
};

// The real transport, with the test clock's reading at every attempt.
class TimedClient final : public HttpClient {
public:
    explicit TimedClient(std::shared_ptr<ManualClock> clock) : clock_(std::move(clock)) {}
    HttpResult perform(const HttpRequest& request) override
    {
        {
            std::lock_guard lock(mutex_);
            // Noted before the request goes out, so attempts that fail to connect count too, and a
            // handler that moves the clock does not shift the reading.
            attempts_.push_back(clock_->now());
        }
        return transport_.perform(request);
    }
    std::vector<double> attemptSeconds(Date start) const
    {
        std::lock_guard lock(mutex_);
        std::vector<double> seconds;
        for (const auto at : attempts_) seconds.push_back(secondsBetween(start, at));
        return seconds;
    }

private:
    std::shared_ptr<ManualClock> clock_;
    HttpTransport transport_;
    mutable std::mutex mutex_;
    std::vector<Date> attempts_;
};

class BannerServiceTest : public ::testing::Test {
protected:
    BannerServiceTest()
    {
        preferences = std::make_shared<Preferences>(folder / "preferences.json");
    }

    // Builds a service on the shared fakes. Without an argument it talks to the test server; an
    // empty string is still a present value and is passed on as the configured origin.
    BannerService service(std::optional<std::string> origin = std::nullopt)
    {
        BannerService::Environment environment;
        environment.client = client;
        environment.preferences = preferences;
        environment.clock = clock;
        environment.sleeper = sleeper;
        environment.version = "2.3.0";
        environment.build = "41";
        environment.timeout = 10s;
        return BannerService(origin ? origin : std::optional(server.baseUrl()), environment);
    }

    // The life counts from the clock's present reading, so `offer(0s)` is expired as soon as it is
    // made and a later clock advance uses up the rest.
    BannerOffer offer(std::chrono::seconds life = 3600s, bool hasLink = true) const
    {
        return {"tok-1", server.url("/art/1.png"), hasLink, "Spring sale", clock->now() + life};
    }

    // The same offer in the form the server sends it, with the expiry as a number of seconds since
    // 1970. Tests change one member of it to get a refused answer.
    Json offerJson(std::chrono::seconds life = 3600s) const
    {
        Json json = Json::object();
        json["token"] = "tok-1";
        json["image_url"] = server.url("/art/1.png");
        json["has_link"] = true;
        json["alt"] = "Spring sale";
        json["expires_at"] = jsonNumber(secondsSince1970(clock->now() + life));
        return json;
    }

    // Optional, so that comparing with `false` also proves that a value was stored.
    std::optional<bool> showDefault() const { return preferences->boolValue("lomarin.banners.showDefault"); }

    // Declared before `preferences`, whose file lies in it, so the folder is removed after the
    // preferences are gone.
    testing::TempDir folder;
    TestHttpServer server;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<FakeSleeper> sleeper = std::make_shared<FakeSleeper>(clock);
    std::shared_ptr<TimedClient> client = std::make_shared<TimedClient>(clock);
    std::shared_ptr<Preferences> preferences;
};

TEST(BannerOriginTest, OnlyAnHttpsOriginWithoutPathIsUsable)
{
    // Scheme and host come back in small letters, a port is kept and a lone closing slash is
    // dropped. Plain http passes for the loopback address but not for a named host, which is what
    // lets the fixture use its local server.
    const struct {
        const char* configured;
        std::optional<std::string> origin;
    } cases[] = {
        {"https://maker.example", "https://maker.example"},
        {"https://maker.example/", "https://maker.example"},
        {"HTTPS://Maker.Example:8443", "https://maker.example:8443"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://maker.example", std::nullopt},
        {"https://maker.example/api", std::nullopt},
        {"https://user@maker.example", std::nullopt},
        {"https://maker.example?x=1", std::nullopt},
        {"ftp://maker.example", std::nullopt},
        {"maker.example", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(BannerService::usableOrigin(c.configured), c.origin) << c.configured;
}

TEST_F(BannerServiceTest, WithoutAUsableOriginNothingIsSent)
{
    for (const std::optional<std::string>& origin : {std::optional<std::string>(""), std::optional<std::string>("http://maker.example")}) {
        const BannerService disabled = service(origin);
        EXPECT_FALSE(disabled.available());
        // This local hides the fixture's `offer()`, hence the `this->` in the impression check
        // below.
        const auto offer = disabled.serve(BannerPlacement::calendar);
        ASSERT_FALSE(offer.ok());
        EXPECT_EQ(offer.error().kind, BannerError::Kind::unavailable);
        // Calls without a payload return an optional error: a value means failure, an empty result
        // means success.
        EXPECT_EQ(disabled.reportActivity()->kind, BannerError::Kind::unavailable);
        EXPECT_EQ(disabled.support("a", "", "", "b", Uuid::random())->kind, BannerError::Kind::unavailable);
        EXPECT_EQ(disabled.impression(this->offer())->kind, BannerError::Kind::unavailable);
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(BannerServiceTest, StatusesAreClassifiedAndRedirectsNotFollowed)
{
    // The redirect's target holds an acceptable offer, so following it would turn the expected
    // failure into a success.
    server.on("GET", "/elsewhere", TestHttpAnswer::json(dumpJson(offerJson())));
    // Among the 4xx statuses 408, 425 and 429 may pass with time and are retryable, 410 ends the
    // offer, and the others listed are final. The 5xx rows are retryable, and a redirect counts as
    // invalid.
    const struct {
        int status;
        BannerFailure failure;
    } cases[] = {
        {302, BannerFailure::invalid},   {301, BannerFailure::invalid},  {404, BannerFailure::invalid},
        {400, BannerFailure::invalid},   {408, BannerFailure::retryable}, {410, BannerFailure::inactive},
        {425, BannerFailure::retryable}, {429, BannerFailure::retryable}, {500, BannerFailure::retryable},
        {503, BannerFailure::retryable}, {599, BannerFailure::retryable},
    };
    // Hides the fixture's `client`, the HTTP client; in tests with this line the name means the
    // service.
    const BannerService client = service();
    for (const auto& c : cases) {
        TestHttpAnswer answer = TestHttpAnswer::json("{}", c.status);
        // Integer division picks the redirects: 302 / 100 and 301 / 100 are both 3.
        if (c.status / 100 == 3) answer = TestHttpAnswer::redirect(server.url("/elsewhere"), c.status);
        server.on("GET", "/api/banners/serve", answer);
        const auto result = client.serve(BannerPlacement::calendar);
        ASSERT_FALSE(result.ok()) << c.status;
        EXPECT_TRUE(result.error().is(c.failure)) << c.status << ": " << result.error();
    }
    EXPECT_EQ(server.requestCount("/elsewhere"), 0u);
    // Called directly, as these two statuses lie outside the 2xx to 5xx range a server would
    // normally finish an exchange with: 600 is past the retryable 5xx block.
    EXPECT_EQ(BannerService::classify(600), BannerFailure::invalid);
    EXPECT_EQ(BannerService::classify(101), BannerFailure::invalid);
}

TEST_F(BannerServiceTest, ServingAsksWithPlacementPlatformAndVisitorInOrder)
{
    server.on("GET", "/api/banners/serve", TestHttpAnswer::json(dumpJson(offerJson())));
    const BannerService client = service();
    const auto result = client.serve(BannerPlacement::priceDetail);
    ASSERT_TRUE(result.ok()) << result.error();
    // There are two layers: the outer result tells whether serving worked, the inner optional
    // whether there was an offer. An answer of 204 gives a good result with nothing inside.
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->token, "tok-1");
    EXPECT_EQ((*result)->alt, "Spring sale");

    const auto requests = server.requests("/api/banners/serve");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    const std::vector<std::pair<std::string, std::string>> query{
        {"placement", "price_detail"}, {"platform", "linux"}, {"visitor", client.installationID()}};
    // Compared as a list of pairs, so a changed order or an additional parameter fails as well as
    // a wrong value.
    EXPECT_EQ(requests[0].query, query);
    EXPECT_FALSE(requests[0].headers.contains("Cookie"));
}

TEST_F(BannerServiceTest, OfferAcceptance)
{
    // The image must share scheme, host and port with the origin, so the rows need the port this
    // server really listens on.
    const std::string port = std::to_string(server.port());
    // A row changes one thing in an acceptable offer. Scheme capitals do not matter, but LOCALHOST
    // is refused because it is a different host text from 127.0.0.1. The expiry must lie strictly
    // ahead: one equal to the clock's reading is already refused.
    const struct {
        const char* name;
        std::function<void(Json&)> change;
        bool accepted;
    } cases[] = {
        {"as served", [](Json&) {}, true},
        {"image scheme in capitals", [&](Json& j) { j["image_url"] = "HTTP://127.0.0.1:" + port + "/a.png"; }, true},
        {"host in capitals", [&](Json& j) { j["image_url"] = "http://LOCALHOST:" + port + "/a.png"; }, false},
        {"unknown members ignored", [](Json& j) { j["extra"] = 5; }, true},
        {"no token", [](Json& j) { j.erase("token"); }, false},
        {"empty token", [](Json& j) { j["token"] = ""; }, false},
        {"token a number", [](Json& j) { j["token"] = jsonNumber(5); }, false},
        {"no image", [](Json& j) { j.erase("image_url"); }, false},
        {"image not text", [](Json& j) { j["image_url"] = true; }, false},
        {"no has_link", [](Json& j) { j.erase("has_link"); }, false},
        {"has_link as text", [](Json& j) { j["has_link"] = "true"; }, false},
        {"no alt", [](Json& j) { j.erase("alt"); }, false},
        {"alt null", [](Json& j) { j["alt"] = nullptr; }, false},
        {"no expiry", [](Json& j) { j.erase("expires_at"); }, false},
        {"expiry as text", [](Json& j) { j["expires_at"] = "1800003600"; }, false},
        {"expiry now", [&](Json& j) { j["expires_at"] = jsonNumber(secondsSince1970(clock->now())); }, false},
        {"expired", [&](Json& j) { j["expires_at"] = jsonNumber(secondsSince1970(clock->now()) - 10); }, false},
        {"image on another host", [&](Json& j) { j["image_url"] = "http://127.0.0.2:" + port + "/a.png"; }, false},
        {"image on another port", [&](Json& j) { j["image_url"] = "http://127.0.0.1:8443/a.png"; }, false},
        {"image with a user name", [&](Json& j) { j["image_url"] = "http://ann@127.0.0.1:" + port + "/a.png"; }, false},
        {"image over ftp", [&](Json& j) { j["image_url"] = "ftp://127.0.0.1:" + port + "/a.png"; }, false},
        {"image over https", [&](Json& j) { j["image_url"] = "https://127.0.0.1:" + port + "/a.png"; }, false},
        {"not an object", [](Json& j) { j = Json::array(); }, false},
    };
    const BannerService client = service();
    for (const auto& c : cases) {
        // Made afresh for a row, so that changes do not add up across rows.
        Json json = offerJson();
        c.change(json);
        server.on("GET", "/api/banners/serve", TestHttpAnswer::json(dumpJson(json)));
        const auto result = client.serve(BannerPlacement::dashboard);
        EXPECT_EQ(result.ok(), c.accepted) << c.name;
        if (!result.ok()) {
            EXPECT_TRUE(result.error().is(BannerFailure::invalid)) << c.name << ": " << result.error();
        }
    }
}

TEST_F(BannerServiceTest, AltTextIsCutTo500Characters)
{
    Json json = offerJson();
    std::string alt;
    // The cut must count characters, not bytes: 600 letters take 1200 bytes, and the 500 that stay
    // take 1000, which is the length compared below.
    for (int i = 0; i < 600; ++i) alt += "\xD8\xA8"; // a two-byte Persian letter
    json["alt"] = alt;
    server.on("GET", "/api/banners/serve", TestHttpAnswer::json(dumpJson(json)));
    const auto result = service().serve(BannerPlacement::calendar);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ((*result)->alt, alt.substr(0, 1000));
}

TEST_F(BannerServiceTest, DefaultBannerHeaderIsStoredEvenWithoutAnOffer)
{
    const BannerService client = service();
    // An answer of 204 has no body, so the header is the one thing here that can change the
    // preference.
    server.on("GET", "/api/banners/serve", TestHttpAnswer::json("", 204).withHeader("X-Lomarin-Default-Banner", "0"));
    const auto none = client.serve(BannerPlacement::calendar);
    ASSERT_TRUE(none.ok()) << none.error();
    EXPECT_FALSE(none->has_value());
    EXPECT_EQ(showDefault(), false);

    // Only "0" and "1" count.
    server.on("GET", "/api/banners/serve", TestHttpAnswer::json("", 204).withHeader("X-Lomarin-Default-Banner", "true"));
    ASSERT_TRUE(client.serve(BannerPlacement::calendar).ok());
    // Still the value from the first answer; "true" neither sets nor clears it.
    EXPECT_EQ(showDefault(), false);

    // A refused offer still carries a header that counts.
    Json refused = offerJson();
    // The empty token makes the offer unacceptable while the status stays a success, which
    // separates this case from the failed status below.
    refused["token"] = "";
    server.on("GET", "/api/banners/serve",
              TestHttpAnswer::json(dumpJson(refused)).withHeader("X-Lomarin-Default-Banner", "1"));
    EXPECT_FALSE(client.serve(BannerPlacement::calendar).ok());
    EXPECT_EQ(showDefault(), true);

    // A failed status stores nothing.
    server.on("GET", "/api/banners/serve", TestHttpAnswer::json("{}", 500).withHeader("X-Lomarin-Default-Banner", "0"));
    EXPECT_FALSE(client.serve(BannerPlacement::calendar).ok());
    EXPECT_EQ(showDefault(), true);
}

TEST_F(BannerServiceTest, OversizedJsonAnswerIsAborted)
{
    // The text is valid JSON of just over 70 KiB without the other offer members. If it were read
    // to the end, the verdict would be about its content and not a transport error.
    const std::string big = R"({"token":")" + std::string(70 * 1024, 'a') + R"("})";
    // Chunked transfer announces no length, so the limit has to act on the bytes as they arrive.
    server.on("GET", "/api/banners/serve", TestHttpAnswer::json(big).asChunked());
    const auto result = service().serve(BannerPlacement::calendar);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, BannerError::Kind::transport);
    EXPECT_EQ(result.error().cause.kind, HttpErrorKind::tooLarge);
}

TEST_F(BannerServiceTest, ActivityPingSendsTheCommonFieldsAndStoresTheAnswer)
{
    server.on("POST", "/api/app/activity", TestHttpAnswer::json(R"({"default_banner":false,"other":1})"));
    const BannerService client = service();
    EXPECT_FALSE(client.reportActivity().has_value());
    EXPECT_EQ(showDefault(), false);

    const auto requests = server.requests("/api/app/activity");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].headers.value("Content-Type"), "application/json");
    const auto body = parseJson(requests[0].body);
    ASSERT_TRUE(body);
    EXPECT_EQ(stringValue(member(*body, "visitor")), client.installationID());
    EXPECT_EQ(stringValue(member(*body, "platform")), "linux");
    EXPECT_EQ(stringValue(member(*body, "version")), "2.3.0");
    EXPECT_EQ(stringValue(member(*body, "build")), "41");
    // Exactly the four fields checked above; adding one to the ping breaks this on purpose.
    EXPECT_EQ(body->size(), 4u);

    // A success status without `default_banner` is a decoding error, and the `false` stored by the
    // first ping must survive it.
    server.on("POST", "/api/app/activity", TestHttpAnswer::json(R"({"ok":true})"));
    const auto missing = client.reportActivity();
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->kind, BannerError::Kind::decoding);
    EXPECT_EQ(showDefault(), false);
}

TEST_F(BannerServiceTest, VersionAndBuildHaveDefaults)
{
    server.on("POST", "/api/app/activity", TestHttpAnswer::json(R"({"default_banner":true})"));
    // Version and build stay unset here, and so do the preferences and the sleeper, so the ping
    // has to work without them being supplied.
    BannerService::Environment environment;
    environment.client = client;
    environment.clock = clock;
    ASSERT_FALSE(BannerService(server.baseUrl(), environment).reportActivity().has_value());
    const auto body = parseJson(server.requests("/api/app/activity").at(0).body);
    EXPECT_EQ(stringValue(member(*body, "version")), "1.0.0");
    EXPECT_EQ(stringValue(member(*body, "build")), "0");
}

TEST_F(BannerServiceTest, SupportSendsItsFieldsAndNeedsAPositiveReceipt)
{
    const BannerService client = service();
    // Given in capitals, while the body below must carry the same identifier in small letters.
    const Uuid id = *Uuid::fromString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    server.on("POST", "/api/app/support", TestHttpAnswer::json(R"({"ok":true})"));
    EXPECT_FALSE(client.support("Ann", "ann@x.io", "", "Hello\nthere", id).has_value());
    const auto body = parseJson(server.requests("/api/app/support").at(0).body);
    ASSERT_TRUE(body);
    EXPECT_EQ(stringValue(member(*body, "name")), "Ann");
    EXPECT_EQ(stringValue(member(*body, "email")), "ann@x.io");
    EXPECT_EQ(stringValue(member(*body, "phone")), "");
    EXPECT_EQ(stringValue(member(*body, "message")), "Hello\nthere");
    EXPECT_EQ(stringValue(member(*body, "request_id")), "e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    EXPECT_EQ(stringValue(member(*body, "platform")), "linux");

    // A success status is not enough. A receipt of `false` is a refusal and so invalid, and one
    // that is not a boolean cannot be decoded; both differ from the 503, which may be tried again.
    server.on("POST", "/api/app/support", TestHttpAnswer::json(R"({"ok":false})"));
    EXPECT_TRUE(client.support("Ann", "", "", "Hi", id).value().is(BannerFailure::invalid));
    server.on("POST", "/api/app/support", TestHttpAnswer::json(R"({"ok":"yes"})"));
    EXPECT_EQ(client.support("Ann", "", "", "Hi", id)->kind, BannerError::Kind::decoding);
    server.on("POST", "/api/app/support", TestHttpAnswer::json("{}", 503));
    EXPECT_TRUE(client.support("Ann", "", "", "Hi", id).value().is(BannerFailure::retryable));
}

TEST_F(BannerServiceTest, InstallationIdentifierIsKeptOrRenewed)
{
    preferences->set("lomarin.banners.installationID", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // A valid stored identifier is returned as it stands, capitals included, so an installation
    // does not change its identity.
    EXPECT_EQ(service().installationID(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

    // Three stored texts that do not count as an identifier: empty, no UUID at all, and the right
    // digits without their hyphens. Each must be replaced.
    for (const char* stored : {"", "not-a-uuid", "E621E1F8C36C495A93FC0C247A3E6E5F"}) {
        preferences->set("lomarin.banners.installationID", stored);
        const std::string made = service().installationID();
        ASSERT_TRUE(Uuid::fromString(made)) << made;
        // A newly made identifier is in small letters, unlike a kept one, whose case is left
        // alone.
        EXPECT_EQ(made, QString::fromStdString(made).toLower().toStdString());
        // The replacement is written back, so the next service built on these preferences finds
        // it.
        EXPECT_EQ(preferences->string("lomarin.banners.installationID"), made);
    }
    // One identifier per service, however often it is asked.
    const BannerService client = service();
    EXPECT_EQ(client.installationID(), client.installationID());
}

TEST_F(BannerServiceTest, ErrorsNeverCarryTheInstallationIdentifier)
{
    const BannerService client = service();
    const std::string id = client.installationID();
    // Serving puts the identifier into the query as `visitor`, so an error text that quoted the
    // request's URL would contain it.
    server.on("GET", "/api/banners/serve", TestHttpAnswer::json("{}", 404));
    const auto result = client.serve(BannerPlacement::calendar);
    ASSERT_FALSE(result.ok());
    std::ostringstream text;
    text << result.error();
    EXPECT_EQ(text.str().find(id), std::string::npos);
    // The cause's own message is checked too, as it can hold text that the printed form leaves
    // out.
    EXPECT_EQ(result.error().cause.message.find(id), std::string::npos);
}

TEST_F(BannerServiceTest, PassingFailureIsRetriedAfterOneSecond)
{
    int calls = 0;
    server.on("POST", "/api/banners/impression", [&](const TestHttpRequest&) {
        // The first request gets 503 and later ones succeed, so a third attempt would show up as a
        // retry after success.
        return ++calls == 1 ? TestHttpAnswer::serverError(503) : TestHttpAnswer::json("{}");
    });
    const Date start = clock->now();
    EXPECT_FALSE(service().impression(offer()).has_value());
    EXPECT_EQ(client->attemptSeconds(start), (std::vector<double>{0, 1}));
    const auto requests = server.requests("/api/banners/impression");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].headers.value("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].body, R"({"token":"tok-1"})");
}

TEST_F(BannerServiceTest, EventVerdicts)
{
    const BannerService client = service();
    // Both 410 and 404 are final: two calls make two requests in total, and the sleeper is not
    // asked for a pause.
    server.on("POST", "/api/banners/impression", TestHttpAnswer::json("{}", 410));
    EXPECT_TRUE(client.impression(offer()).value().is(BannerFailure::inactive));
    server.on("POST", "/api/banners/impression", TestHttpAnswer::json("{}", 404));
    EXPECT_TRUE(client.impression(offer()).value().is(BannerFailure::invalid));
    EXPECT_EQ(server.requestCount("/api/banners/impression"), 2u);
    EXPECT_TRUE(sleeper->pauses().empty());

    // Expired a moment ago: nothing is sent.
    server.clearRecords();
    // With a life of 0 s the expiry equals the present reading, which already counts as expired,
    // so the check has to come before the first request.
    EXPECT_TRUE(client.impression(offer(0s)).value().is(BannerFailure::inactive));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(BannerServiceTest, WithoutNetworkAttemptsFollowTheDoublingPausesUntilExpiry)
{
    // A server is started just to obtain a port and is gone at the end of the block, so connecting
    // to its address fails.
    std::string closed;
    {
        TestHttpServer gone;
        closed = gone.baseUrl();
    }
    const Date start = clock->now();
    const auto result = service(closed).impression(offer(50s));
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->is(BannerFailure::inactive)) << *result;
    // The pauses double as 1, 2, 4 and 8 s and are then held at 15, giving 0, 1, 3, 7, 15, 30 and
    // 45. The next attempt would fall at 60, past the expiry at 50, so the verdict is inactive and
    // not the connection failure.
    EXPECT_EQ(client->attemptSeconds(start), (std::vector<double>{0, 1, 3, 7, 15, 30, 45}));
}

TEST_F(BannerServiceTest, PauseIsCutShortByTheExpiry)
{
    server.on("POST", "/api/banners/impression", TestHttpAnswer::serverError(503));
    const Date start = clock->now();
    // Expires 2.5 s from the start, between the second attempt at 1 s and the third, which would
    // come at 3 s.
    const auto offer = BannerOffer{"tok-1", server.url("/a.png"), true, "", start + 2500ms};
    EXPECT_TRUE(service().impression(offer).value().is(BannerFailure::inactive));
    EXPECT_EQ(client->attemptSeconds(start), (std::vector<double>{0, 1}));
    // After the attempt at 1 s the pause would be 2 s, but 1.5 s are left. The shortened pause
    // ends at the expiry and no further request follows.
    EXPECT_EQ(sleeper->pauses(), (std::vector<std::chrono::microseconds>{1s, 1500ms}));
}

TEST_F(BannerServiceTest, RetriesStopAnHourAfterTheFirstTry)
{
    server.on("POST", "/api/banners/impression", TestHttpAnswer::serverError(503));
    const Date start = clock->now();
    // Five hours of life keep the expiry out of play, so the hour's limit ends the retries and the
    // last failure, still retryable, is the verdict.
    const auto result = service().impression(offer(std::chrono::hours(5)));
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->is(BannerFailure::retryable)) << *result;
    const auto attempts = client->attemptSeconds(start);
    ASSERT_FALSE(attempts.empty());
    EXPECT_LE(attempts.back(), 3600);
    // The longest pause is 15 s, so the last attempt cannot lie further than that before the
    // limit.
    EXPECT_GE(attempts.back(), 3600 - 15);
    // The clock stops at exactly one hour, so no pause may run past the limit.
    EXPECT_EQ(secondsBetween(start, clock->now()), 3600);
}

TEST_F(BannerServiceTest, CancellationEndsTheRetries)
{
    server.on("POST", "/api/banners/impression", TestHttpAnswer::serverError(503));
    std::stop_source stop;
    // Stopped before the call begins: not even the first attempt may go out, and the error says
    // cancelled instead of judging the offer.
    stop.request_stop();
    EXPECT_EQ(service().impression(offer(), stop.get_token())->kind, BannerError::Kind::cancelled);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(BannerServiceTest, ClickDestinationMustBeHttps)
{
    // The destination needs the https scheme, in capitals or not, and no user part, even one with
    // an empty name. A missing, empty or non-text `url` and a body that is not JSON give the same
    // invalid verdict. The `x` in one raw string's delimiters is needed because its text contains
    // a bracket followed by a quote, which would end a plain raw string.
    const struct {
        const char* body;
        bool accepted;
    } cases[] = {
        {R"({"url":"https://shop.example/spring"})", true},
        {R"({"url":"HTTPS://shop.example/spring","x":1})", true},
        {R"({"url":"http://shop.example/spring"})", false},
        {R"({"url":"https://ann@shop.example/"})", false},
        {R"({"url":"https://:pw@shop.example/"})", false},
        {R"x({"url":"javascript:alert(1)"})x", false},
        {R"({"url":""})", false},
        {R"({"link":"https://shop.example/"})", false},
        {R"({"url":5})", false},
        {"not json", false},
    };
    const BannerService client = service();
    for (const auto& c : cases) {
        server.on("POST", "/api/banners/click", TestHttpAnswer::json(c.body));
        const auto result = client.click(offer());
        EXPECT_EQ(result.ok(), c.accepted) << c.body;
        if (!result.ok()) {
            EXPECT_TRUE(result.error().is(BannerFailure::invalid)) << c.body;
        }
    }
}

TEST_F(BannerServiceTest, FollowPresentsTheDestinationAndReportsTheOpening)
{
    const BannerService client = service();
    // Following takes two requests: the click returns the destination, and the opening is reported
    // after the callback says that it was presented.
    server.on("POST", "/api/banners/click", TestHttpAnswer::json(R"({"url":"https://shop.example/"})"));
    server.on("POST", "/api/banners/opened", TestHttpAnswer::json("{}"));

    // Without a link nothing is sent.
    EXPECT_TRUE(client.follow(offer(3600s, false), [](const std::string&) { return true; })->is(BannerFailure::invalid));
    EXPECT_EQ(server.requestCount(), 0u);

    // Not opened: only the click.
    std::vector<std::string> presented;
    // A callback that returns `false` is not an error: the click has been counted, the opening is
    // not reported, and the call still ends without a failure.
    EXPECT_FALSE(client.follow(offer(), [&](const std::string& url) {
        presented.push_back(url);
        return false;
    }).has_value());
    EXPECT_EQ(presented, std::vector<std::string>{"https://shop.example/"});
    EXPECT_EQ(server.requestCount("/api/banners/click"), 1u);
    EXPECT_EQ(server.requestCount("/api/banners/opened"), 0u);

    // Opened: delivered even though the caller stopped meanwhile.
    std::stop_source stop;
    // The stop is requested inside the callback, after the click was answered. The opening has
    // then happened, so its report must go out despite the stopped token.
    EXPECT_FALSE(client.follow(offer(), [&](const std::string&) {
        stop.request_stop();
        return true;
    }, stop.get_token()).has_value());
    // The earlier follow reported no opening, so this one request belongs to the second call.
    EXPECT_EQ(server.requestCount("/api/banners/opened"), 1u);
    EXPECT_EQ(server.requests("/api/banners/opened").at(0).body, R"({"token":"tok-1"})");
}

TEST_F(BannerServiceTest, ClickAnsweredAfterTheExpiryPresentsNothing)
{
    server.on("POST", "/api/banners/click", [&](const TestHttpRequest&) {
        // The clock moves while the click is being answered: the offer lives 10 s, and 20 s have
        // passed when the destination arrives.
        clock->advance(20s);
        return TestHttpAnswer::json(R"({"url":"https://shop.example/"})");
    });
    bool presented = false;
    // The callback sets the flag and returns true in one expression. Dropping the late destination
    // is not reported as an error, so the flag is what shows that nothing was presented.
    EXPECT_FALSE(service().follow(offer(10s), [&](const std::string&) { return presented = true; }).has_value());
    EXPECT_FALSE(presented);
}

class BannerArtworkTest : public BannerServiceTest {
protected:
    // Registers the answer under the path that `offer()` names as its image, then loads the
    // artwork through a fresh service.
    BannerResult<BannerImage> fetch(TestHttpAnswer answer)
    {
        server.on("GET", "/art/1.png", std::move(answer));
        return service().artwork(offer());
    }
    // Sent with a content type that names no image format, so acceptance has to rest on the bytes
    // themselves.
    static TestHttpAnswer image(std::string bytes)
    {
        return TestHttpAnswer::text(std::move(bytes)).withHeader("Content-Type", "application/octet-stream");
    }
};

TEST_F(BannerArtworkTest, TenMebibytesIsTheLastSizeAccepted)
{
    const std::size_t limit = 10 * 1024 * 1024;
    // The last argument is the size of the whole file, so a picture of 24 x 4 can fill the limit
    // to the byte.
    const auto exact = fetch(image(testing::pngBytes(24, 4, 0xFF0000FF, limit)));
    ASSERT_TRUE(exact.ok()) << exact.error();
    EXPECT_EQ(exact->bytes->size(), limit);
    EXPECT_EQ(exact->info.width, 24);
    EXPECT_EQ(exact->info.height, 4);
    // A still image has no frame durations, which tells it from an animation.
    EXPECT_TRUE(exact->info.durations.empty());

    // One byte too many, once as a plain answer and once in chunks, where no length is announced
    // and the excess shows only while receiving.
    for (const bool chunked : {false, true}) {
        TestHttpAnswer over = image(testing::pngBytes(24, 4, 0xFF0000FF, limit + 1));
        if (chunked) over = over.asChunked();
        const auto refused = fetch(over);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().cause.kind, HttpErrorKind::tooLarge) << refused.error();
    }
}

TEST_F(BannerArtworkTest, AnnouncedOversizeIsAbortedBeforeTheBody)
{
    TestHttpAnswer answer = image(testing::pngBytes(6, 1));
    // The body itself is tiny, so the refusal can come only from the announced 20 MiB and not from
    // counting bytes.
    answer.announcedLength = 20 * 1024 * 1024;
    const auto result = fetch(answer);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().cause.kind, HttpErrorKind::tooLarge) << result.error();
}

TEST_F(BannerArtworkTest, RedirectIsNotFollowed)
{
    // The target holds a usable image, so the fetch would succeed if the redirect were followed.
    server.on("GET", "/art/2.png", image(testing::pngBytes(6, 1)));
    const auto result = fetch(TestHttpAnswer::redirect(server.url("/art/2.png")));
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().is(BannerFailure::invalid)) << result.error();
    EXPECT_EQ(server.requestCount("/art/2.png"), 0u);
}

TEST_F(BannerArtworkTest, UnusableDataIsInvalid)
{
    const std::string png = testing::pngBytes(6, 1);
    // A PNG closes with a 12-byte end chunk: cutting 12 bytes removes just that, cutting 20 also
    // damages the chunk before it. The size rows declare dimensions without holding the pixels, so
    // they must be refused from the header, before memory is set aside for them.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"jpeg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + std::string(200, '\0')},
        {"webp", "RIFF\x10\x00\x00\x00WEBPVP8 "},
        {"png cut short", png.substr(0, png.size() - 20)},
        {"png without its end", png.substr(0, png.size() - 12)},
        {"declared 60000 x 60000", [] {
             std::string big = testing::pngBytes(1, 1);
             // In a PNG the width starts at byte 16, after the signature and the header chunk's
             // length and type, and the height follows; both are four bytes, high byte first. The
             // explicit length 8 keeps the zero bytes, at which a C string would end.
             big.replace(16, 8, std::string("\x00\x00\xEA\x60\x00\x00\xEA\x60", 8));
             return big;
         }()},
        {"declared 9000 x 10", [] {
             std::string wide = testing::pngBytes(1, 1);
             // 0x2328 is 9000 and 0x0A is 10. At 90,000 pixels the area is small, so this row
             // tests a limit on the side; a width of 8192 is accepted below.
             wide.replace(16, 8, std::string("\x00\x00\x23\x28\x00\x00\x00\x0A", 8));
             return wide;
         }()},
        {"gif over 32 megapixels", testing::gifBytes({10}, 8000, 8000)},
        {"animated gif over 2 megapixels", testing::gifBytes({10, 10}, 2000, 1001)},
        {"16-bit png over 16 megapixels", [] {
             std::string deep = testing::pngBytes(1, 1);
             // The ninth byte replaced is the bit depth, here 16. These 20 megapixels exceed the
             // limit for deep images, while the same dimensions at 8 bits are accepted at the end
             // of the test.
             deep.replace(16, 9, std::string("\x00\x00\x13\x88\x00\x00\x0F\xA0\x10", 9)); // 5000 x 4000
             return deep;
         }()},
        {"gif of 1001 frames", testing::gifBytes(std::vector<std::optional<int>>(1001, 10))},
        {"gif without trailer", [] {
             std::string gif = testing::gifBytes({10, 10});
             // The trailer is a GIF's last byte; without it the file counts as cut short, even
             // though its two frames are complete.
             gif.pop_back();
             return gif;
         }()},
        {"gif without frames", testing::gifBytes({})},
    };
    for (const auto& c : cases) {
        const auto result = fetch(image(c.bytes));
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_TRUE(result.error().is(BannerFailure::invalid)) << c.name << ": " << result.error();
    }
    // The accepted neighbours of the refused rows: 1000 frames against 1001, 8192 x 3906 =
    // 31,997,952 pixels against the 32 megapixels of a still, and 2000 x 1000 = 2,000,000 for an
    // animation, which 1001 rows would exceed.
    EXPECT_TRUE(fetch(image(testing::gifBytes(std::vector<std::optional<int>>(1000, 10)))).ok());
    EXPECT_TRUE(fetch(image(testing::gifBytes({10}, 8192, 3906))).ok());
    EXPECT_TRUE(fetch(image(testing::gifBytes({10, 10}, 2000, 1000))).ok());
    std::string eightBit = testing::pngBytes(1, 1);
    // Eight bytes are replaced this time, so the depth from the fixture stays. The header's
    // checksum is not renewed either, so this case relies on the check not comparing it.
    eightBit.replace(16, 8, std::string("\x00\x00\x13\x88\x00\x00\x0F\xA0", 8)); // 5000 x 4000
    EXPECT_TRUE(fetch(image(eightBit)).ok());
}

TEST_F(BannerArtworkTest, FailedStatusKeepsItsVerdict)
{
    // The body is no image, yet the verdict must come from the status: judging the bytes first
    // would turn both cases into invalid.
    EXPECT_TRUE(fetch(TestHttpAnswer::json("{}", 410)).error().is(BannerFailure::inactive));
    EXPECT_TRUE(fetch(TestHttpAnswer::json("{}", 503)).error().is(BannerFailure::retryable));
}

TEST_F(BannerArtworkTest, GifFrameDurations)
{
    // Delays are given in hundredths of a second, and the empty entry is a frame without one.
    const auto result = fetch(image(testing::gifBytes({0, 1, 2, 50, 5, std::nullopt, 7})));
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->info.format, BannerImageFormat::gif);
    EXPECT_EQ(result->info.frameCount, 7u);
    // Delays of 0 and 1 and a missing one become 0.1 s, while 2 is the smallest tested value kept
    // as it is, giving 0.02 s.
    EXPECT_EQ(result->info.durations, (std::vector<double>{0.1, 0.1, 0.02, 0.5, 0.05, 0.1, 0.07}));
}

} // namespace
} // namespace tirak
