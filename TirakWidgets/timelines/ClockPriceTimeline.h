#pragma once

// The two clock widgets: one to three prices beside the clock, with one entry
// a minute for an hour on top of the price timeline.

#include "TirakWidgets/configuration/ConfigurationIntents.h"
#include "TirakWidgets/timelines/PriceTimeline.h"

#include <memory>

namespace tirak::widgets {

EntryTimeline<ClockPriceEntry> clockPriceTimeline(const WidgetWorld& world, const TirakEntry& entry);

class ClockPriceProvider {
public:
    explicit ClockPriceProvider(std::shared_ptr<const WidgetWorld> world) : world_(std::move(world)) {}

    ClockPriceEntry placeholder() const;
    ClockPriceEntry snapshot(bool preview, const ClockPricesIntent& configuration) const;
    EntryTimeline<ClockPriceEntry> timeline(const ClockPricesIntent& configuration) const;
    TirakEntry load(const ClockPricesIntent& configuration, bool refresh) const;

private:
    std::shared_ptr<const WidgetWorld> world_;
};

} // namespace tirak::widgets
