/*
 * Runs the history service against a test HTTP server to check the request it builds, the answers
 * it accepts and the kind it gives each failure. The fixture points the process-wide configuration
 * at the server before a test and restores it afterwards. A test registers a reply for the history
 * path, fetches, and then looks at the series or at the error's kind and transport cause. Bodies
 * that cannot be read are kept apart from those that read well but break a rule.
 */
#include "TirakCore/history/MarketHistoryService.h"

#include "HistoryTestSupport.h"
#include "TirakCore/platform/Configuration.h"
#include "TirakCore/testing/TestHttpServer.h"

#include <gtest/gtest.h>

#include <stop_token>

namespace tirak {
namespace {

using namespace std::chrono_literals;
using testing::dailyPoints;
using testing::HistoryAnswer;
using testing::TestHttpAnswer;
using testing::TestHttpRequest;
using testing::TestHttpServer;

using Kind = MarketHistoryError::Kind;

constexpr const char* path = "/api/market/history";

const MarketInstrument dollar = MarketInstrument::fiat(FiatCurrency::usd);

class MarketHistoryServiceTest : public ::testing::Test {
protected:
    // The server is a member, so it already exists here and its address is known. googletest
    // builds a new fixture for each test, which gives each one its own server.
    void SetUp() override { useMaker(server.baseUrl()); }
    void TearDown() override { Configuration::setCurrentForTesting(saved); }

    // Goes through the configuration's own text form, {"services":{"maker":base}}. Services made
    // by live() pick the address up as well, since the setting is not tied to one object.
    static void useMaker(const std::string& base)
    {
        Configuration::setCurrentForTesting(
            Configuration::fromText(nlohmann::json{{"services", {{"maker", base}}}}.dump()));
    }

    // The table tests call this once per case, so the newest reply has to win over the one
    // registered before it.
    void answer(TestHttpAnswer reply) { server.on("GET", path, std::move(reply)); }

    // Asks for USD over "1m", the asset and range a HistoryAnswer carries unless a test changes
    // them. Changing either here would make the good answers fail the check.
    MarketHistoryResult fetchDollarMonth(MarketHistoryService::Options options = {})
    {
        return MarketHistoryService(HttpClient::shared(), options).fetch(dollar, MarketHistoryRange::month, std::nullopt);
    }

