#pragma once

// A loopback HTTP server (cpp-httplib) for tests and benchmarks: fixture answers by
// method and path, per-route delays, truncated and chunked bodies, a record of
// every request with the number in flight per path, and kept-alive connections
// that it counts.

#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/HttpHeaders.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace tirak::testing {

struct TestHttpRequest {
    std::string method;
    std::string target; // path and query exactly as sent
    std::string path;   // the target before "?"
    std::vector<std::pair<std::string, std::string>> query; // decoded, in order
    HttpHeaders headers;
    std::string body;
    Uptime received{};

    // The first value of a query parameter.
    std::optional<std::string> queryValue(std::string_view name) const;
};

struct TestHttpAnswer {
    int status = 200;
    HttpHeaders headers;
    std::string body;
    std::chrono::milliseconds delay{0}; // before the answer is sent
    // Announces this Content-Length, sends the body (shorter) and closes the connection.
    std::optional<std::size_t> announcedLength;
    bool chunked = false; // sent in chunks, without Content-Length

    static TestHttpAnswer json(std::string body, int status = 200);
    static TestHttpAnswer text(std::string body, int status = 200);
    // A 200 "application/json" answer whose body is not JSON.
    static TestHttpAnswer malformedJson();
    static TestHttpAnswer tooManyRequests(std::optional<std::string> retryAfter = std::nullopt);
    static TestHttpAnswer serverError(int status = 500);
    static TestHttpAnswer redirect(std::string location, int status = 302);
    static TestHttpAnswer truncated(std::string body, std::size_t announcedLength);

    TestHttpAnswer withHeader(std::string name, std::string value) const;
    TestHttpAnswer withDelay(std::chrono::milliseconds delay) const;
    TestHttpAnswer asChunked() const;
};

class TestHttpServer {
public:
    using Handler = std::function<TestHttpAnswer(const TestHttpRequest&)>;

    // Listens on 127.0.0.1 at a free port until destroyed.
    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port() const { return port_; }
    std::string baseUrl() const; // "http://127.0.0.1:<port>"
    std::string url(std::string_view pathAndQuery) const;

    // Exact method and path; a later route for the same pair replaces the earlier.
    // Anything unrouted answers 404.
    void on(std::string method, std::string path, TestHttpAnswer answer);
    void on(std::string method, std::string path, Handler handler);

    // Added before every answer, as a network of fixed latency would.
    void setLatency(std::chrono::milliseconds latency);

    std::vector<TestHttpRequest> requests() const;
    std::vector<TestHttpRequest> requests(std::string_view path) const;
    std::size_t requestCount() const;
    std::size_t requestCount(std::string_view path) const;
    // Requests to the path received and not yet answered: now, and the most at once.
    int inFlight(std::string_view path) const;
    int maxInFlight(std::string_view path) const;
    // Forgets the recorded requests and the maxima.
    void clearRecords();

    // The client connections that have sent requests since the server started
    // (never reset): a client that keeps its connections adds none for later requests.
    std::size_t connectionCount() const;

    // Waits until at least `count` requests have been received in all; false on time-out.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    struct Load {
        int current = 0;
        int maximum = 0;
    };

    void answer(const httplib::Request& request, httplib::Response& response);
    void endAcceptedConnections() const;
    // Sleeps, but wakes when the server stops so that its destructor never waits for a delay.
    void pause(std::chrono::milliseconds duration);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    std::map<std::pair<std::string, std::string>, Handler> routes_;
    std::chrono::milliseconds latency_{0};
    std::vector<TestHttpRequest> requests_;
    std::map<std::string, Load, std::less<>> load_;
    std::set<std::pair<std::string, int>> connections_;
};

} // namespace tirak::testing
