#pragma once

// The banner slot's behaviour without a window: it asks for an offer only
// while the slot is really in view (the host allows it, the window shows it,
// the network is up), keeps a shown banner until its offer expires (asking
// again at least once a day), retries an empty or failed fetch after 60 s
// (not when no server is configured, as nothing was asked),
// reports one impression per offer after 250 ms of unbroken visibility,
// follows a click once the impression was accepted, and withdraws a banner
// whose impression or click failed. Main thread only.

#include "TirakApp/campaigns/BannerSlotBackend.h"
#include "TirakCore/campaigns/BannerOffer.h"
#include "TirakCore/campaigns/BannerPlacement.h"
#include "TirakCore/campaigns/MainTimers.h"
#include "TirakCore/platform/Clock.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tirak {

class BannerArtwork;

struct DisplayedBanner {
    BannerOffer offer;
    std::shared_ptr<const BannerArtwork> artwork;
};

class BannerSlotModel {
public:
    static constexpr std::chrono::seconds longestSleep{86'400};
    static constexpr std::chrono::seconds retryDelay{60};
    static constexpr std::chrono::milliseconds impressionDelay{250};

    BannerSlotModel(BannerPlacement placement, std::shared_ptr<BannerSlotBackend> backend,
                    std::shared_ptr<Clock> clock, std::shared_ptr<MainTimers> timers);
    ~BannerSlotModel();
    BannerSlotModel(const BannerSlotModel&) = delete;
    BannerSlotModel& operator=(const BannerSlotModel&) = delete;

    BannerPlacement placement() const { return placement_; }

    // The three inputs of visibility. Connectivity is none until first reported.
    void setPageVisible(bool visible);
    void setWindowVisible(bool visible);
    void setConnected(std::optional<bool> connected);
    // Opens a destination for a followed click; none until the view has one.
    void setOpener(BannerSlotBackend::Present opener) { opener_ = std::move(opener); }

    bool pageVisible() const { return pageVisible_; }
    bool windowVisible() const { return windowVisible_; }
    std::optional<bool> connected() const { return connected_; }
    bool visible() const { return pageVisible_ && windowVisible_ && connected_ == true; }

    const std::optional<DisplayedBanner>& display() const { return display_; }
    // What is drawn: the banner while the network is up.
    std::optional<DisplayedBanner> shown() const;
    const std::optional<std::string>& confirmed() const { return confirmed_; }
    bool showsFallback() const { return showsFallback_ || !backend_->available(); }
    bool following() const { return clickRun_ != nullptr; }
    // The shown banner takes clicks: it has a link and its impression was accepted.
    bool clickable() const;

    // The banner was clicked.
    void click();

    // Called after every change of what the slot shows.
    std::function<void()> changed;

private:
    struct Run;

    void update();
    void startLoop();
    void stopLoop();
    void step(const std::shared_ptr<Run>& run);
    void fetch(const std::shared_ptr<Run>& run);
    // The fallback in the slot; asked again after retryDelay when `retry`.
    void fallBack(const std::shared_ptr<Run>& run, bool retry = true);
    void refreshImpression();
    void withdraw(const std::string& token);
    void cancelClick();
    bool holds(const std::string& token) const { return display_ && display_->offer.token == token; }
    bool live(const std::shared_ptr<Run>& run, const std::shared_ptr<Run>& current) const;
    void notify() const;

    const BannerPlacement placement_;
    std::shared_ptr<BannerSlotBackend> backend_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<MainTimers> timers_;
    BannerSlotBackend::Present opener_;

    bool pageVisible_ = true;
    bool windowVisible_ = false;
    std::optional<bool> connected_;
    bool loopVisible_ = false;

    std::optional<DisplayedBanner> display_;
    std::optional<std::string> confirmed_;
    bool showsFallback_ = false;

    std::shared_ptr<Run> loop_;
    std::shared_ptr<Run> impressionRun_;
    std::optional<std::string> impressionKey_;
    std::shared_ptr<Run> clickRun_;
};

} // namespace tirak
