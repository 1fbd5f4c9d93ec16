/*
 * Turns a moment into an item index by dividing the time since the anchor into slots and wrapping
 * over the items. Nothing is stored as time passes: the item list and the anchor decide the
 * answer, so advancing returns a new rotation with a shifted anchor. The constructor's minimum of
 * three items also keeps the modulo in index from dividing by zero.
 */
#include "TirakCore/widgetkit/WidgetPriceRotation.h"

#include <algorithm>
#include <chrono>

namespace tirak {

namespace {

constexpr std::size_t maximumItems = 5;
constexpr std::size_t minimumItems = 3;
constexpr auto slot = std::chrono::seconds(static_cast<long long>(WidgetPriceRotation::interval));

// Whole slots elapsed since the anchor; none before it.
long long elapsedSlots(Date anchor, Date date)
{
    const auto elapsed = std::max(date - anchor, Date::duration::zero());
    return elapsed / slot;
}

bool contains(const std::vector<MarketInstrument>& items, const MarketInstrument& instrument)
{
    return std::find(items.begin(), items.end(), instrument) != items.end();
}

} // namespace

WidgetPriceRotation::WidgetPriceRotation(const std::vector<MarketInstrument>& items, Date anchor) : anchor_(anchor)
{
    for (const MarketInstrument& item : items) {
        if (items_.size() == maximumItems) break;
        if (!contains(items_, item)) items_.push_back(item);
    }
    const MarketInstrument defaults[] = {
        MarketInstrument::fiat(FiatCurrency::usd),
        MarketInstrument::crypto(CryptoAsset::usdt),
        MarketInstrument::crypto(CryptoAsset::btc),
    };
    for (const MarketInstrument& item : defaults) {
        // Given only USDT, this adds USD, skips USDT and stops after BTC.
        if (items_.size() >= minimumItems) break;
        if (!contains(items_, item)) items_.push_back(item);
    }
}

std::size_t WidgetPriceRotation::index(Date date) const
{
    return static_cast<std::size_t>(elapsedSlots(anchor_, date) % static_cast<long long>(items_.size()));
}

Date WidgetPriceRotation::nextChange(Date after) const
{
    return anchor_ + (elapsedSlots(anchor_, after) + 1) * slot;
}

WidgetPriceRotation WidgetPriceRotation::advancing(const MarketInstrument& instrument, Date at) const
{
    const auto found = std::find(items_.begin(), items_.end(), instrument);
    if (found == items_.end()) return *this;
    const auto next = static_cast<long long>((found - items_.begin() + 1) % items_.size());
    // Dating the anchor back makes index(at) equal next: with next 2 the anchor lies 600 s before
    // at, and 600 / 300 = 2.
    return WidgetPriceRotation(items_, at - next * slot);
}

} // namespace tirak