    // Read while the fixture is being built, before SetUp() replaces the configuration. Reading it
    // any later would save the test's own address and leak it into the next test.
    const Configuration saved = Configuration::current();
    TestHttpServer server;
};

TEST_F(MarketHistoryServiceTest, AsksForEveryRangeAndReturnsTheSeries)
{
    // The server echoes what it was asked, as the real one does.
    server.on("GET", path, [](const TestHttpRequest& request) {
        HistoryAnswer reply;
        // A missing query value becomes "?", which cannot match the request, so the fetch fails
        // with a readable error.
        reply.asset = request.queryValue("asset").value_or("?");
        reply.range = request.queryValue("range").value_or("?");
        reply.unit = "POINTS";
        reply.points = dailyPoints(3);
        return TestHttpAnswer::json(reply.json());
    });
    const auto tedpix = MarketInstrument::fromID("IR-TEDPIX");
    ASSERT_TRUE(tedpix);
    for (const MarketHistoryRange range : MarketHistoryRange::allCases()) {
        for (const std::optional<std::string>& provider : {std::optional<std::string>(), std::optional<std::string>("nobitex")}) {
            // Dropping the earlier records lets the count below prove that one fetch sends exactly
            // one request.
            server.clearRecords();
            const MarketHistoryResult result = MarketHistoryService::live().fetch(*tedpix, range, provider);
            ASSERT_TRUE(result) << range << ": " << result.error();
            EXPECT_EQ(result->range, range.rawValue());
            EXPECT_EQ(result->points.size(), 3u);
            const auto requests = server.requests(path);
            ASSERT_EQ(requests.size(), 1u);
            // The order of the query is fixed: asset, range, provider. Without a provider the key
            // is left out altogether rather than sent empty.
            const std::string expected = std::string(path) + "?asset=IR-TEDPIX&range=" + std::string(range.rawValue())
                                         + (provider ? "&provider=" + *provider : "");
            EXPECT_EQ(requests[0].target, expected);
        }
    }
}

TEST_F(MarketHistoryServiceTest, QueryValuesAreEscaped)
{
    // The slash at the end of the base must not double up with the one that starts the path. A
    // space becomes %20, and & becomes %26, as a bare & would start another parameter.
    EXPECT_EQ(MarketHistoryService::requestURL("https://maker.example/", MarketInstrument::metal(MetalAsset::gold18k),
                                               MarketHistoryRange::fiveYears, "a b&c"),
              "https://maker.example/api/market/history?asset=GOLD18K&range=5y&provider=a%20b%26c");
}

TEST_F(MarketHistoryServiceTest, AnswersAreCheckedStrictly)
{
    // Starts from a two-point answer that passes and applies one change, so a failure can be put
    // down to that change. The cases that write to points[1] rely on there being two points.
    const auto with = [](auto change) {
        HistoryAnswer reply;
        reply.points = dailyPoints(2);
        change(reply);
        return reply.json();
    };
    struct Case {
        const char* name;
        std::string body;
        std::optional<Kind> failure; // none: the answer passes
    };
    // Kind::decoding means the body could not be read into fields of the right type.
    // Kind::cannotParseResponse means it was read but broke a rule: at most 2000 points, the exact
    // asset and range asked for, a known unit and interval, values above zero, and dates that
    // strictly rise. The first point is at 1735689600, so 1735600000 after it goes back in time.
    // An answer with no points is still a good one.
    const Case cases[] = {
        {"good, extra keys ignored", with([](HistoryAnswer& a) { a.extra = R"(,"cached":true)"; }), std::nullopt},
        {"empty points", with([](HistoryAnswer& a) { a.points.clear(); }), std::nullopt},
        {"2000 points", with([](HistoryAnswer& a) { a.points = dailyPoints(2000); }), std::nullopt},
        {"2001 points", with([](HistoryAnswer& a) { a.points = dailyPoints(2001); }), Kind::cannotParseResponse},
        {"other asset", with([](HistoryAnswer& a) { a.asset = "EUR"; }), Kind::cannotParseResponse},
        {"asset in lower case", with([](HistoryAnswer& a) { a.asset = "usd"; }), Kind::cannotParseResponse},
        {"range 1M for 1m", with([](HistoryAnswer& a) { a.range = "1M"; }), Kind::cannotParseResponse},
        {"unknown unit", with([](HistoryAnswer& a) { a.unit = "EUR"; }), Kind::cannotParseResponse},
        {"unknown interval", with([](HistoryAnswer& a) { a.interval = "hourly"; }), Kind::cannotParseResponse},
        {"value 0", with([](HistoryAnswer& a) { a.points[1] = "1735776000, 0"; }), Kind::cannotParseResponse},
        {"negative value", with([](HistoryAnswer& a) { a.points[1] = "1735776000, -1"; }), Kind::cannotParseResponse},
        {"same date twice", with([](HistoryAnswer& a) { a.points[1] = "1735689600, 101"; }), Kind::cannotParseResponse},
        {"dates going back", with([](HistoryAnswer& a) { a.points[1] = "1735600000, 101"; }), Kind::cannotParseResponse},
        // JSON has no infinity: a number past double's range does not read at all.
        {"value past double's range", with([](HistoryAnswer& a) { a.points[1] = "1735776000, 1e999"; }), Kind::decoding},
        {"NaN written out", with([](HistoryAnswer& a) { a.points[1] = "1735776000, NaN"; }), Kind::decoding},
        {"date no Date can hold", with([](HistoryAnswer& a) { a.points[1] = "1e300, 101"; }), Kind::decoding},
        {"value as text", with([](HistoryAnswer& a) { a.points[1] = R"(1735776000, "101")"; }), Kind::decoding},
        {"point of three", with([](HistoryAnswer& a) { a.points[1] = "1735776000, 101, 1"; }), Kind::decoding},
        {"point of one", with([](HistoryAnswer& a) { a.points[1] = "1735776000"; }), Kind::decoding},
        {"asset as number", R"({"asset":1,"range":"1m","unit":"IRT","interval":"daily","source":"","points":[]})",
         Kind::decoding},
        {"no source", R"({"asset":"USD","range":"1m","unit":"IRT","interval":"daily","points":[]})", Kind::decoding},
        {"points as object", R"({"asset":"USD","range":"1m","unit":"IRT","interval":"daily","source":"","points":{}})",
         Kind::decoding},
        {"array at the top", "[]", Kind::decoding},
        {"empty body", "", Kind::decoding},
    };
    for (const Case& c : cases) {
        answer(TestHttpAnswer::json(c.body));
        const MarketHistoryResult result = fetchDollarMonth();
        if (!c.failure) {
            // googletest evaluates the streamed text only when the expectation fails, so error()
            // is not called on a success.
            EXPECT_TRUE(result) << c.name << ": " << result.error();
        } else {
            // Fatal, because the next line calls error(), which needs a failed result.
            ASSERT_FALSE(result) << c.name;
            EXPECT_EQ(result.error().kind, *c.failure) << c.name << ": " << result.error();
        }
    }
}

TEST_F(MarketHistoryServiceTest, StatusAndTransportFailures)
{
    HistoryAnswer good;
    good.points = dailyPoints(2);
    struct Case {
        const char* name;
        TestHttpAnswer reply;
        Kind kind;
        std::optional<HttpErrorKind> transport;
    };
    // A 201 is refused even though its body would pass, so the status is judged apart from the
    // content. In the two cases over the cap, 1 MiB of trailing spaces leaves the JSON valid, so
    // size is the one thing wrong with them.
    const Case cases[] = {
        {"204", TestHttpAnswer::text("", 204), Kind::badServerResponse, std::nullopt},
        {"201 with a good body", TestHttpAnswer::json(good.json(), 201), Kind::badServerResponse, std::nullopt},
        {"500", TestHttpAnswer::serverError(), Kind::badServerResponse, std::nullopt},
        {"429", TestHttpAnswer::tooManyRequests(), Kind::badServerResponse, std::nullopt},
        {"truncated", TestHttpAnswer::truncated(good.json().substr(0, 40), 400), Kind::transport,
         HttpErrorKind::network},
        // The cap holds even against a well-formed answer, announced or streamed.
        {"over the cap", TestHttpAnswer::json(good.json() + std::string(1024 * 1024, ' ')), Kind::transport,
         HttpErrorKind::tooLarge},
        {"over the cap, chunked", TestHttpAnswer::json(good.json() + std::string(1024 * 1024, ' ')).asChunked(),
         Kind::transport, HttpErrorKind::tooLarge},
    };
    for (const Case& c : cases) {
        answer(c.reply);
        const MarketHistoryResult result = fetchDollarMonth();
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().kind, c.kind) << c.name << ": " << result.error();
        // Failures by status carry no expected transport cause, so it is compared just for the
        // cases that name one.
        if (c.transport) {
            EXPECT_EQ(result.error().cause.kind, *c.transport) << c.name;
        }
    }

    // The reply is held back for 5 s against a limit of 200 ms, a gap wide enough that a slow
    // machine does not change the outcome.
    answer(TestHttpAnswer::json(good.json()).withDelay(5s));
    const MarketHistoryResult late = fetchDollarMonth({.timeout = 200ms});
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().cause.kind, HttpErrorKind::timedOut);

    std::stop_source stop;
    // The stop is requested before the fetch begins, so the result does not hang on timing. The
    // delayed reply is still registered and cannot get in first.
    stop.request_stop();
    const MarketHistoryResult cancelled =
        MarketHistoryService::live().fetch(dollar, MarketHistoryRange::day, std::nullopt, stop.get_token());
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().cause.kind, HttpErrorKind::cancelled);
}

TEST_F(MarketHistoryServiceTest, WithoutAnAddressNothingIsSent)
{
    // Replaces the address set by SetUp(). The server keeps running, so a request sent to it by
    // mistake would show in the count.
    useMaker("");
    const MarketHistoryResult result = fetchDollarMonth();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, Kind::unavailable);
    EXPECT_EQ(server.requestCount(), 0u);
}

} // namespace
} // namespace tirak
