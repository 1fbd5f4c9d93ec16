/*
 * Decides whether a URL may be fetched, by splitting it with libcurl's own URL parser and testing
 * its scheme and host. The checks build on one another: a redirect must first pass the plain URL
 * check, which in turn asks whether an http host is loopback. A refusal comes back as an HttpError
 * and permission as an empty optional. The one piece of state is a process-wide switch for plain
 * http on loopback hosts, off at start.
 */
#include "TirakCore/platform/HttpUrlPolicy.h"

#include "TirakCore/platform/CurlLibrary.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <memory>

namespace tirak {

namespace {

// parse() lowers the scheme alone, so any comparison of hosts has to deal with case itself.
struct UrlParts {
    std::string scheme; // lower case
    std::string host;
    std::string port;
};

struct CurlUrlDeleter {
    void operator()(CURLU* url) const { curl::library()->url_cleanup(url); }
};

std::string part(CURLU* url, CURLUPart which, unsigned flags = 0)
{
    // libcurl allocates the text, so it is copied and then released with libcurl's own free. A
    // part that is absent reads as an empty string.
    char* text = nullptr;
    if (curl::library()->url_get(url, which, &text, flags) != CURLUE_OK || !text)
        return {};
    std::string result(text);
    curl::library()->free(text);
    return result;
}

// The same parser libcurl connects with, so what is checked is what is fetched.
std::optional<UrlParts> parse(std::string_view url, CURLUcode* failure = nullptr)
{
    // The two early returns leave *failure untouched, so a caller should set it beforehand, as
    // checkHttpUrl does.
    if (!curl::library())
        return std::nullopt;
    std::unique_ptr<CURLU, CurlUrlDeleter> handle(curl::library()->url());
    if (!handle)
        return std::nullopt;
    const std::string text(url);
    const CURLUcode code = curl::library()->url_set(handle.get(), CURLUPART_URL, text.c_str(), 0);
    if (failure)
        *failure = code;
    if (code != CURLUE_OK)
        return std::nullopt;
    UrlParts parts{part(handle.get(), CURLUPART_SCHEME), part(handle.get(), CURLUPART_HOST),
                   part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT)};
    for (char& c : parts.scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return parts;
}

// Atomic because requests on any thread read it while another may set it.
std::atomic<bool> plainLoopbackAllowed{false};

} // namespace

void allowLoopbackPlainHttp(bool allowed) { plainLoopbackAllowed = allowed; }

bool loopbackPlainHttpAllowed() { return plainLoopbackAllowed; }

bool isLoopbackHost(std::string_view host)
{
    if (HttpHeaders::sameName(host, "localhost"))
        return true;
    // URLs write IPv6 hosts in brackets, which inet_pton does not accept: "[::1]" is tested as
    // "::1".
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        const std::string address(host.substr(1, host.size() - 2));
        in6_addr parsed{};
        return inet_pton(AF_INET6, address.c_str(), &parsed) == 1
            && std::memcmp(&parsed, &in6addr_loopback, sizeof parsed) == 0;
    }
    const std::string address(host);
    in_addr parsed{};
    return inet_pton(AF_INET, address.c_str(), &parsed) == 1 && (ntohl(parsed.s_addr) >> 24) == 127;
}

bool isLoopbackUrl(std::string_view url)
{
    const auto parts = parse(url);
    return parts && isLoopbackHost(parts->host);
}

std::optional<HttpError> checkHttpUrl(std::string_view url)
{
    CURLUcode failure = CURLUE_OK;
    const auto parts = parse(url, &failure);
    if (!parts) {
        // A scheme libcurl does not know is a matter of policy, so it is notAllowed. Other parse
        // failures, such as a URL without a scheme, are invalidURL.
        if (failure == CURLUE_UNSUPPORTED_SCHEME)
            return HttpError{HttpErrorKind::notAllowed, "scheme not allowed: " + std::string(url)};
        return HttpError{HttpErrorKind::invalidURL, "not a valid URL: " + std::string(url)};
    }
    if (parts->scheme != "https" && parts->scheme != "http")
        return HttpError{HttpErrorKind::notAllowed, "scheme not allowed: " + parts->scheme};
    if (parts->host.empty())
        return HttpError{HttpErrorKind::invalidURL, "URL without host: " + std::string(url)};
    if (parts->scheme == "http" && !isLoopbackHost(parts->host))
        return HttpError{HttpErrorKind::notAllowed, "plain http is allowed for loopback hosts only: " + std::string(url)};
    if (parts->scheme == "http" && !loopbackPlainHttpAllowed())
        return HttpError{HttpErrorKind::notAllowed, "plain http is not allowed: " + std::string(url)};
    return std::nullopt;
}

std::optional<HttpError> checkHttpRedirect(std::string_view from, std::string_view to)
{
    if (auto refused = checkHttpUrl(to))
        return refused;
    const auto source = parse(from);
    const auto target = parse(to);
    // Matters once plain http to loopback is allowed: the target then passes checkHttpUrl, yet a
    // request that began on https must still not drop to http.
    if (source && target && source->scheme == "https" && target->scheme != "https")
        return HttpError{HttpErrorKind::notAllowed, "redirect from https to http refused: " + std::string(to)};
    return std::nullopt;
}

std::optional<std::string> httpOrigin(std::string_view url)
{
    const auto parts = parse(url);
    if (!parts) return std::nullopt;
    std::string host = parts->host;
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return parts->scheme + "://" + host + ":" + parts->port;
}

bool isSameHttpOrigin(std::string_view a, std::string_view b)
{
    const auto first = parse(a);
    const auto second = parse(b);
    // An unparsable URL matches nothing, not even itself, so HttpTransport::perform then drops the
    // credentials.
    return first && second && first->scheme == second->scheme && HttpHeaders::sameName(first->host, second->host)
        && first->port == second->port;
}

} // namespace tirak
