#pragma once

// What a banner slot asks of the maker's server, as asynchronous calls whose
// answers arrive on the main thread. The live backend runs BannerService off
// the main thread; tests hand the slot a fake that answers when told.

#include "TirakCore/campaigns/BannerError.h"
#include "TirakCore/campaigns/BannerOffer.h"
#include "TirakCore/campaigns/BannerPlacement.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace tirak {

class BannerArtwork;
class BannerService;

class BannerSlotBackend {
public:
    // Opens a destination; the completion says whether it was opened.
    using Present = std::function<void(const std::string& url, std::function<void(bool opened)> completion)>;

    virtual ~BannerSlotBackend() = default;

    // Whether a server is configured at all; without one the slot shows the
    // house banner at once instead of a loading placeholder.
    virtual bool available() const { return true; }

    // An offer, none when the server has none, or the error.
    virtual void serve(BannerPlacement placement, std::stop_token stop,
                       std::function<void(BannerResult<std::optional<BannerOffer>>)> done) = 0;
    // The offer's decoded artwork, or null on any failure.
    virtual void artwork(const BannerOffer& offer, std::stop_token stop,
                         std::function<void(std::shared_ptr<const BannerArtwork>)> done) = 0;
    // Whether the impression was accepted (after the service's retries).
    virtual void impression(const BannerOffer& offer, std::stop_token stop, std::function<void(bool accepted)> done) = 0;
    // Click, present, and report the opening; false when the click or the opening failed.
    virtual void follow(const BannerOffer& offer, Present present, std::stop_token stop,
                        std::function<void(bool succeeded)> done) = 0;
    // Ends the "opened" deliveries under way and starts no more (at quit).
    virtual void stopDeliveries() {}

    // Over BannerService::live().
    static std::shared_ptr<BannerSlotBackend> live();
    // Over another service (for tests against a loopback server).
    static std::shared_ptr<BannerSlotBackend> over(std::shared_ptr<const BannerService> service);
};

} // namespace tirak
