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

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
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
    // The tasks, in the board's order: the whole board, or after takeTasks
    // only the ones a face can show.
    std::vector<BoardTask> cards;
    // The size of each lane (to-do, in progress, done) when `cards` holds only
    // what the faces show; none when it holds the whole board.
    std::optional<std::array<std::size_t, 3>> laneSizes;
    bool taskReadFailed = false;

    // What the faces show of a board at most: the first cards of each lane,
    // the first open tasks of the medium list, the open tasks due on the
    // entry's day, and the first cards of the legacy list.
    static constexpr std::size_t cardsPerLane = 3;
    static constexpr std::size_t openShown = 3;
    static constexpr std::size_t dueShown = 3;
    static constexpr std::size_t leadingShown = 10;
    // The day's events a face shows at most.
    static constexpr std::size_t eventsShown = 3;

    // Keeps of `board` what the faces can show, and the lanes' sizes: an
    // entry costs the same at ten tasks or ten thousand.
    void takeTasks(const std::vector<BoardTask>& board);
    // Keeps the first of the day's events, as many as a face shows.
    void takeEvents(std::vector<SharedEvent> dayEvents);
    std::size_t laneSize(TaskColumn column) const;
    std::size_t taskCount() const;

    WidgetDate date() const override { return when; }

    // The medium list's order of to-do tasks: dated first, by day, then by position.
    static bool listedBefore(const BoardTask& a, const BoardTask& b);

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
