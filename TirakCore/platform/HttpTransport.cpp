#include "TirakCore/platform/HttpTransport.h"

#include "BuildInfo.h"
#include "TirakCore/platform/HttpUrlPolicy.h"
#include "TirakCore/platform/NetworkExecutor.h"

#include "TirakCore/platform/CurlLibrary.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace tirak {

namespace {

using std::chrono::milliseconds;

// Called only once perform() has seen the library open.
const curl::Library& api()
{
    return *curl::library();
}
using SteadyClock = std::chrono::steady_clock;

struct EasyDeleter {
    void operator()(CURL* easy) const { api().easy_cleanup(easy); }
};

// One transfer in the process's multi handle: the caller's easy handle, its
// stop flag, and what the driver tells its caller. Guarded by the loop's mutex.
struct Job {
    CURL* easy = nullptr;
    const std::atomic<bool>* stop = nullptr;
    std::condition_variable changed;
    bool done = false;
    bool drive = false; // the caller is to drive the multi handle now
    CURLcode result = CURLE_OK;
};

// The process's one multi handle. All transfers of the process run in it, so
// they share its connection cache: a connection goes back to the cache the
// moment its transfer ends, and any later request to the same origin, from
// any thread, in this pass or the next, reuses it. One caller at a time
// drives the handle (performs and polls for every transfer in it) until its
// own transfer ends, then hands the role to a caller still waiting; the
// others sleep until theirs is done. A lone request therefore runs on its
// caller's thread, and nothing runs between requests.
class TransferLoop {
public:
    static constexpr long maxIdleConnections = 32;

    TransferLoop()
        : multi_(api().multi_init())
    {
        // Without a cap libcurl keeps four per running transfer, which drops most once a pass ends.
        if (multi_) api().multi_setopt(multi_, CURLMOPT_MAXCONNECTS, maxIdleConnections);
    }

    bool valid() const { return multi_ != nullptr; }

    // Runs the configured handle to its end; a set `stop` ends it early
    // (CURLE_ABORTED_BY_CALLBACK) once wake() has been called.
    CURLcode perform(CURL* easy, const std::atomic<bool>& stop)
    {
        Job job;
        job.easy = easy;
        job.stop = &stop;
        api().easy_setopt(easy, CURLOPT_PRIVATE, &job);
        std::unique_lock lock(mutex_);
        incoming_.push_back(&job);
        if (driving_) {
            lock.unlock();
            wake();
            lock.lock();
        } else {
            driving_ = true;
            job.drive = true;
        }
        job.changed.wait(lock, [&] { return job.done || job.drive; });
        if (job.drive) {
            lock.unlock();
            drive(job);
            lock.lock();
            job.drive = false;
            handOver();
        }
        return job.result;
    }

