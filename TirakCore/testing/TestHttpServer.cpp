#include "TirakCore/testing/TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace tirak::testing {

namespace {

constexpr std::size_t maxHeaderBytes = 64 * 1024;
constexpr std::size_t chunkSize = 16 * 1024;

std::string_view reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

bool sendAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Appends what the socket has to `buffer`; false at the end of the stream or on error.
bool receiveMore(int fd, std::string& buffer)
{
    char chunk[16 * 1024];
    for (;;) {
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        buffer.append(chunk, static_cast<std::size_t>(got));
        return true;
    }
}

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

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

// Reads one request; nothing when the client closed or sent something unreadable.
std::optional<TestHttpRequest> readRequest(int fd)
{
    std::string buffer;
    std::size_t headerEnd = std::string::npos;
    while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
        if (buffer.size() > maxHeaderBytes || !receiveMore(fd, buffer))
            return std::nullopt;
    }
    TestHttpRequest request;
    request.received = std::chrono::steady_clock::now();

    const std::string_view head(buffer.data(), headerEnd);
    const auto lineEnd = head.find("\r\n");
    const std::string_view requestLine = head.substr(0, lineEnd);
    const auto firstSpace = requestLine.find(' ');
    const auto secondSpace = requestLine.find(' ', firstSpace + 1);
    if (firstSpace == std::string_view::npos || secondSpace == std::string_view::npos)
        return std::nullopt;
    request.method = std::string(requestLine.substr(0, firstSpace));
    request.target = std::string(requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1));
    const auto question = request.target.find('?');
    request.path = request.target.substr(0, question);
    if (question != std::string::npos)
        request.query = parseQuery(std::string_view(request.target).substr(question + 1));

    std::string_view rest = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);
    while (!rest.empty()) {
        const auto end = rest.find("\r\n");
        const std::string_view line = rest.substr(0, end);
        const auto colon = line.find(':');
        if (colon != std::string_view::npos)
            request.headers.add(std::string(trimmed(line.substr(0, colon))), std::string(trimmed(line.substr(colon + 1))));
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 2);
    }

    std::size_t length = 0;
    if (const auto announced = request.headers.value("Content-Length")) {
        const auto [end, error] = std::from_chars(announced->data(), announced->data() + announced->size(), length);
        if (error != std::errc() || end != announced->data() + announced->size())
            return std::nullopt;
    }
    if (length > 0 && HttpHeaders::sameName(request.headers.value("Expect").value_or(""), "100-continue"))
        sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
    request.body = buffer.substr(headerEnd + 4);
    while (request.body.size() < length) {
        if (!receiveMore(fd, request.body))
            return std::nullopt;
    }
    request.body.resize(length);
    return request;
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

TestHttpServer::TestHttpServer()
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
    if (listenFd_ < 0 || wakeFd_ < 0)
        throw std::runtime_error("test server: no socket");
    const int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listenFd_, 256) != 0)
        throw std::runtime_error(std::string("test server: cannot listen: ") + std::strerror(errno));
    socklen_t length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Listening already: connections made before the thread runs wait in the backlog.
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

TestHttpServer::~TestHttpServer()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
    acceptThread_.join();
    {
        // Unblocks workers still reading a request or sending a long body.
        std::lock_guard lock(mutex_);
        for (const int fd : openConnections_)
            ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& worker : workers_)
        worker.thread.join();
    ::close(listenFd_);
    ::close(wakeFd_);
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

void TestHttpServer::acceptLoop()
{
    for (;;) {
        pollfd watched[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (watched[1].revents != 0)
            return;
        if ((watched[0].revents & POLLIN) == 0)
            continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Head and body go out in separate writes; Nagle would hold the body back.
        const int noDelay = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                ::close(fd);
                return;
            }
            openConnections_.insert(fd);
        }
        // Finished workers are joined here so a long benchmark does not pile up threads.
        for (auto it = workers_.begin(); it != workers_.end();) {
            if (it->done->load()) {
                it->thread.join();
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
        auto done = std::make_shared<std::atomic<bool>>(false);
        workers_.push_back({std::thread([this, fd, done] {
                                serve(fd);
                                done->store(true);
                            }),
                            done});
    }
}

void TestHttpServer::serve(int fd)
{
    // One request per connection, answered with "Connection: close".
    if (const auto request = readRequest(fd))
        answer(fd, *request);
    closeConnection(fd);
}

void TestHttpServer::answer(int fd, const TestHttpRequest& request)
{
    Handler handler;
    std::chrono::milliseconds latency{0};
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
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

    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + std::string(reasonPhrase(reply.status)) + "\r\n";
    for (const auto& field : reply.headers)
        head += field.name + ": " + field.value + "\r\n";
    const bool bodyless = hasNoBody(reply.status);
    if (reply.chunked && !bodyless)
        head += "Transfer-Encoding: chunked\r\n";
    else if (!bodyless && !reply.headers.contains("Content-Length"))
        head += "Content-Length: " + std::to_string(reply.announcedLength.value_or(reply.body.size())) + "\r\n";
    head += "Connection: close\r\n\r\n";

    bool sent = sendAll(fd, head);
    if (sent && !bodyless && request.method != "HEAD") {
        if (reply.chunked) {
            std::string_view rest = reply.body;
            while (sent && !rest.empty()) {
                const std::string_view piece = rest.substr(0, chunkSize);
                char size[32];
                std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
                sent = sendAll(fd, size) && sendAll(fd, piece) && sendAll(fd, "\r\n");
                rest.remove_prefix(piece.size());
            }
            if (sent)
                sendAll(fd, "0\r\n\r\n");
        } else {
            sendAll(fd, reply.body);
        }
    }
}

void TestHttpServer::pause(std::chrono::milliseconds duration)
{
    if (duration <= std::chrono::milliseconds::zero())
        return;
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, duration, [this] { return stopping_; });
}

void TestHttpServer::closeConnection(int fd)
{
    std::lock_guard lock(mutex_);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
    openConnections_.erase(fd);
}

} // namespace tirak::testing
