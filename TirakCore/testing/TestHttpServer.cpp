#include "TirakCore/testing/TestHttpServer.h"

#include "TirakCore/platform/HttpUrlPolicy.h"

#include <httplib.h>
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include <stdexcept>

namespace tirak::testing {

namespace {

constexpr std::size_t chunkSize = 16 * 1024;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Query encoding: "%XX" escapes, and "+" for a space.
std::string decodeQueryText(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            decoded += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            decoded += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += c;
        }
    }
    return decoded;
}

std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view query)
{
    std::vector<std::pair<std::string, std::string>> items;
    while (!query.empty()) {
        const auto end = query.find('&');
        const std::string_view item = query.substr(0, end);
        if (!item.empty()) {
            const auto equals = item.find('=');
            if (equals == std::string_view::npos)
                items.emplace_back(decodeQueryText(item), std::string());
            else
                items.emplace_back(decodeQueryText(item.substr(0, equals)), decodeQueryText(item.substr(equals + 1)));
        }
        if (end == std::string_view::npos)
            break;
        query.remove_prefix(end + 1);
    }
    return items;
}

bool hasNoBody(int status)
{
    return (status >= 100 && status < 200) || status == 204 || status == 304;
}

} // namespace

std::optional<std::string> TestHttpRequest::queryValue(std::string_view name) const
{
    for (const auto& [key, value] : query) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

TestHttpAnswer TestHttpAnswer::json(std::string body, int status)
{
    TestHttpAnswer answer;
    answer.status = status;
    answer.headers.add("Content-Type", "application/json");
    answer.body = std::move(body);
    return answer;
}

TestHttpAnswer TestHttpAnswer::text(std::string body, int status)
{
    TestHttpAnswer answer;
    answer.status = status;
    answer.headers.add("Content-Type", "text/plain; charset=utf-8");
    answer.body = std::move(body);
    return answer;
}

TestHttpAnswer TestHttpAnswer::malformedJson()
{
    return json(R"({"status": "ok", "result": [1, 2,)");
}

TestHttpAnswer TestHttpAnswer::tooManyRequests(std::optional<std::string> retryAfter)
{
    TestHttpAnswer answer = json(R"({"error": "too many requests"})", 429);
    if (retryAfter)
        answer.headers.add("Retry-After", std::move(*retryAfter));
    return answer;
}

TestHttpAnswer TestHttpAnswer::serverError(int status)
{
    return text("server error", status);
}

TestHttpAnswer TestHttpAnswer::redirect(std::string location, int status)
{
    TestHttpAnswer answer;
    answer.status = status;
    answer.headers.add("Location", std::move(location));
    return answer;
}

TestHttpAnswer TestHttpAnswer::truncated(std::string body, std::size_t announcedLength)
{
    TestHttpAnswer answer = json(std::move(body));
    answer.announcedLength = announcedLength;
    return answer;
}

TestHttpAnswer TestHttpAnswer::withHeader(std::string name, std::string value) const
{
    TestHttpAnswer answer = *this;
    answer.headers.add(std::move(name), std::move(value));
    return answer;
}

TestHttpAnswer TestHttpAnswer::withDelay(std::chrono::milliseconds delay) const
{
    TestHttpAnswer answer = *this;
    answer.delay = delay;
    return answer;
}

TestHttpAnswer TestHttpAnswer::asChunked() const
{
    TestHttpAnswer answer = *this;
    answer.chunked = true;
    return answer;
}

TestHttpServer::TestHttpServer() : server_(std::make_unique<httplib::Server>())
{
    // Whoever starts a loopback test server (benchmarks have their own main) fetches from it.
    allowLoopbackPlainHttp(true);
    // Enough workers that a client's own bound on parallel requests is what the tests see.
    server_->new_task_queue = [] { return new httplib::ThreadPool(64); };
    // Connections are kept alive, as real servers keep them; each is counted.
    server_->set_keep_alive_max_count(100000);
    server_->set_tcp_nodelay(true);
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        answer(request, response);
    };
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    server_->Put(".*", handler);
    server_->Delete(".*", handler);
    server_->Patch(".*", handler);
    socket_t listening = -1;
    server_->set_socket_options([&listening](socket_t sock) {
        httplib::default_socket_options(sock);
        listening = sock;
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    server_->set_socket_options(httplib::default_socket_options);
    if (port_ <= 0) throw std::runtime_error("test server: cannot listen on 127.0.0.1");
    // httplib listens with a backlog of 5: a burst of parallel requests would
    // lose connections and wait for the client's SYN retry a second later.
    if (listening >= 0) ::listen(listening, SOMAXCONN);
    // Listening already: connections made before the thread runs wait in the backlog.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() is ignored until the loop runs, so the destructor must not come before it.
    while (!server_->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestHttpServer::~TestHttpServer()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    server_->stop();
    endAcceptedConnections();
    thread_.join();
}

void TestHttpServer::endAcceptedConnections() const
{
    // A worker holding an idle kept-alive connection would wait out its
    // keep-alive time-out before the server could stop; ending the sockets
    // that were accepted on our port frees it at once.
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        if (fd <= 2 || fd == ::dirfd(dir)) continue;
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t localSize = sizeof local;
        socklen_t peerSize = sizeof peer;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 || local.sin_family != AF_INET)
            continue;
        if (ntohs(local.sin_port) != port_ || ntohl(local.sin_addr.s_addr) != INADDR_LOOPBACK) continue;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) continue; // the listener
        ::shutdown(fd, SHUT_RDWR);
    }
    ::closedir(dir);
}

