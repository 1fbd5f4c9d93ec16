/*
 * Talks to the campaign server over HTTP: address() puts a path under the checked origin,
 * request() sets the limits, and checked() turns the outcome into an answer or a BannerError.
 * serve() hands out an offer only after acceptable() has passed it; impression(), opened() and
 * click() then send that offer's token back through the retry loop in event(). follow() chains
 * click, the caller's callback and opened. What changes over a service's life is the identifier in
 * Shared and two values in the preferences.
 */
#include "TirakCore/campaigns/BannerService.h"

#include "BuildInfo.h"
#include "TirakCore/campaigns/BannerUrl.h"
#include "TirakCore/platform/Configuration.h"
#include "TirakCore/platform/HttpUrlPolicy.h"
#include "TirakCore/platform/Json.h"
#include "TirakCore/platform/Preferences.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace tirak {

namespace {

using std::chrono::duration_cast;
using std::chrono::microseconds;

std::string lowerCased(std::string text)
{
    // The cast is needed because std::tolower is undefined for negative values, which bytes above
    // 127 become where char is signed.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Encodes everything except letters, digits and - . _ ~, so a value cannot end its own parameter:
// a b&c becomes a%20b%26c.
std::string queryValue(std::string_view text)
{
    const QByteArray encoded = QUrl::toPercentEncoding(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    return encoded.toStdString();
}

// Fills in the default so that a written and an omitted port compare equal: on an https origin, no
// port and port 443 both give 443.
int effectivePort(const BannerUrl& url, bool originIsHttps)
{
    return url.port.value_or(originIsHttps ? 443 : 80);
}

} // namespace

// Kept behind a shared_ptr because a once_flag can be neither copied nor moved. Copies of a
// service point to the same Shared and so agree on one identifier.
struct BannerService::Shared {
    std::once_flag identifierOnce;
    std::string identifier;
};

BannerService::Environment BannerService::liveEnvironment()
{
    Environment environment;
    environment.client = HttpClient::shared();
    environment.preferences = Preferences::standard();
    environment.clock = Clock::system();
    environment.sleeper = Sleeper::system();
    environment.version = build::version;
    environment.build = build::buildNumber;
    return environment;
}

// A null client, clock or sleeper is replaced because later code dereferences them unchecked.
// Preferences may stay null, so each use tests them first. An unusable origin does not throw; it
// leaves origin_ empty.
BannerService::BannerService(std::optional<std::string> configuredOrigin, Environment environment)
    : origin_(configuredOrigin ? usableOrigin(*configuredOrigin) : std::nullopt)
    , environment_(std::move(environment))
    , shared_(std::make_shared<Shared>())
{
    if (!environment_.client) environment_.client = HttpClient::shared();
    if (!environment_.clock) environment_.clock = Clock::system();
    if (!environment_.sleeper) environment_.sleeper = Sleeper::system();
}

const BannerService& BannerService::live()
{
    static const BannerService service(Configuration::current().service("maker"), liveEnvironment());
    return service;
}

std::optional<std::string> BannerService::usableOrigin(std::string_view configured)
{
    const auto url = BannerUrl::parse(configured);
    if (!url || url->host.empty() || url->hasUser || url->hasPassword || url->hasQuery || url->hasFragment)
        return std::nullopt;
    if (url->path != "/" && !url->path.empty()) return std::nullopt;
    // parse() returns the scheme in lower case, so these exact comparisons also cover HTTPS.
    const bool https = url->scheme == "https";
    if (!https && !(url->scheme == "http" && isLoopbackHost(url->host))) return std::nullopt;
    std::string origin = url->scheme + "://" + lowerCased(url->host);
    if (url->port) origin += ":" + std::to_string(*url->port);
    return origin;
}

std::optional<std::string> BannerService::address(std::string_view path) const
{
    if (!origin_) return std::nullopt;
    return joinURL(*origin_, path);
}

std::string BannerService::installationID() const
{
    // Concurrent first callers wait here for a single lookup; otherwise two threads could each
    // create and store a different identifier.
    std::call_once(shared_->identifierOnce, [&] {
        const auto& preferences = environment_.preferences;
        if (preferences) {
            const auto stored = preferences->string(std::string(installationIDKey));
            if (stored && Uuid::fromString(*stored)) {
                shared_->identifier = *stored;
                return;
            }
        }
        // Reached when nothing is stored, the stored text is not a UUID, or there are no
        // preferences. In the last case the identifier is not saved and lasts only as long as this
        // Shared.
        shared_->identifier = lowerCased(Uuid::random().toString());
        if (preferences) preferences->set(std::string(installationIDKey), shared_->identifier);
    });
    return shared_->identifier;
}

bool BannerService::defaultBannerEnabled() const
{
    if (!environment_.preferences) return true;
    return environment_.preferences->boolValue(std::string(defaultBannerKey)).value_or(true);
}

// Decides whether event() tries again: 408, 425, 429 and 500 to 599 are worth repeating, while 410
// and the rest, such as 404 or an unfollowed 302, are final.
BannerFailure BannerService::classify(int status)
{
    if (status == 408 || status == 425 || status == 429 || (status >= 500 && status <= 599))
        return BannerFailure::retryable;
    if (status == 410) return BannerFailure::inactive;
    return BannerFailure::invalid;
}

// parse() accepts unknown schemes, so the test here is what refuses ftp. click() narrows the
// result further to https.
bool BannerService::safeDestination(std::string_view text)
{
    const auto url = BannerUrl::parse(text);
    return url && (url->scheme == "http" || url->scheme == "https") && !url->host.empty() && !url->hasUser
        && !url->hasPassword;
}

// Common base of the calls: post() and event() add method, header and body, and artwork() raises
// the size cap. With redirects off, an address that was checked cannot lead on to one that was
// not.
HttpRequest BannerService::request(std::string url, std::stop_token stop) const
{
    HttpRequest request;
    request.url = std::move(url);
    request.timeout = environment_.timeout;
    request.idleTimeout = environment_.idleTimeout;
    request.maxBodySize = maxAnswerSize;
    request.followRedirects = false;
    request.cancellation = std::move(stop);
    return request;
}

namespace {

// The answer of a request that reached the server with a success status, or why not.
BannerResult<HttpResponse> checked(HttpResult result)
{
    // Cancellation gets its own error, so callers can tell a stopped request from a failed one.
    if (!result) {
        if (result.error().kind == HttpErrorKind::cancelled) return BannerError::cancelledError();
        return BannerError::transportError(result.error());
    }
    if (!result->isSuccess())
        return BannerError::of(BannerService::classify(result->status), "status " + std::to_string(result->status));
    return std::move(result).value();
}

} // namespace

// Calls installationID(), which may create and store an identifier. reportActivity() and support()
// therefore check available() first.
std::map<std::string, std::string> BannerService::appFields() const
{
    return {
        {"visitor", installationID()},
        {"platform", std::string(appPlatform)},
        {"version", environment_.version.empty() ? std::string("1.0.0") : environment_.version},
        {"build", environment_.build.empty() ? std::string("0") : environment_.build},
    };
}

BannerResult<std::string> BannerService::post(std::string_view path, const std::map<std::string, std::string>& fields,
                                              std::stop_token stop) const
{
    const auto url = address(path);
    if (!url) return BannerError::unavailableError();
    // Tested before the request is built, so a call that is already stopped sends nothing.
    if (stop.stop_requested()) return BannerError::cancelledError();
    Json body = Json::object();
    for (const auto& [key, value] : fields) body[key] = value;
    HttpRequest request = this->request(*url, std::move(stop));
    request.method = HttpMethod::post;
    request.headers.set("Content-Type", "application/json");
    request.body = dumpJson(body);
    auto answer = checked(environment_.client->perform(request));
    if (!answer) return answer.error();
    return std::move(answer).value().body;
}

BannerStatus BannerService::reportActivity(std::stop_token stop) const
{
    if (!available()) return BannerError::unavailableError();
    auto body = post("api/app/activity", appFields(), stop);
    if (!body) return body.error();
    const auto json = parseJson(*body);
    // A body that is not JSON and one without a usable member end in the same decoding error, and
    // the stored setting stays as it was.
    const auto showDefault = json ? boolValue(member(*json, "default_banner")) : std::nullopt;
    if (!showDefault) return BannerError::decodingError("activity answer without \"default_banner\"");
    // The token may have fired while the answer was on its way; a stopped call must not change the
    // preference.
    if (stop.stop_requested()) return BannerError::cancelledError();
    if (environment_.preferences) environment_.preferences->set(std::string(defaultBannerKey), *showDefault);
    return std::nullopt;
}

BannerStatus BannerService::support(const std::string& name, const std::string& email, const std::string& phone,
                                    const std::string& message, const Uuid& requestID, std::stop_token stop) const
{
    if (!available()) return BannerError::unavailableError();
    auto fields = appFields();
    fields["name"] = name;
    fields["email"] = email;
    fields["phone"] = phone;
    fields["message"] = message;
    fields["request_id"] = lowerCased(requestID.toString());
    auto body = post("api/app/support", fields, std::move(stop));
    if (!body) return body.error();
    const auto json = parseJson(*body);
    const auto ok = json ? boolValue(member(*json, "ok")) : std::nullopt;
    // No readable "ok" is a decoding error, while a false one is an invalid request. An empty
    // BannerStatus means success.
    if (!ok) return BannerError::decodingError("support answer without \"ok\"");
    if (!*ok) return BannerError::of(BannerFailure::invalid, "support receipt refused");
    return std::nullopt;
}

// The image must share the origin's scheme, host and effective port, and an offer expiring exactly
// now is already refused. origin_ is dereferenced unchecked, so the caller must know the service
// is available; serve() learns that from address().
bool BannerService::acceptable(const BannerOffer& offer) const
{
    if (offer.token.empty()) return false;
    if (!(offer.expiresAt > environment_.clock->now())) return false;
    if (!safeDestination(offer.imageURL)) return false;
    const auto image = BannerUrl::parse(offer.imageURL);
    const auto origin = BannerUrl::parse(*origin_);
    if (!image || !origin) return false;
    // Schemes are compared without regard to case, and so is the default port's choice.
    if (image->scheme != origin->scheme) return false;
    if (lowerCased(image->host) != lowerCased(origin->host)) return false;
    const bool originIsHttps = origin->scheme == "https";
    return effectivePort(*image, originIsHttps) == effectivePort(*origin, originIsHttps);
}

BannerResult<std::optional<BannerOffer>> BannerService::serve(BannerPlacement placement, std::stop_token stop) const
{
    // Comes before installationID(), so a disabled service does not create an identifier.
    if (!available()) return BannerError::unavailableError();
    return serve(placement, appPlatform, installationID(), std::move(stop));
}

BannerResult<std::optional<BannerOffer>> BannerService::serve(BannerPlacement placement, std::string_view platform,
                                                              std::string_view visitor, std::stop_token stop) const
{
    auto url = address("api/banners/serve");
    if (!url) return BannerError::unavailableError();
    if (stop.stop_requested()) return BannerError::cancelledError();
    *url += "?placement=" + queryValue(rawValue(placement)) + "&platform=" + queryValue(platform)
          + "&visitor=" + queryValue(visitor);
    auto answer = checked(environment_.client->perform(request(*url, stop)));
    if (!answer) return answer.error();

    // Stored before the body is looked at, so a 204 and a refused offer still count.
    if (const auto header = answer->headers.value(defaultBannerHeader); header && (*header == "0" || *header == "1")) {
        // Header values other than 0 and 1 are ignored, and a stop seen here leaves the preference
        // unchanged.
        if (stop.stop_requested()) return BannerError::cancelledError();
        if (environment_.preferences) environment_.preferences->set(std::string(defaultBannerKey), *header == "1");
    }
    // An empty optional inside a successful result, so callers must test for an error first and
    // for an offer second.
    if (answer->status == 204) return std::optional<BannerOffer>();
    auto offer = BannerOffer::decode(answer->body);
    if (!offer) return BannerError::of(BannerFailure::invalid, "undecodable offer");
    if (!acceptable(*offer)) return BannerError::of(BannerFailure::invalid, "offer refused");
    return std::optional<BannerOffer>(std::move(*offer));
}

// Builds the request once, so each try carries the same token. It can block for about an hour and
// must not run on a thread that has to stay responsive.
BannerResult<std::string> BannerService::event(std::string_view name, const BannerOffer& offer,
                                               std::stop_token stop) const
{
    const auto url = address("api/banners/" + std::string(name));
    if (!url) return BannerError::unavailableError();
    Json body = Json::object();
    body["token"] = offer.token;
    HttpRequest request = this->request(*url, stop);
    request.method = HttpMethod::post;
    request.headers.set("Content-Type", "application/json");
    request.body = dumpJson(body);

    const Clock& clock = *environment_.clock;
    const Date giveUp = clock.now() + duration_cast<microseconds>(longestDelivery);
    microseconds pause = std::chrono::seconds(1);
    std::optional<BannerError> last;
    for (;;) {
        const Date now = clock.now();
        // Expiry is tested before the time limit, so when both have passed the caller gets
        // inactive and not the last failure. The limit applies only after a failure, so it cannot
        // prevent the first try.
        if (now >= offer.expiresAt) return BannerError::of(BannerFailure::inactive, "offer expired");
        if (last && now >= giveUp) return *last;
        if (stop.stop_requested()) return BannerError::cancelledError();

        auto answer = checked(environment_.client->perform(request));
        if (answer) return std::move(answer).value().body;
        const BannerError& error = answer.error();
        const bool passing =
            error.is(BannerFailure::retryable)
            || (error.kind == BannerError::Kind::transport
                && (error.cause.kind == HttpErrorKind::timedOut || error.cause.kind == HttpErrorKind::network));
        if (!passing) return error;
        // Copied, because error refers into answer, which ends with this pass of the loop.
        last = error;

        const Date after = clock.now();
        // Cut to the nearer deadline so the loop does not oversleep it. With a pause of 8 s and 5
        // s left to expiry it sleeps 5 s, and the next pass returns inactive without another
        // request. The floor of zero covers a deadline that passed during the request.
        const auto wait = std::max(microseconds::zero(), std::min({pause, offer.expiresAt - after, giveUp - after}));
        if (!environment_.sleeper->sleep(wait, stop)) return BannerError::cancelledError();
        pause = std::min<microseconds>(pause * 2, longestPause);
    }
}

BannerStatus BannerService::impression(const BannerOffer& offer, std::stop_token stop) const
{
    auto body = event("impression", offer, std::move(stop));
    if (!body) return body.error();
    return std::nullopt;
}

BannerStatus BannerService::opened(const BannerOffer& offer, std::stop_token stop) const
{
    auto body = event("opened", offer, std::move(stop));
    if (!body) return body.error();
    return std::nullopt;
}

BannerResult<std::string> BannerService::click(const BannerOffer& offer, std::stop_token stop) const
{
    auto body = event("click", offer, std::move(stop));
    if (!body) return body.error();
    const auto json = parseJson(*body);
    auto url = json ? stringValue(member(*json, "url")) : std::nullopt;
    if (!url || !BannerUrl::parse(*url)) return BannerError::of(BannerFailure::invalid, "click answer without a url");
    // safeDestination() also lets http through, so https is demanded separately. The second parse
    // can be dereferenced because text that does not parse has already returned above.
    if (!safeDestination(*url) || BannerUrl::parse(*url)->scheme != "https")
        return BannerError::of(BannerFailure::invalid, "click destination refused");
    return std::move(*url);
}

BannerStatus BannerService::follow(const BannerOffer& offer, const std::function<bool(const std::string&)>& present,
                                   std::stop_token stop) const
{
    if (!offer.hasLink) return BannerError::of(BannerFailure::invalid, "offer without a link");
    auto destination = click(offer, stop);
    if (!destination) return destination.error();
    // click() may have spent a long time retrying, so the stop and the expiry are both looked at
    // again before anything is presented.
    if (stop.stop_requested()) return BannerError::cancelledError();
    if (!(offer.expiresAt > environment_.clock->now())) return std::nullopt;
    // A false from present is not an error: the call ends successfully and no opened event is
    // sent.
    if (!present(*destination)) return std::nullopt;
    // Delivered whatever happens to the caller meanwhile.
    return opened(offer, {});
}

BannerResult<BannerImage> BannerService::artwork(const BannerOffer& offer, std::stop_token stop) const
{
    if (!available()) return BannerError::unavailableError();
    if (stop.stop_requested()) return BannerError::cancelledError();
    HttpRequest request = this->request(offer.imageURL, std::move(stop));
    // Replaces the smaller cap set by request(), which would cut off ordinary pictures.
    request.maxBodySize = maxArtworkSize;
    auto answer = checked(environment_.client->perform(request));
    if (!answer) return answer.error();
    auto bytes = std::make_shared<std::string>(std::move(answer).value().body);
    if (bytes->empty() || bytes->size() > maxArtworkSize)
        return BannerError::of(BannerFailure::invalid, "artwork size " + std::to_string(bytes->size()));
    // Inspected before bytes is moved into the result, so a caller receives only data that was
    // recognised.
    auto info = BannerImageInfo::inspect(*bytes);
    if (!info) return BannerError::of(BannerFailure::invalid, "artwork not a usable PNG or GIF");
    return BannerImage{std::move(bytes), std::move(*info)};
}

} // namespace tirak
