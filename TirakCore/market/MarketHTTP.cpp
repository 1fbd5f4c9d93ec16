/*
 * Fetches feed documents over HTTP, remembers good answers for a short time and leaves a host
 * alone after a 429. A call to get() first consults the answer cache and then the host's cooldown,
 * both under the mutex, and sends the request only after releasing it. The outcome then either
 * extends the cooldown, becomes an error, or yields a body with an estimated time of origin.
 * Cached answers are keyed by the whole URL and cooldowns by host, so one 429 holds back other
 * URLs of that host as well.
 */
#include "TirakCore/market/MarketHTTP.h"

#include "TirakCore/market/OrderBook.h"

#include <unicode/locid.h>
#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <ostream>

namespace tirak {

namespace {

using namespace std::chrono;

// An "Age" beyond this is nonsense; capping it keeps the date arithmetic in range.
constexpr double longestAge = 1e9;

// A header value read as a number of seconds: plain decimal text, or a number with an exponent.
std::optional<double> secondsValue(std::string_view text)
{
    const auto value = detail::decimalText(text);
    if (!value)
        return std::nullopt;
    const double seconds = value->toDouble();
    // NaN has to be refused here, because std::max and std::min in the 429 branch would pass it
    // through.
    if (std::isnan(seconds))
        return std::nullopt;
    return seconds;
}

// Callers cap the value first, since converting a double beyond the range of the integer
// microsecond count is undefined behaviour.
microseconds secondsDuration(double seconds)
{
    return duration_cast<microseconds>(duration<double>(seconds));
}

FeedError failure(FeedError::Kind kind)
{
    return FeedError{kind, {}};
}

} // namespace

std::ostream& operator<<(std::ostream& out, const FeedError& error)
{
    switch (error.kind) {
    case FeedError::Kind::throttled: return out << "throttled";
    case FeedError::Kind::badResponse: return out << "bad response";
    case FeedError::Kind::transport: return out << error.cause;
    }
    return out;
}

MarketHTTP::MarketHTTP(std::shared_ptr<HttpClient> client, std::shared_ptr<Clock> clock)
    : MarketHTTP(std::move(client), std::move(clock), Options{})
{
}

MarketHTTP::MarketHTTP(std::shared_ptr<HttpClient> client, std::shared_ptr<Clock> clock, Options options)
    : client_(std::move(client))
    , clock_(std::move(clock))
    , options_(options)
{
}

FeedResult MarketHTTP::get(const std::string& url, milliseconds timeout, milliseconds statusCacheLifetime,
                           std::stop_token cancellation)
{
    const std::string hostName = host(url);
    {
        const Date now = clock_->now();
        std::lock_guard lock(mutex_);
        // A remembered answer is served even while its host cools down.
        if (statusCacheLifetime > milliseconds::zero()) {
            if (const auto it = statusCache_.find(url); it != statusCache_.end()) {
                const auto age = now - it->second.received;
                // A negative age means the clock was set back since the answer arrived; such an
                // entry is not used.
                if (age >= microseconds::zero() && age < statusCacheLifetime)
                    return it->second.response;
            }
        }
        if (const auto it = retryAfter_.find(hostName); it != retryAfter_.end() && it->second > now)
            return failure(FeedError::Kind::throttled);
    }

    HttpRequest request;
    request.url = url;
    request.timeout = timeout;
    request.maxBodySize = options_.maxBodySize;
    request.cancellation = std::move(cancellation);
    request.headers.add("Accept", "application/json");
    HttpResult result = client_->perform(request);
    if (!result.ok())
        return FeedError{FeedError::Kind::transport, result.error()};

    const HttpResponse& response = result.value();
    if (response.status < 100 || response.status > 599)
        return failure(FeedError::Kind::badResponse);
    // The clock is read again because the request took time: cooldowns and cache lifetimes count
    // from the answer's arrival.
    const Date now = clock_->now();

    if (response.status == 429) {
        Date until = now + defaultCooldown;
        if (const auto retry = response.headers.value("Retry-After")) {
            if (const auto seconds = secondsValue(*retry)) {
                // "0" becomes 1 second, "90" stays 90 and "86400" is cut to 3,600. A header that
                // is neither number nor date leaves the default of 120 seconds.
                const double capped = std::min(std::max(*seconds, 1.0), double(maximumCooldown.count()));
                until = now + secondsDuration(capped);
            } else if (const auto date = httpDate(*retry)) {
                // A date in the past passes through here, but the maximum taken below lifts it to
                // at least now.
                until = std::min(*date, now + maximumCooldown);
            }
        }
        std::lock_guard lock(mutex_);
        auto [it, inserted] = retryAfter_.try_emplace(hostName, now);
        // A 429 never shortens a cooldown already running.
        it->second = std::max(it->second, until);
        return failure(FeedError::Kind::throttled);
    }
    if (!response.isSuccess())
        return failure(FeedError::Kind::badResponse);

    double age = 0;
    if (const auto text = response.headers.value("Age")) {
        if (const auto seconds = secondsValue(*text); seconds && *seconds >= 0)
            age = std::min(*seconds, longestAge);
    }
    Date served = now;
    if (const auto text = response.headers.value("Date")) {
        if (const auto date = httpDate(*text))
            served = *date;
    }
    // The earlier estimate wins, so an answer is never dated after its arrival, even when the
    // server's clock runs ahead. With arrival at 12:00:40, an Age of 30 and a Date of 12:00:05,
    // the result is 12:00:05. The body is moved out here, so the response must not be read for it
    // afterwards.
    FeedResponse answer{std::move(result).value().body, std::min(served, now - secondsDuration(age))};
    if (statusCacheLifetime > milliseconds::zero()) {
        std::lock_guard lock(mutex_);
        // Only successful answers get this far; errors have already returned and leave an older
        // entry in place.
        statusCache_.insert_or_assign(url, Remembered{now, answer});
    }
    return answer;
}

std::optional<Date> MarketHTTP::httpDate(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString("EEE, dd MMM yyyy HH:mm:ss zzz"), icu::Locale("en_US_POSIX"),
                                 status);
    if (U_FAILURE(status))
        return std::nullopt;
    format.setTimeZone(*icu::TimeZone::getGMT());
    // Strict parsing refuses impossible fields, such as day 32, instead of rolling them over into
    // the next month.
    format.setLenient(false);
    const auto input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::ParsePosition position(0);
    const UDate milliseconds = format.parse(input, position);
    // The parser may stop early and still succeed, so text left over after the date has to be
    // checked for separately.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length())
        return std::nullopt;
    return dateFromSecondsSince1970(milliseconds / 1000.0);
}

std::string MarketHTTP::host(std::string_view url)
{
    const auto scheme = url.find("://");
    if (scheme == std::string_view::npos)
        return {};
    std::string_view authority = url.substr(scheme + 3);
    // The path is cut off before the search for "@", which may also occur there. After the scheme,
    // "user@host:80/path" shrinks to "user@host:80", then "host:80", then "host".
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    // A bracketed IPv6 host contains colons itself, so it is taken whole before the port is split
    // off at the first colon.
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        return std::string(close == std::string_view::npos ? authority.substr(1) : authority.substr(1, close - 1));
    }
    return std::string(authority.substr(0, authority.find(':')));
}

} // namespace tirak
