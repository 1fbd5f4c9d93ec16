/*
 * Takes a price chart from a request to content that can be drawn. appear, retry and, while on
 * screen, setRange and setProvider change the state under the lock of load_ and call load(), which
 * hands a fetch to load_; its delivery later fills the state under the same lock. state() gives
 * out a copy, which content() turns into loading, failure, empty or readings without touching the
 * model.
 */
#include "TirakCore/history/MarketHistoryChartModel.h"

#include "TirakCore/history/MarketHistoryService.h"

#include <array>
#include <utility>

namespace tirak {

MarketHistoryChartModel::MarketHistoryChartModel(MarketInstrument item)
    : MarketHistoryChartModel(std::move(item), Options{})
{
}

MarketHistoryChartModel::MarketHistoryChartModel(MarketInstrument item, Options options)
    : item_(std::move(item)), fetch_(std::move(options.fetch)), load_(std::move(options.runner))
{
    if (!fetch_)
        fetch_ = [](const MarketInstrument& item, MarketHistoryRange range, const std::optional<std::string>& provider,
                    std::stop_token stop) { return MarketHistoryService::live().fetch(item, range, provider, stop); };
}

MarketHistoryChartModel::~MarketHistoryChartModel() = default;

void MarketHistoryChartModel::setChangeCallback(ChangeCallback callback)
{
    std::lock_guard lock(load_.mutex());
    callback_ = std::move(callback);
}

void MarketHistoryChartModel::notify(std::unique_lock<std::mutex>& lock)
{
    // Copied while locked, since setChangeCallback may replace it, and called unlocked so that it
    // does not hold up other threads.
    const ChangeCallback callback = callback_;
    lock.unlock();
    if (callback) callback();
}

void MarketHistoryChartModel::load()
{
    state_.phase = Phase::loading;
    state_.series.reset();
    ++state_.version;
    // The fetch runs without the lock, so it gets copies and reads no members. Only the delivery
    // uses the model itself; load_ runs it under the lock and drops it once the model is being
    // destroyed.
    const MarketHistoryRange range = state_.range;
    const std::optional<std::string> provider = provider_;
    load_.start(
        [fetch = fetch_, item = item_, range, provider](std::stop_token stop) {
            return fetch(item, range, provider, stop);
        },
        [this](MarketHistoryResult result) {
            if (result) {
                state_.phase = Phase::loaded;
                state_.series = std::move(result).value();
            } else {
                state_.phase = Phase::failed;
            }
            ++state_.version;
            // Unlike notify(), this calls with the lock held, so a callback that called state()
            // here would deadlock.
            if (callback_) callback_();
        });
}

void MarketHistoryChartModel::appear(const std::optional<std::string>& provider)
{
    std::unique_lock lock(load_.mutex());
    onScreen_ = true;
    // Only a changed provider counts as a new query; coming back with the same one reloads under
    // the old query number. load() grows the version.
    if (provider != provider_) ++state_.query;
    provider_ = provider;
    load();
    notify(lock);
}

void MarketHistoryChartModel::disappear()
{
    std::lock_guard lock(load_.mutex());
    onScreen_ = false;
    // The phase may stay at loading; the next appear() starts a fresh load.
    load_.cancel();
}

void MarketHistoryChartModel::setRange(MarketHistoryRange range)
{
    std::unique_lock lock(load_.mutex());
    if (range == state_.range) return;
    state_.range = range;
    ++state_.query;
    // Grown here as well as in load(), because load() does not run off screen; on screen one
    // change adds two.
    ++state_.version;
    if (onScreen_) load();
    notify(lock);
}

void MarketHistoryChartModel::setProvider(const std::optional<std::string>& provider)
{
    std::unique_lock lock(load_.mutex());
    if (provider == provider_) return;
    provider_ = provider;
    ++state_.query;
    ++state_.version;
    if (onScreen_) load();
    notify(lock);
}

void MarketHistoryChartModel::retry()
{
    std::unique_lock lock(load_.mutex());
    load();
    notify(lock);
}

MarketHistoryChartModel::State MarketHistoryChartModel::state() const
{
    std::lock_guard lock(load_.mutex());
    return state_;
}

MarketHistoryChartModel::Content MarketHistoryChartModel::content(const State& state, const MarketPriceDisplay& quote,
                                                                  bool fa, Date now)
{
    Content result;
    switch (state.phase) {
    case Phase::loading: result.kind = Content::Kind::loading; return result;
    case Phase::failed: result.kind = Content::Kind::failed; return result;
    case Phase::loaded: break;
    }
    // The state comes from the caller, so a loaded phase without a series is shown as a failure
    // rather than dereferenced.
    if (!state.series) {
        result.kind = Content::Kind::failed;
        return result;
    }
    MarketChartPoints points = state.series->chartPoints(quote.historyQuote, now);
    if (points.points.empty()) {
        result.kind = Content::Kind::empty;
        return result;
    }
    result.kind = Content::Kind::readings;
    // The quote goes along only when chartPoints included it, because the readout takes its
    // presence to mean that the last point is the live price.
    result.readout.emplace(std::move(points.points), state.series->unit, state.series->interval == "intraday",
                           points.includesQuote ? std::optional<MarketPriceDisplay>(quote) : std::nullopt, fa);
    return result;
}

std::string MarketHistoryChartModel::rangeTitle(MarketHistoryRange range, bool fa)
{
    // Indexed by the range's enum number, so the order must match the enumerators and a new range
    // needs a row here.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> titles = {{
        {"1 day", "۱ روز"},
        {"7 days", "۷ روز"},
        {"1 month", "۱ ماه"},
        {"1 year", "۱ سال"},
        {"5 years", "۵ سال"},
    }};
    const auto& title = titles[static_cast<std::size_t>(static_cast<MarketHistoryRange::Value>(range))];
    return std::string(fa ? title.second : title.first);
}

std::string_view MarketHistoryChartModel::pickerLabel(bool fa) { return fa ? "بازهٔ زمانی" : "Time range"; }
std::string_view MarketHistoryChartModel::loadingText(bool fa)
{
    return fa ? "در حال دریافت تاریخچه…" : "Loading price history\u2026";
}
std::string_view MarketHistoryChartModel::failureText(bool fa)
{
    return fa ? "تاریخچهٔ قیمت دریافت نشد." : "Price history couldn\u2019t be loaded.";
}
std::string_view MarketHistoryChartModel::retryTitle(bool fa) { return fa ? "تلاش دوباره" : "Try again"; }
std::string_view MarketHistoryChartModel::emptyText(bool fa)
{
    return fa ? "در این بازه قیمتی ثبت نشده است." : "No prices are available for this period.";
}

} // namespace tirak
