/*
 * Connects banner slots to the BannerService: each request runs as a network job, and its result
 * is posted back to the main thread. Following a banner is a chain: fetch the destination, check
 * that the offer still runs, present it, then report it as opened. That last report is tracked in
 * a Deliveries object shared with the jobs, and it stops at quit instead of with the slot.
 */
#include "TirakApp/campaigns/BannerSlotBackend.h"

#include "TirakApp/campaigns/BannerArtwork.h"
#include "TirakCore/campaigns/BannerService.h"
#include "TirakCore/campaigns/MainTimers.h"
#include "TirakCore/platform/NetworkExecutor.h"

#include <QCoreApplication>

#include <mutex>
#include <set>

namespace tirak {

namespace {

// "Opened" deliveries under way: one per banner, so repeated clicks never fill
// the background pool with hour-long retries, and all of them stop at quit.
class Deliveries {
public:
    // True means the token is now registered and the caller must call finish() later. False means
    // a delivery for it is already running or quitting has begun.
    bool start(const std::string& token)
    {
        std::lock_guard lock(mutex_);
        if (quit_.stop_requested()) return false;
        return tokens_.insert(token).second;
    }
    void finish(const std::string& token)
    {
        std::lock_guard lock(mutex_);
        tokens_.erase(token);
    }
    std::stop_token stopToken() const { return quit_.get_token(); }
    void stopAll() { quit_.request_stop(); }

private:
    std::mutex mutex_;
    std::set<std::string> tokens_;
    std::stop_source quit_;
};

class ServiceBackend final : public BannerSlotBackend {
public:
    explicit ServiceBackend(std::shared_ptr<const BannerService> service) : service_(std::move(service))
    {
        // Captures the shared deliveries instead of this: the connection belongs to the
        // application and can outlast the backend.
        if (auto* application = QCoreApplication::instance())
            QObject::connect(application, &QCoreApplication::aboutToQuit, application,
                             [deliveries = deliveries_] { deliveries->stopAll(); });
    }

    void stopDeliveries() override { deliveries_->stopAll(); }
    bool available() const override { return service_->available(); }

    void serve(BannerPlacement placement, std::stop_token stop,
               std::function<void(BannerResult<std::optional<BannerOffer>>)> done) override
    {
        // The job holds its own copies of the service pointer and arguments, so it does not depend
        // on this backend staying alive.
        runNetworkJob([service = service_, placement, stop, done = std::move(done)] {
            auto result = service->serve(placement, stop);
            postToMain([done, result = std::move(result)] { done(result); });
        });
    }

    void artwork(const BannerOffer& offer, std::stop_token stop,
                 std::function<void(std::shared_ptr<const BannerArtwork>)> done) override
    {
        runNetworkJob([service = service_, offer, stop, done = std::move(done)] {
            std::shared_ptr<const BannerArtwork> artwork;
            // Decoding the first frame happens in the job too, off the main thread. The result
            // stays null when the download or the decoding fails.
            if (auto image = service->artwork(offer, stop)) artwork = BannerArtwork::make(*image);
            postToMain([done, artwork] { done(artwork); });
        });
    }

    void impression(const BannerOffer& offer, std::stop_token stop, std::function<void(bool)> done) override
    {
        runNetworkJob([service = service_, offer, stop, done = std::move(done)] {
            // The service returns an optional that is empty on success, hence the negation.
            const bool accepted = !service->impression(offer, stop).has_value();
            postToMain([done, accepted] { done(accepted); });
        });
    }

    void follow(const BannerOffer& offer, Present present, std::stop_token stop,
                std::function<void(bool)> done) override
    {
        // Without a link there is no job, and done runs before follow() returns.
        if (!offer.hasLink) {
            done(false);
            return;
        }
        runNetworkJob([service = service_, deliveries = deliveries_, offer, present = std::move(present), stop,
                         done = std::move(done)] {
            auto destination = service->click(offer, stop);
            postToMain([service, offer, present, stop, done, deliveries, destination = std::move(destination)] {
                // The stop token is checked again on the main thread, because the slot may have
                // been cancelled while the result was waiting in the queue.
                if (!destination || stop.stop_requested()) {
                    done(false);
                    return;
                }
                // Answered after the offer ended: nothing to open, nothing wrong.
                if (!(offer.expiresAt > Clock::system()->now())) {
                    done(true);
                    return;
                }
                present(*destination, [service, deliveries, offer, done](bool opened) {
                    // Already on its way for this banner (or quitting): nothing more to send.
                    if (!opened || !deliveries->start(offer.token)) {
                        done(true);
                        return;
                    }
                    // Delivered even when the slot has gone meanwhile.
                    runNetworkJob([service, deliveries, offer, done] {
                        const bool delivered = !service->opened(offer, deliveries->stopToken()).has_value();
                        // Runs whether or not the delivery succeeded; a token left in the set
                        // would make start() refuse this banner from then on.
                        deliveries->finish(offer.token);
                        postToMain([done, delivered] { done(delivered); });
                    });
                });
            });
        });
    }

private:
    std::shared_ptr<const BannerService> service_;
    std::shared_ptr<Deliveries> deliveries_ = std::make_shared<Deliveries>();
};

} // namespace

std::shared_ptr<BannerSlotBackend> BannerSlotBackend::live()
{
    // The deleter does nothing because the live service is not owned here; the pointer merely fits
    // it to the shared_ptr interface.
    static const std::shared_ptr<BannerSlotBackend> backend = std::make_shared<ServiceBackend>(
        std::shared_ptr<const BannerService>(&BannerService::live(), [](const BannerService*) {}));
    return backend;
}

std::shared_ptr<BannerSlotBackend> BannerSlotBackend::over(std::shared_ptr<const BannerService> service)
{
    return std::make_shared<ServiceBackend>(std::move(service));
}

} // namespace tirak
