/*
 * Turns the slot's visibility into a fetch loop, an impression report and at most one click in
 * progress, each talking to the backend through callbacks. The input setters lead to update, which
 * starts or stops the loop when visibility flips; the loop goes from step to fetch, through the
 * offer and its artwork, and back to step, which sleeps until the offer expires. A change of
 * display_ is followed by refreshImpression and then notify, so the impression step tracks the
 * banner in view. Each piece of work is a Run held by one member, and an answer counts only while
 * live finds its Run there, unstopped.
 */
#include "TirakApp/campaigns/BannerSlotModel.h"

#include <algorithm>

namespace tirak {

using std::chrono::duration_cast;
using std::chrono::microseconds;

// One run of the fetch loop, the impression step or a click: stopping it makes
// every answer that arrives later for it a no-op.
struct BannerSlotModel::Run {
    std::stop_source stop;
    std::unique_ptr<MainTimers::Handle> timer;

    void cancel()
    {
        stop.request_stop();
        timer.reset();
    }
};

BannerSlotModel::BannerSlotModel(BannerPlacement placement, std::shared_ptr<BannerSlotBackend> backend,
                                 std::shared_ptr<Clock> clock, std::shared_ptr<MainTimers> timers)
    : placement_(placement)
    , backend_(std::move(backend))
    , clock_(clock ? std::move(clock) : Clock::system())
    , timers_(timers ? std::move(timers) : MainTimers::qt())
{
}

// The callbacks hold this as a bare pointer and reach it only after locking their Run, so the Runs
// must end with the model. The listener is dropped first, so that nothing during the teardown
// calls it.
BannerSlotModel::~BannerSlotModel()
{
    changed = nullptr;
    if (loop_) loop_->cancel();
    if (impressionRun_) impressionRun_->cancel();
    if (clickRun_) clickRun_->cancel();
}

std::optional<DisplayedBanner> BannerSlotModel::shown() const
{
    if (connected_ != true) return std::nullopt;
    return display_;
}

bool BannerSlotModel::clickable() const
{
    const auto banner = shown();
    return banner && banner->offer.hasLink && confirmed_ == banner->offer.token;
}

// Comparing pointers rejects a Run that was replaced by a newer one; the stop check rejects one
// that was cancelled but is still held.
bool BannerSlotModel::live(const std::shared_ptr<Run>& run, const std::shared_ptr<Run>& current) const
{
    return run && run == current && !run->stop.stop_requested();
}

void BannerSlotModel::notify() const
{
    if (changed) changed();
}

void BannerSlotModel::setPageVisible(bool visible)
{
    if (pageVisible_ == visible) return;
    pageVisible_ = visible;
    update();
}

void BannerSlotModel::setWindowVisible(bool visible)
{
    if (windowVisible_ == visible) return;
    windowVisible_ = visible;
    update();
}

void BannerSlotModel::setConnected(std::optional<bool> connected)
{
    // Only a report of false drops the banner. Going back to none merely hides it, so an unexpired
    // banner returns without another fetch.
    const bool lost = connected == false && connected_ != false;
    connected_ = connected;
    if (lost) {
        display_.reset();
        confirmed_.reset();
        showsFallback_ = false;
    }
    update();
}

void BannerSlotModel::update()
{
    const bool now = visible();
    if (now != loopVisible_) {
        // Recorded before the loop starts, so that a listener or an immediate answer that
        // re-enters update does not start it twice.
        loopVisible_ = now;
        if (now) {
            startLoop();
        } else {
            stopLoop();
            cancelClick();
        }
    }
    refreshImpression();
    notify();
}

void BannerSlotModel::startLoop()
{
    if (loop_) loop_->cancel();
    loop_ = std::make_shared<Run>();
    step(loop_);
}

void BannerSlotModel::stopLoop()
{
    if (loop_) loop_->cancel();
    loop_.reset();
}

// Waits while the banner is valid, otherwise fetches. An offer with three days left sleeps 86,400
// s and is then fetched anew, since the timer calls fetch and not step.
void BannerSlotModel::step(const std::shared_ptr<Run>& run)
{
    if (!run || !live(run, loop_)) return;
    if (display_) {
        const Date now = clock_->now();
        if (display_->offer.expiresAt > now) {
            const auto wait = std::min(display_->offer.expiresAt - now, duration_cast<microseconds>(longestSleep));
            std::weak_ptr<Run> weak = run;
            run->timer = timers_->after(wait, [this, weak] {
                if (auto current = weak.lock(); current && live(current, loop_)) fetch(current);
            });
            return;
        }
    }
    fetch(run);
}

void BannerSlotModel::fetch(const std::shared_ptr<Run>& run)
{
    if (display_) {
        // Refreshing a shown banner brings back the loading placeholder.
        display_.reset();
        confirmed_.reset();
        showsFallback_ = false;
        refreshImpression();
        notify();
    }
    std::weak_ptr<Run> weak = run;
    backend_->serve(placement_, run->stop.get_token(),
                    [this, weak](BannerResult<std::optional<BannerOffer>> result) {
                        auto current = weak.lock();
                        if (!current || !live(current, loop_)) return;
                        if (!result.ok() || !result->has_value()) {
                            // Without a server configured nothing was asked: asking again cannot help.
                            const bool unavailable =
                                !result.ok() && result.error().kind == BannerError::Kind::unavailable;
                            fallBack(current, !unavailable);
                            return;
                        }
                        // Copied because the artwork answer may come after this result is gone.
                        const BannerOffer offer = **result;
                        backend_->artwork(offer, current->stop.get_token(),
                                          [this, weak, offer](std::shared_ptr<const BannerArtwork> artwork) {
                                              auto run = weak.lock();
                                              if (!run || !live(run, loop_)) return;
                                              // An offer that ran out during the download counts
                                              // as failed. Shown, it would make step fetch again
                                              // at once, without the 60 s pause.
                                              if (!artwork || !(offer.expiresAt > clock_->now())) {
                                                  fallBack(run);
                                                  return;
                                              }
                                              display_ = DisplayedBanner{offer, std::move(artwork)};
                                              refreshImpression();
                                              notify();
                                              step(run);
                                          });
                    });
}

// Without a retry no timer is set, and the loop rests until the slot leaves view and comes back.
void BannerSlotModel::fallBack(const std::shared_ptr<Run>& run, bool retry)
{
    if (!run || !live(run, loop_)) return;
    display_.reset();
    confirmed_.reset();
    showsFallback_ = true;
    refreshImpression();
    notify();
    if (!retry) return;
    std::weak_ptr<Run> weak = run;
    run->timer = timers_->after(retryDelay, [this, weak] {
        if (auto current = weak.lock(); current && live(current, loop_)) step(current);
    });
}

void BannerSlotModel::refreshImpression()
{
    const auto banner = shown();
    std::optional<std::string> key;
    if (visible() && banner) key = banner->offer.token;
    // Repeated calls for the same banner leave its countdown alone. Hidden after 200 ms, the key
    // becomes none and the Run is cancelled; shown again, the full 250 ms start over.
    if (key == impressionKey_) return;
    impressionKey_ = key;
    if (impressionRun_) impressionRun_->cancel();
    impressionRun_.reset();
    // A banner that was already accepted is not reported again when it comes back into view.
    if (!key || confirmed_ == key) return;

    auto run = std::make_shared<Run>();
    impressionRun_ = run;
    const BannerOffer offer = banner->offer;
    std::weak_ptr<Run> weak = run;
    run->timer = timers_->after(impressionDelay, [this, weak, offer] {
        auto current = weak.lock();
        if (!current || !live(current, impressionRun_)) return;
        backend_->impression(offer, current->stop.get_token(), [this, weak, offer](bool accepted) {
            auto run = weak.lock();
            if (!run || !live(run, impressionRun_)) return;
            if (!accepted) {
                withdraw(offer.token);
                return;
            }
            if (holds(offer.token)) {
                confirmed_ = offer.token;
                notify();
            }
        });
    });
}

// The token check keeps a late failure from taking down a newer banner. The loop's timer is left
// as it was, so the next fetch comes at the old offer's wake-up time or when the slot re-enters
// view.
void BannerSlotModel::withdraw(const std::string& token)
{
    if (!holds(token)) return;
    display_.reset();
    confirmed_.reset();
    showsFallback_ = true;
    refreshImpression();
    notify();
}

void BannerSlotModel::click()
{
    if (!visible() || clickRun_) return;
    const auto banner = shown();
    if (!banner || confirmed_ != banner->offer.token) return;
    const BannerOffer offer = banner->offer;
    if (!(offer.expiresAt > clock_->now())) return;

    auto run = std::make_shared<Run>();
    clickRun_ = run;
    std::weak_ptr<Run> weak = run;
    // The slot may have changed since the click, so everything is checked again just before
    // opening. A refusal still answers the completion, which is how the backend learns that
    // nothing was opened.
    auto present = [this, weak, token = offer.token](const std::string& url, std::function<void(bool)> completion) {
        auto current = weak.lock();
        if (!current || !live(current, clickRun_) || !visible() || !holds(token) || !opener_) {
            completion(false);
            return;
        }
        opener_(url, std::move(completion));
    };
    backend_->follow(offer, present, run->stop.get_token(), [this, weak, token = offer.token](bool succeeded) {
        auto current = weak.lock();
        if (!current || !live(current, clickRun_)) return;
        // Cleared before withdraw or notify, so that a listener already sees following() as false.
        clickRun_.reset();
        if (!succeeded) {
            withdraw(token);
            return;
        }
        notify();
    });
    notify();
}

// The banner stays: a result that arrives after this is ignored and cannot withdraw it.
void BannerSlotModel::cancelClick()
{
    if (clickRun_) clickRun_->cancel();
    clickRun_.reset();
}

} // namespace tirak
