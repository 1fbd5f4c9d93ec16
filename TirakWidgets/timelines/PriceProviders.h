#pragma once

// The providers of the single-price widget and of the three-price widgets
// (market prices, calendar and markets, price list).

#include "TirakWidgets/configuration/ConfigurationIntents.h"
#include "TirakWidgets/timelines/PriceTimeline.h"

#include <memory>

namespace tirak::widgets {

class AssetProvider {
public:
    explicit AssetProvider(std::shared_ptr<const WidgetWorld> world) : world_(std::move(world)) {}

    TirakEntry placeholder() const;
    // Previews show the sample; otherwise the cached prices, never a request.
    TirakEntry snapshot(bool preview, const AssetSelection& configuration) const;
    EntryTimeline<TirakEntry> timeline(const AssetSelection& configuration) const;
    TirakEntry entry(const AssetSelection& configuration, bool refresh) const;

private:
    std::shared_ptr<const WidgetWorld> world_;
};

class ThreePriceProvider {
public:
    explicit ThreePriceProvider(std::shared_ptr<const WidgetWorld> world) : world_(std::move(world)) {}

    TirakEntry placeholder() const { return sample(ThreePricesIntent{}); }
    TirakEntry snapshot(bool preview, const ThreePricesIntent& configuration) const;
    EntryTimeline<TirakEntry> timeline(const ThreePricesIntent& configuration) const;
    TirakEntry entry(const ThreePricesIntent& configuration, bool refresh) const;
    TirakEntry sample(const ThreePricesIntent& configuration) const;

private:
    std::shared_ptr<const WidgetWorld> world_;
};

// The entry every price provider starts from: now, the language, the
// configuration's appearance and the shared favourites.
TirakEntry priceEntryStart(const WidgetWorld& world, const WidgetAppearanceIntent& configuration);

} // namespace tirak::widgets