std::size_t TestHttpServer::connectionCount() const
{
    std::lock_guard lock(mutex_);
    return connections_.size();
}

std::string TestHttpServer::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::string TestHttpServer::url(std::string_view pathAndQuery) const
{
    return baseUrl() + std::string(pathAndQuery);
}

void TestHttpServer::on(std::string method, std::string path, TestHttpAnswer answer)
{
    on(std::move(method), std::move(path), [answer = std::move(answer)](const TestHttpRequest&) { return answer; });
}

void TestHttpServer::on(std::string method, std::string path, Handler handler)
{
    std::lock_guard lock(mutex_);
    routes_[{std::move(method), std::move(path)}] = std::move(handler);
}

void TestHttpServer::setLatency(std::chrono::milliseconds latency)
{
    std::lock_guard lock(mutex_);
    latency_ = latency;
}

std::vector<TestHttpRequest> TestHttpServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<TestHttpRequest> TestHttpServer::requests(std::string_view path) const
{
    std::lock_guard lock(mutex_);
    std::vector<TestHttpRequest> found;
    for (const auto& request : requests_) {
        if (request.path == path)
            found.push_back(request);
    }
    return found;
}

std::size_t TestHttpServer::requestCount() const
{
    std::lock_guard lock(mutex_);
    return requests_.size();
}

std::size_t TestHttpServer::requestCount(std::string_view path) const
{
    return requests(path).size();
}

int TestHttpServer::inFlight(std::string_view path) const
{
    std::lock_guard lock(mutex_);
    const auto it = load_.find(path);
    return it == load_.end() ? 0 : it->second.current;
}

int TestHttpServer::maxInFlight(std::string_view path) const
{
    std::lock_guard lock(mutex_);
    const auto it = load_.find(path);
    return it == load_.end() ? 0 : it->second.maximum;
}

void TestHttpServer::clearRecords()
{
    std::lock_guard lock(mutex_);
    requests_.clear();
    for (auto& [path, load] : load_)
        load.maximum = load.current;
}

bool TestHttpServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

void TestHttpServer::answer(const httplib::Request& raw, httplib::Response& response)
{
    TestHttpRequest request;
    request.received = std::chrono::steady_clock::now();
    request.method = raw.method;
    request.target = raw.target;
    const auto question = request.target.find('?');
    request.path = request.target.substr(0, question);
    if (question != std::string::npos)
        request.query = parseQuery(std::string_view(request.target).substr(question + 1));
    for (const auto& [name, value] : raw.headers)
        request.headers.add(name, value);
    request.body = raw.body;
    // Answers go out as they are. httplib would compress them with brotli at
    // its slowest setting, which costs the server more CPU per answer than a
    // network of fixed latency adds (0.4 ms for a small JSON answer, 5 ms for
    // 64 KiB) and would count in every latency benchmark. The request is the
    // server's own, not const, and is read for the encoding only after this.
    const_cast<httplib::Request&>(raw).headers.erase("Accept-Encoding");

    Handler handler;
    std::chrono::milliseconds latency{0};
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        // A connection is its client's address and port: every request on it carries the same pair.
        connections_.emplace(raw.remote_addr, raw.remote_port);
        auto& load = load_[request.path];
        ++load.current;
        load.maximum = std::max(load.maximum, load.current);
        if (const auto it = routes_.find({request.method, request.path}); it != routes_.end())
            handler = it->second;
        latency = latency_;
    }
    changed_.notify_all();
    TestHttpAnswer reply = TestHttpAnswer::text("not found", 404);
    if (handler) {
        try {
            reply = handler(request);
        } catch (const std::exception& error) {
            reply = TestHttpAnswer::text(std::string("handler failed: ") + error.what(), 500);
        }
    }
    pause(latency + reply.delay);
    {
        // Counted out before the first byte goes back, so a client that bounds its
        // parallelism can never be seen above its bound.
        std::lock_guard lock(mutex_);
        --load_[request.path].current;
    }
    changed_.notify_all();

    response.status = reply.status;
    std::string contentType = "application/octet-stream";
    for (const auto& field : reply.headers) {
        if (HttpHeaders::sameName(field.name, "Content-Type"))
            contentType = field.value;
        else if (!HttpHeaders::sameName(field.name, "Content-Length"))
            response.headers.emplace(field.name, field.value);
    }
    if (hasNoBody(reply.status))
        return;
    if (reply.chunked) {
        auto body = std::make_shared<std::string>(reply.body);
        response.set_chunked_content_provider(contentType, [body](std::size_t offset, httplib::DataSink& sink) {
            if (offset < body->size())
                sink.write(body->data() + offset, std::min(chunkSize, body->size() - offset));
            else
                sink.done();
            return true;
        });
    } else if (reply.announcedLength && *reply.announcedLength > reply.body.size()) {
        // Promises more than it sends; refusing the rest makes the server drop the connection.
        auto body = std::make_shared<std::string>(reply.body);
        response.set_content_provider(*reply.announcedLength, contentType,
                                      [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                          if (offset >= body->size())
                                              return false;
                                          sink.write(body->data() + offset, body->size() - offset);
                                          return true;
                                      });
    } else {
        response.set_content(reply.body, contentType);
    }
}

void TestHttpServer::pause(std::chrono::milliseconds duration)
{
    if (duration <= std::chrono::milliseconds::zero())
        return;
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, duration, [this] { return stopping_; });
}

} // namespace tirak::testing
