#include "TirakApp/campaigns/BannerSlotBackend.h"

#include "TirakApp/campaigns/BannerArtwork.h"
#include "TirakCore/campaigns/BannerService.h"
#include "TirakCore/campaigns/MainTimers.h"

namespace tirak {

namespace {

class ServiceBackend final : public BannerSlotBackend {
public:
    explicit ServiceBackend(std::shared_ptr<const BannerService> service) : service_(std::move(service)) {}

    void serve(BannerPlacement placement, std::stop_token stop,
               std::function<void(BannerResult<std::optional<BannerOffer>>)> done) override
    {
        runInBackground([service = service_, placement, stop, done = std::move(done)] {
            auto result = service->serve(placement, stop);
            postToMain([done, result = std::move(result)] { done(result); });
        });
    }

    void artwork(const BannerOffer& offer, std::stop_token stop,
                 std::function<void(std::shared_ptr<const BannerArtwork>)> done) override
    {
        runInBackground([service = service_, offer, stop, done = std::move(done)] {
            std::shared_ptr<const BannerArtwork> artwork;
            if (auto image = service->artwork(offer, stop)) artwork = BannerArtwork::make(*image);
            postToMain([done, artwork] { done(artwork); });
        });
    }

    void impression(const BannerOffer& offer, std::stop_token stop, std::function<void(bool)> done) override
    {
        runInBackground([service = service_, offer, stop, done = std::move(done)] {
            const bool accepted = !service->impression(offer, stop).has_value();
            postToMain([done, accepted] { done(accepted); });
        });
    }

    void follow(const BannerOffer& offer, Present present, std::stop_token stop,
                std::function<void(bool)> done) override
    {
        if (!offer.hasLink) {
            done(false);
            return;
        }
        runInBackground([service = service_, offer, present = std::move(present), stop, done = std::move(done)] {
            auto destination = service->click(offer, stop);
            postToMain([service, offer, present, stop, done, destination = std::move(destination)] {
                if (!destination || stop.stop_requested()) {
                    done(false);
                    return;
                }
                // Answered after the offer ended: nothing to open, nothing wrong.
                if (!(offer.expiresAt > Clock::system()->now())) {
                    done(true);
                    return;
                }
                present(*destination, [service, offer, done](bool opened) {
                    if (!opened) {
                        done(true);
                        return;
                    }
                    // Delivered even when the slot has gone meanwhile.
                    runInBackground([service, offer, done] {
                        const bool delivered = !service->opened(offer, {}).has_value();
                        postToMain([done, delivered] { done(delivered); });
                    });
                });
            });
        });
    }

private:
    std::shared_ptr<const BannerService> service_;
};

} // namespace

std::shared_ptr<BannerSlotBackend> BannerSlotBackend::live()
{
    static const std::shared_ptr<BannerSlotBackend> backend = std::make_shared<ServiceBackend>(
        std::shared_ptr<const BannerService>(&BannerService::live(), [](const BannerService*) {}));
    return backend;
}

std::shared_ptr<BannerSlotBackend> BannerSlotBackend::over(std::shared_ptr<const BannerService> service)
{
    return std::make_shared<ServiceBackend>(std::move(service));
}

} // namespace tirak
