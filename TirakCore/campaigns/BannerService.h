#pragma once

// The application's one client of the maker's server: the activity ping, the
// support message, banner serving with the rules an offer must pass, banner
// events with their retries, the click's destination, and the artwork
// download within its cap. Every call blocks until it ends; stopping the
// caller's token ends it early with a `cancelled` error.
//
// The server's origin comes from the configuration ("maker"). A missing or
// unusable origin (not https, or with a path, query or user name; plain http
// only for a loopback host) disables the service: every call fails with
// `unavailable` and nothing is sent.
//
// Redirects are never followed (a 3xx is the final answer), nothing is cached
// and no cookie is kept; every answer other than artwork is capped at 64 KiB
// and artwork at 10 MiB. The installation identifier travels only in
// requests: it is never part of an error or any other text.

#include "TirakCore/campaigns/BannerError.h"
#include "TirakCore/campaigns/BannerImage.h"
#include "TirakCore/campaigns/BannerOffer.h"
#include "TirakCore/campaigns/BannerPlacement.h"
#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/HttpClient.h"
#include "TirakCore/platform/Sleeper.h"
#include "TirakCore/storage/Uuid.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace tirak {

class Preferences;

class BannerService {
public:
    static constexpr std::string_view installationIDKey = "lomarin.banners.installationID";
    static constexpr std::string_view defaultBannerKey = "lomarin.banners.showDefault";
    static constexpr std::string_view appPlatform = "linux";
    static constexpr std::string_view defaultBannerHeader = "X-Lomarin-Default-Banner";
    static constexpr std::size_t maxAnswerSize = 64 * 1024;
    static constexpr std::size_t maxArtworkSize = 10 * 1024 * 1024;
    // Event retries stop at the offer's expiry, and at the latest this long after the first try.
    static constexpr std::chrono::seconds longestDelivery{3600};
    static constexpr std::chrono::seconds longestPause{15};

    struct Environment {
        std::shared_ptr<HttpClient> client;
        // The application's own preferences (not the shared suite).
        std::shared_ptr<Preferences> preferences;
        std::shared_ptr<Clock> clock;
        std::shared_ptr<Sleeper> sleeper;
        std::string version; // "version" sent to the server; "1.0.0" when empty
        std::string build;   // "build"; "0" when empty
        // The whole of one request, and the longest stall within it.
        std::chrono::milliseconds timeout{45'000};
        std::chrono::milliseconds idleTimeout{10'000};
    };

    // The live service's environment: the shared HTTP client, the standard
    // preferences, the system clock and this build's version.
    static Environment liveEnvironment();

    BannerService(std::optional<std::string> configuredOrigin, Environment environment);

    // Built once, on first use, from the configuration.
    static const BannerService& live();

    // The origin the service will talk to (scheme and host in lower case, no
    // trailing slash), or none when the text is not a usable origin.
    static std::optional<std::string> usableOrigin(std::string_view configured);

    bool available() const { return origin_.has_value(); }
    const std::optional<std::string>& origin() const { return origin_; }

    // The identifier kept under "lomarin.banners.installationID": a stored
    // UUID in either case is used as stored, anything else is replaced by a
    // new lower-case one. Read once per service.
    std::string installationID() const;
    // Whether the house banner may fill an empty slot; true when never told.
    bool defaultBannerEnabled() const;

    // The activity ping; stores the answer's "default_banner".
    BannerStatus reportActivity(std::stop_token stop = {}) const;
    // One support message, sent as given; succeeds only on a receipt with "ok" true.
    BannerStatus support(const std::string& name, const std::string& email, const std::string& phone,
                         const std::string& message, const Uuid& requestID, std::stop_token stop = {}) const;
    // An offer for the placement, or none when the server has none (204).
    // The default-banner header is stored before the body is looked at.
    BannerResult<std::optional<BannerOffer>> serve(BannerPlacement placement, std::string_view platform,
                                                   std::string_view visitor, std::stop_token stop = {}) const;
    // The same for this installation and platform.
    BannerResult<std::optional<BannerOffer>> serve(BannerPlacement placement, std::stop_token stop = {}) const;

    // The offer was seen. Passing failures are retried with pauses of 1, 2, 4,
    // 8 and then 15 s, until the offer expires (`inactive`) or an hour has
    // passed since the first try (the last failure).
    BannerStatus impression(const BannerOffer& offer, std::stop_token stop = {}) const;
    // The offer was clicked: the destination the server names, https only.
    BannerResult<std::string> click(const BannerOffer& offer, std::stop_token stop = {}) const;
    // The destination was opened; delivered like an impression.
    BannerStatus opened(const BannerOffer& offer, std::stop_token stop = {}) const;
    // Click, then `present` (called on this thread with the destination,
    // answering whether it was opened), then "opened" when it was. The
    // "opened" event is delivered even when `stop` fires meanwhile. An offer
    // without a link is `invalid` before any request; an answer that arrives
    // after the offer's expiry ends quietly without presenting.
    BannerStatus follow(const BannerOffer& offer, const std::function<bool(const std::string&)>& present,
                        std::stop_token stop = {}) const;

    // The offer's picture: at most 10 MiB, announced or streamed; PNG or GIF
    // within the picture limits, else `invalid`.
    BannerResult<BannerImage> artwork(const BannerOffer& offer, std::stop_token stop = {}) const;

    // An address a banner may lead to or be fetched from: http or https in
    // any case, a host, no user name or password.
    static bool safeDestination(std::string_view url);
    // The verdict on a status outside 200-299.
    static BannerFailure classify(int status);

    // The address of a path under the origin; none when the service is unavailable.
    std::optional<std::string> address(std::string_view path) const;

private:
    struct Shared;

    BannerResult<std::string> post(std::string_view path, const std::map<std::string, std::string>& fields,
                                   std::stop_token stop) const;
    BannerResult<std::string> event(std::string_view name, const BannerOffer& offer, std::stop_token stop) const;
    std::map<std::string, std::string> appFields() const;
    HttpRequest request(std::string url, std::stop_token stop) const;
    bool acceptable(const BannerOffer& offer) const;

    std::optional<std::string> origin_;
    Environment environment_;
    std::shared_ptr<Shared> shared_;
};

} // namespace tirak
