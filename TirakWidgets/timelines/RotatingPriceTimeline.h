#pragma once

// The rotating price widget: three to five prices, one at a time, turning
// every 300 s from an anchor kept in the shared preferences, so that every
// reload and every arrow tap agree on which price shows.

#include "TirakCore/widgetkit/WidgetPriceRotation.h"
#include "TirakWidgets/configuration/ConfigurationIntents.h"
#include "TirakWidgets/timelines/PriceTimeline.h"

#include <memory>
#include <mutex>
#include <string>

namespace tirak::widgets {

class PriceRotationStore {
public:
    static constexpr const char* keyPrefix = "widget.priceRotation.";

    explicit PriceRotationStore(std::shared_ptr<const WidgetWorld> world) : world_(std::move(world)) {}

    // "widget.priceRotation." and the ids joined by ".". Catalogue ids never
    // split into other ids at a dot ("BRK.B"), so distinct lists get distinct keys.
    static std::string key(const std::vector<MarketInstrument>& items);

    // The rotation in force at `date`; a missing anchor, one that is not a
    // date, or one later than `date` is replaced by `date`.
    WidgetPriceRotation rotation(const std::vector<MarketInstrument>& items, Date date);
    // Shows the item after `current` from now on.
    void advance(const std::vector<MarketInstrument>& items, const MarketInstrument& current);

private:
    WidgetPriceRotation rotationLocked(const std::vector<MarketInstrument>& items, Date date);

    std::shared_ptr<const WidgetWorld> world_;
    std::mutex mutex_; // one read-then-write of an anchor at a time
};

class RotatingPriceProvider {
public:
    static constexpr int turns = 24;

    RotatingPriceProvider(std::shared_ptr<const WidgetWorld> world, std::shared_ptr<PriceRotationStore> store)
        : world_(std::move(world))
        , store_(std::move(store))
    {
    }

    TirakEntry placeholder() const { return sample(RotatingPricesIntent{}); }
    TirakEntry snapshot(bool preview, const RotatingPricesIntent& configuration) const;
    // The current entry and the next 24 turns; reloaded from the check times
    // alone, since each entry carries its own day.
    EntryTimeline<TirakEntry> timeline(const RotatingPricesIntent& configuration) const;
    // Reads and writes no anchor.
    TirakEntry sample(const RotatingPricesIntent& configuration) const;

private:
    std::pair<TirakEntry, WidgetPriceRotation> load(const RotatingPricesIntent& configuration, bool refresh) const;

    std::shared_ptr<const WidgetWorld> world_;
    std::shared_ptr<PriceRotationStore> store_;
};

} // namespace tirak::widgets
