/*
 * Holds the selection shown in a market summary, loads its prices in the background and turns them
 * into rows on request. The mutex of the loader guards the shared state, and the public entry
 * points lock it before calling the private steps. requested_ records what was last asked for and
 * loaded_ what prices_ belongs to; comparing each with selection_ tells whether to start a load
 * and whether the prices may be shown. Changes raise version_ and call the callback, after which a
 * view reads state() again.
 */
#include "TirakCore/history/CalendarMarketSummaryModel.h"

#include "TirakCore/history/TehranMarketDay.h"

#include <utility>

namespace tirak {

CalendarMarketSummaryModel::CalendarMarketSummaryModel(Selection selection, bool persian)
    : CalendarMarketSummaryModel(std::move(selection), persian, Options{})
{
}

CalendarMarketSummaryModel::CalendarMarketSummaryModel(Selection selection, bool persian, Options options)
    : persian_(persian), fetch_(std::move(options.fetch)), clock_(std::move(options.clock)),
      selection_(std::move(selection)), load_(std::move(options.runner))
{
    // An empty clock or fetch function is replaced here, so the other methods use both without a
    // check.
    if (!clock_) clock_ = Clock::system();
    if (!fetch_)
        fetch_ = [](const CivilDay& day, const std::vector<MarketInstrument>& items, std::stop_token stop) {
            return CalendarMarketPrices::fetch(day, items, CalendarMarketPrices::Options{}, stop);
        };
}

CalendarMarketSummaryModel::~CalendarMarketSummaryModel() = default;

void CalendarMarketSummaryModel::setChangeCallback(ChangeCallback callback)
{
    std::lock_guard lock(load_.mutex());
    callback_ = std::move(callback);
}

// Copies the callback while locked and calls it unlocked, so it may call state(), which takes the
// same mutex. The caller must finish its changes first, because the lock is gone on return.
void CalendarMarketSummaryModel::notify(std::unique_lock<std::mutex>& lock)
{
    const ChangeCallback callback = callback_;
    lock.unlock();
    if (callback) callback();
}

// Takes no lock itself; the methods here that use it already hold the mutex, which is not
// recursive.
bool CalendarMarketSummaryModel::isVisible() const
{
    if (selection_.items.empty()) return false;
    return !(selection_.day > CivilDay::from(clock_->now(), TehranMarketDay::zone()));
}

void CalendarMarketSummaryModel::fetch()
{
    if (!isVisible()) {
        load_.cancel();
        // Forgetting the request lets setSelection() and loadAhead() start a load once the day is
        // no longer in the future.
        requested_.reset();
        return;
    }
    Selection selection = selection_;
    requested_ = selection;
    load_.start(
        [fetch = fetch_, selection](std::stop_token stop) { return fetch(selection.day, selection.items, stop); },
        [this, selection](CalendarMarketPrices::Prices prices) {
            prices_ = std::move(prices);
            // Records the selection the load was started for, not the current one. If the
            // selection has changed meanwhile, state() reports loading and does not show these
            // prices under the wrong day.
            loaded_ = selection;
            ++version_;
            if (callback_) callback_();
        });
}

// Starts a load even if this selection is already loaded. The earlier rows stay visible meanwhile,
// because loaded_ still matches.
void CalendarMarketSummaryModel::appear()
{
    std::unique_lock lock(load_.mutex());
    onScreen_ = true;
    fetch();
    ++version_;
    notify(lock);
}

// Stops the load but keeps prices_ and loaded_, so a finished selection can be shown again at
// once.
void CalendarMarketSummaryModel::disappear()
{
    std::lock_guard lock(load_.mutex());
    onScreen_ = false;
    load_.cancel();
    requested_.reset();
}

// Loads before the view appears. It returns false if the view is on screen, the selection is not
// visible, or its prices are already loaded or requested.
bool CalendarMarketSummaryModel::loadAhead()
{
    std::lock_guard lock(load_.mutex());
    if (onScreen_ || !isVisible() || loaded_ == selection_ || requested_ == selection_) return false;
    fetch();
    return true;
}

void CalendarMarketSummaryModel::setSelection(Selection selection)
{
    std::unique_lock lock(load_.mutex());
    // The same selection still loads when its day has since become today:
    // the load was cancelled while the day lay in the future.
    const bool waiting = onScreen_ && isVisible() && requested_ != selection_;
    if (selection == selection_ && !waiting) return;
    selection_ = std::move(selection);
    if (onScreen_) fetch();
    ++version_;
    notify(lock);
}

CalendarMarketSummaryModel::State CalendarMarketSummaryModel::state() const
{
    std::lock_guard lock(load_.mutex());
    State state;
    state.version = version_;
    state.visible = isVisible();
    if (!state.visible) return state;
    // Prices of an earlier selection may still be held here; they count as loading, not as a
    // result.
    if (loaded_ != selection_ || !prices_) {
        state.loading = true;
        return state;
    }
    for (const MarketInstrument& item : selection_.items) {
        Row row;
        row.id = item.id();
        row.name = item.compactName(persian_);
        row.accessibilityLabel = row.name;
        // An instrument without a price keeps its row, with no amount and a label such as "name,
        // Unavailable".
        if (const auto found = prices_->find(item); found != prices_->end()) {
            row.amount = found->second.parts(persian_);
            row.method = methodLabel(found->second.method, persian_);
            row.accessibilityLabel += ", " + row.amount->number + (row.amount->unit.empty() ? "" : " " + row.amount->unit);
            if (row.method) row.accessibilityLabel += ", " + *row.method;
        } else {
            row.accessibilityLabel += ", " + std::string(unavailableText(persian_));
        }
        state.rows.push_back(std::move(row));
    }
    return state;
}

std::string_view CalendarMarketSummaryModel::heading(bool persian)
{
    return persian ? "میانگین قیمت روز" : "Daily average prices";
}

std::string_view CalendarMarketSummaryModel::loadingLabel(bool persian)
{
    return persian ? "دریافت قیمت\u200cهای روز" : "Loading daily prices";
}

std::string_view CalendarMarketSummaryModel::unavailableText(bool persian)
{
    return persian ? "در دسترس نیست" : "Unavailable";
}

std::optional<std::string> CalendarMarketSummaryModel::methodLabel(CalendarMarketPrices::Value::Method method,
                                                                   bool persian)
{
    using Method = CalendarMarketPrices::Value::Method;
    switch (method) {
    // An average needs no label because the heading already says so; the other methods are marked
    // as exceptions to it.
    case Method::average: return std::nullopt;
    case Method::close: return std::string(persian ? "نرخ پایانی" : "Daily close");
    case Method::observation: return std::string(persian ? "آخرین نرخ امروز" : "Latest reading today");
    }
    return std::nullopt;
}

} // namespace tirak
