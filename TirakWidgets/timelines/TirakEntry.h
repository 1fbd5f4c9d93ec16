#pragma once

// The timeline entry of every configurable widget: the day, the user's events
// and tasks, both price snapshots and the chosen instruments, and the
// appearance of the widget's configuration. Builders fill what their widget
// needs; the rest keeps its initial value.

#include "TirakCore/calendar/CivilDay.h"
#include "TirakCore/events/SharedEvent.h"
#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/market/MarketSnapshot.h"
#include "TirakCore/rates/FiatSnapshot.h"
#include "TirakCore/tasks/BoardTask.h"
#include "TirakWidgets/configuration/WidgetAppearance.h"
#include "TirakWidgets/host/WidgetBundleInterface.h"

#include <memory>
#include <vector>

namespace tirak::widgets {

struct WidgetWorld;

struct TirakEntry final : WidgetEntry {
    TirakEntry(Date date, CivilDay day);

    Date when;
    CivilDay day;
    bool persian = false;
    WidgetAppearance appearance = WidgetAppearance::system;
    WidgetBackgroundStyle background = WidgetBackgroundStyle::followApp;
    std::vector<SharedEvent> events;
    MarketSnapshot market;
    FiatSnapshot fiat;
    std::vector<MarketInstrument> favorites;
    std::vector<MarketInstrument> selectedPrices; // US dollar, euro, UAE dirham
    MarketInstrument instrument;                  // Tether
    std::vector<BoardTask> cards;
    bool taskReadFailed = false;

    WidgetDate date() const override { return when; }

    // Date, day, language and shared favourites at `date`; everything else initial.
    static TirakEntry starting(const WidgetWorld& world, Date date);
    // The fixed sample of galleries and placeholders: sample prices, one
    // event at 10:00 today, three tasks. Reads nothing but the language,
    // the favourites and the clock.
    static TirakEntry sample(const WidgetWorld& world, const MarketInstrument& instrument);

    // A copy dated `date`, with its day recomputed.
    TirakEntry at(const WidgetWorld& world, Date date) const;
};

// The clock widgets' entry: the price entry, whether the clock shows the
// entry's own date rather than the live time, and whether it feeds a preview.
struct ClockPriceEntry final : WidgetEntry {
    explicit ClockPriceEntry(TirakEntry quote) : quote(std::move(quote)) {}
    TirakEntry quote;
    bool usesScheduledTime = true;
    bool isPreview = false;
    WidgetDate date() const override { return quote.when; }
};

// A timeline of concrete entries, always reloaded after a date.
template <class Entry>
struct EntryTimeline {
    std::vector<Entry> entries;
    Date reloadAfter;

    WidgetTimeline erased() const
    {
        WidgetTimeline timeline;
        for (const auto& entry : entries) timeline.entries.push_back(std::make_shared<Entry>(entry));
        timeline.policy = ReloadPolicy::after(reloadAfter);
        return timeline;
    }
};

} // namespace tirak::widgets