    void wake() { api().multi_wakeup(multi_); }

private:
    // Performs and polls for every transfer until `own` is done.
    void drive(Job& own)
    {
        for (;;) {
            // The multi handle is this thread's alone; the lock guards only
            // the lists, so that no caller waits while libcurl works.
            std::vector<Job*> adding;
            std::vector<Job*> stopped;
            {
                std::lock_guard lock(mutex_);
                adding.swap(incoming_);
                std::erase_if(running_, [&](Job* job) {
                    if (!*job->stop) return false;
                    stopped.push_back(job);
                    return true;
                });
            }
            std::vector<Job*> failed;
            for (Job* job : stopped) api().multi_remove_handle(multi_, job->easy);
            for (Job* job : adding) {
                if (*job->stop || api().multi_add_handle(multi_, job->easy) != CURLM_OK) failed.push_back(job);
            }
            {
                std::lock_guard lock(mutex_);
                for (Job* job : stopped) finishLocked(job, CURLE_ABORTED_BY_CALLBACK);
                for (Job* job : failed) finishLocked(job, *job->stop ? CURLE_ABORTED_BY_CALLBACK : CURLE_FAILED_INIT);
                for (Job* job : adding)
                    if (!job->done) running_.push_back(job);
            }
            int active = 0;
            api().multi_perform(multi_, &active);
            int queued = 0;
            while (CURLMsg* message = api().multi_info_read(multi_, &queued)) {
                if (message->msg != CURLMSG_DONE) continue;
                CURL* easy = message->easy_handle;
                const CURLcode result = message->data.result;
                Job* job = nullptr;
                api().easy_getinfo(easy, CURLINFO_PRIVATE, &job);
                // A handle whose lookup is still running leaves it behind (see
                // CURLOPT_QUICK_EXIT) instead of waiting for it here.
                api().multi_remove_handle(multi_, easy);
                std::lock_guard lock(mutex_);
                std::erase(running_, job);
                if (job) finishLocked(job, result);
            }
            {
                std::lock_guard lock(mutex_);
                if (own.done) return;
            }
            // libcurl shortens the wait to its own next time-out.
            api().multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
    }

    // The driver's own transfer is done: a caller whose transfer is not takes over.
    void handOver()
    {
        Job* next = !running_.empty() ? running_.front() : !incoming_.empty() ? incoming_.front() : nullptr;
        driving_ = next != nullptr;
        if (!next) return;
        next->drive = true;
        next->changed.notify_one();
    }

    static void finishLocked(Job* job, CURLcode result)
    {
        job->result = result;
        job->done = true;
        job->changed.notify_one();
    }

    CURLM* multi_ = nullptr;
    std::mutex mutex_;
    bool driving_ = false;
    std::vector<Job*> incoming_; // handed in, not yet in the multi handle
    std::vector<Job*> running_;  // in the multi handle
};

// Easy handles kept for the next request, so each does not build one anew.
class EasyPool {
public:
    static constexpr std::size_t maxIdle = 16;

    std::unique_ptr<CURL, EasyDeleter> take()
    {
        {
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                auto easy = std::move(idle_.back());
                idle_.pop_back();
                return easy;
            }
        }
        return std::unique_ptr<CURL, EasyDeleter>(api().easy_init());
    }

    void give(std::unique_ptr<CURL, EasyDeleter> easy)
    {
        std::lock_guard lock(mutex_);
        if (idle_.size() < maxIdle) idle_.push_back(std::move(easy));
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<CURL, EasyDeleter>> idle_;
};

// Process-wide libcurl state. The DNS cache and TLS sessions are shared by all
// calls so that the many small requests to one exchange skip lookups and full handshakes.
class CurlGlobal {
public:
    static CurlGlobal& instance()
    {
        // Never destroyed: a request still running on another thread at exit must not find it gone.
        static CurlGlobal* const global = new CurlGlobal;
        return *global;
    }

    CURLSH* share() const { return share_; }

    TransferLoop& loop() { return *loop_; }
    EasyPool& easies() { return easies_; }

private:
    CurlGlobal()
    {
        api().global_init(CURL_GLOBAL_DEFAULT);
        share_ = api().share_init();
        api().share_setopt(share_, CURLSHOPT_LOCKFUNC, &CurlGlobal::lock);
        api().share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &CurlGlobal::unlock);
        api().share_setopt(share_, CURLSHOPT_USERDATA, this);
        api().share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        api().share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        loop_ = std::make_unique<TransferLoop>();
    }

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user)
    {
        static_cast<CurlGlobal*>(user)->mutexes_.at(data).lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user)
    {
        static_cast<CurlGlobal*>(user)->mutexes_.at(data).unlock();
    }

    CURLSH* share_ = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> mutexes_;
    std::unique_ptr<TransferLoop> loop_;
    EasyPool easies_;
};

struct ListDeleter {
    void operator()(curl_slist* list) const { api().slist_free_all(list); }
};

// What one hop of a request receives.
struct Transfer {
    std::size_t maxBodySize = 0;
    bool tooLarge = false;
    bool answered = false; // a status line has arrived
    std::string body;
    HttpHeaders headers;
};

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    // Abort as soon as the cap is passed, whatever the server announced.
    if (length > transfer.maxBodySize - transfer.body.size()) {
        transfer.tooLarge = true;
        return 0;
    }
    transfer.body.append(data, length);
    return length;
}

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    const std::string_view line(data, length);
    // Each status line starts a new answer (an interim 1xx, then the final one); keep only the last.
    if (line.starts_with("HTTP/")) {
        transfer.answered = true;
        transfer.headers.clear();
        return length;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return length;
    transfer.headers.add(std::string(trimmed(line.substr(0, colon))), std::string(trimmed(line.substr(colon + 1))));
    return length;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

bool isHeaderText(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::optional<HttpError> checkHeaders(const HttpHeaders& headers)
{
    for (const auto& field : headers) {
        const bool badName = field.name.empty() || field.name.find_first_of(": \t") != std::string::npos;
        if (badName || !isHeaderText(field.name) || !isHeaderText(field.value))
            return HttpError{HttpErrorKind::notAllowed, "malformed request header \"" + field.name + "\""};
    }
    return std::nullopt;
}

bool isRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

HttpError timedOut(milliseconds timeout)
{
    return {HttpErrorKind::timedOut, "no complete answer within " + std::to_string(timeout.count()) + " ms"};
}

HttpError cancelled()
{
    return {HttpErrorKind::cancelled, "request cancelled"};
}

HttpError failure(CURLcode code, const Transfer& transfer, const char* detail, const HttpRequest& request)
{
    const std::string message = (detail && *detail) ? std::string(detail) : std::string(api().easy_strerror(code));
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return {HttpErrorKind::tooLarge, "answer larger than " + std::to_string(request.maxBodySize) + " bytes"};
    // libcurl says "out of memory" when a header line passes its buffer's cap.
    if (code == CURLE_OUT_OF_MEMORY && transfer.answered)
        return {HttpErrorKind::tooLarge, "answer too large: a header line passes libcurl's limit"};
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return timedOut(request.timeout);
    case CURLE_ABORTED_BY_CALLBACK: return cancelled();
    case CURLE_URL_MALFORMAT: return {HttpErrorKind::invalidURL, message};
    case CURLE_UNSUPPORTED_PROTOCOL: return {HttpErrorKind::notAllowed, message};
    case CURLE_PARTIAL_FILE: return {HttpErrorKind::network, "answer cut short: " + message};
    default: return {HttpErrorKind::network, message};
    }
}

} // namespace

std::string HttpTransport::defaultUserAgent()
{
    return std::string("Tirak/") + build::version;
}

HttpTransport::HttpTransport()
    : HttpTransport(Options{})
{
}

HttpTransport::HttpTransport(Options options)
    : options_(std::move(options))
{
}

HttpResult HttpTransport::perform(const HttpRequest& request)
{
    // libcurl opens with the first request, not with the first client object.
    if (!curl::library())
        return HttpError{HttpErrorKind::network, "libcurl is not available"};
    CurlGlobal& global = CurlGlobal::instance();
    if (request.cancellation.stop_requested())
        return cancelled();
    if (auto refused = checkHttpUrl(request.url))
        return *refused;
    if (auto refused = checkHeaders(request.headers))
        return *refused;
    if (request.timeout <= milliseconds::zero())
        return timedOut(request.timeout);
    const auto deadline = SteadyClock::now() + request.timeout;

    TransferLoop& loop = global.loop();
    struct Lease {
        EasyPool& pool;
        std::unique_ptr<CURL, EasyDeleter> easy;
        ~Lease()
        {
            if (easy) pool.give(std::move(easy));
        }
    } lease{global.easies(), global.easies().take()};
    if (!loop.valid() || !lease.easy)
        return HttpError{HttpErrorKind::network, "libcurl could not start a transfer"};

    std::atomic<bool> stop{false};
    const auto stopNow = [&] {
        stop = true;
        loop.wake();
    };
    // Declared after the lease so they are gone before the handle goes back to the pool.
    const std::stop_callback onStop(request.cancellation, stopNow);
    // Quitting ends every transfer, whoever started it.
    const std::stop_callback onShutdown(networkShutdown(), stopNow);
    if (stop)
        return cancelled();

    std::string url = request.url;
    HttpMethod method = request.method;
    HttpHeaders headers = request.headers;
    for (int redirects = 0;; ++redirects) {
        const auto left = std::chrono::ceil<milliseconds>(deadline - SteadyClock::now());
        if (left <= milliseconds::zero())
            return timedOut(request.timeout);

        std::unique_ptr<curl_slist, ListDeleter> headerList;
        auto append = [&](const std::string& line) {
            curl_slist* grown = api().slist_append(headerList.get(), line.c_str());
            if (grown) {
                (void)headerList.release();
                headerList.reset(grown);
            }
        };
        for (const auto& field : headers)
            append(field.value.empty() ? field.name + ";" : field.name + ": " + field.value);
        // A POST must not wait for "100 Continue" from servers that never send it.
        if (!headers.contains("Expect"))
            append("Expect:");

        Transfer transfer;
        transfer.maxBodySize = request.maxBodySize;
        std::array<char, CURL_ERROR_SIZE> errorText{};

        CURL* handle = lease.easy.get();
        api().easy_reset(handle);
        api().easy_setopt(handle, CURLOPT_URL, url.c_str());
        api().easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        // A handle removed while its name lookup runs leaves the lookup's
        // thread to end alone; otherwise removal waits for it (seconds on a
        // bad network) and every transfer of the loop with it.
        api().easy_setopt(handle, CURLOPT_QUICK_EXIT, 1L);
        api().easy_setopt(handle, CURLOPT_SHARE, global.share());
        api().easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects are followed here, one checked hop at a time.
        api().easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
        api().easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
        api().easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(left.count()));
        if (request.idleTimeout > milliseconds::zero()) {
            const auto idle = std::min(left, request.idleTimeout);
            api().easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(idle.count()));
            // libcurl counts a stall in whole seconds: under one byte a second for that long.
            const auto idleSeconds = std::max<long>(1, static_cast<long>(std::chrono::ceil<std::chrono::seconds>(idle).count()));
            api().easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
            api().easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, idleSeconds);
        }
        if (request.maxBodySize > 0) {
            const auto cap = std::min<std::uintmax_t>(request.maxBodySize, std::numeric_limits<curl_off_t>::max());
            api().easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(cap));
        }
        api().easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
        api().easy_setopt(handle, CURLOPT_WRITEFUNCTION, &onBody);
        api().easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
        api().easy_setopt(handle, CURLOPT_HEADERFUNCTION, &onHeader);
        api().easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
        api().easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        api().easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &onProgress);
        api().easy_setopt(handle, CURLOPT_XFERINFODATA, &stop);
        api().easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText.data());
        api().easy_setopt(handle, CURLOPT_HTTPHEADER, headerList.get());
        if (!options_.userAgent.empty())
            api().easy_setopt(handle, CURLOPT_USERAGENT, options_.userAgent.c_str());
        // A proxy from the environment must not swallow requests to this machine.
        if (isLoopbackUrl(url))
            api().easy_setopt(handle, CURLOPT_PROXY, "");
        if (method == HttpMethod::post) {
            api().easy_setopt(handle, CURLOPT_POST, 1L);
            api().easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            api().easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
        } else {
            api().easy_setopt(handle, CURLOPT_HTTPGET, 1L);
        }

        const CURLcode code = loop.perform(handle, stop);
        if (stop)
            return cancelled();
        if (code != CURLE_OK)
            return failure(code, transfer, errorText.data(), request);

        long status = 0;
        api().easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        const char* effective = nullptr;
        api().easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective);
        const char* location = nullptr;
        api().easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location);

        if (request.followRedirects && isRedirect(status) && location && *location) {
            if (redirects >= options_.maxRedirects)
                return HttpError{HttpErrorKind::network, "too many redirects from " + request.url};
            const std::string next(location);
            if (auto refused = checkHttpRedirect(url, next))
                return *refused;
            if (!isSameHttpOrigin(url, next)) {
                headers.remove("Authorization");
                headers.remove("Cookie");
            }
            // As browsers do: 303, and 301/302 after a POST, continue as GET without the body.
            if (status == 303 || (method == HttpMethod::post && (status == 301 || status == 302))) {
                method = HttpMethod::get;
                headers.remove("Content-Type");
            }
            url = next;
            continue;
        }
        return HttpResponse{static_cast<int>(status), std::move(transfer.headers), std::move(transfer.body),
                            effective ? std::string(effective) : url};
    }
}

std::shared_ptr<HttpClient> HttpClient::shared()
{
    static const std::shared_ptr<HttpClient> client = std::make_shared<HttpTransport>();
    return client;
}

} // namespace tirak
