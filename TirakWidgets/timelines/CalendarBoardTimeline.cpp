/*
 * Builds the entries and reload time of the calendar and board widgets. `timeline` calls `entry`
 * twice, for now and for the day's end, and fills the span between with copies of the first entry
 * where the background changes. A failed read never escapes `entry`: events are left empty, while
 * a task failure is also flagged.
 */
#include "TirakWidgets/timelines/CalendarBoardTimeline.h"

#include "TirakCore/kit/TirakTheme.h"

#include <future>

namespace tirak::widgets {

TirakProvider::TirakProvider(DataKind kind, std::shared_ptr<const WidgetWorld> world)
    : kind_(kind)
    , world_(std::move(world))
{
}

TirakEntry TirakProvider::placeholder() const
{
    return TirakEntry::sample(*world_, MarketInstrument::crypto(CryptoAsset::usdt));
}

TirakEntry TirakProvider::snapshot(bool preview, WidgetFamily family, const WidgetAppearanceIntent& configuration) const
{
    if (!preview) return entry(world_->now(), family, configuration);
    // A preview skips `entry` and takes only its appearance and background from the configuration.
    TirakEntry sample = placeholder();
    sample.appearance = configuration.resolvedAppearance();
    sample.background = configuration.resolvedBackground();
    return sample;
}

TirakEntry TirakProvider::entry(Date at, WidgetFamily family, const WidgetAppearanceIntent& configuration) const
{
    TirakEntry entry = TirakEntry::starting(*world_, at);
    entry.appearance = configuration.resolvedAppearance();
    entry.background = configuration.resolvedBackground();
    // A small calendar reads neither tasks nor events; a board reads tasks in every size.
    const bool readsTasks = kind_ == DataKind::board || family != WidgetFamily::systemSmall;
    if (kind_ == DataKind::calendar && family != WidgetFamily::systemSmall) {
        // The calendar store is read apart from the task board and awaited first.
        auto events = std::async(std::launch::async, [world = world_, day = entry.day] { return world->events(day); });
        try {
            entry.takeEvents(events.get());
        } catch (...) {
            entry.events.clear(); // no events is never an error for a widget
        }
    }
    if (readsTasks) {
        try {
            entry.takeTasks(world_->tasks());
        } catch (...) {
            entry.cards.clear();
            entry.taskReadFailed = true;
        }
    }
    return entry;
}

EntryTimeline<TirakEntry> TirakProvider::timeline(WidgetFamily family, const WidgetAppearanceIntent& configuration) const
{
    const Date now = world_->now();
    const TirakEntry first = entry(now, family, configuration);
    const Date dayEnd = first.day.interval(world_->zone()).end;
    // Read now, not at midnight, so it holds the tasks as they stand today.
    const TirakEntry nextDay = entry(dayEnd, family, configuration);

    Date reload = dayEnd;
    // At 23:50 with a refresh of 1800 s, for example, midnight would win.
    if (kind_ == DataKind::calendar && family != WidgetFamily::systemSmall)
        reload = std::min(now + std::chrono::duration_cast<Date::duration>(calendarRefresh), dayEnd);

    EntryTimeline<TirakEntry> result;
    result.entries.push_back(first);
    // The copies reuse the data already read and differ only in `when`. A change exactly at
    // `dayEnd` is left out because `nextDay` already stands at that instant.
    if (drawsIllustratedBackground(first.background, world_->simpleWidgets()))
        for (const Date change : TirakTheme::widgetBackgroundChanges(now, dayEnd))
            if (change < dayEnd) {
                TirakEntry copy = first;
                copy.when = change;
                result.entries.push_back(std::move(copy));
            }
    result.entries.push_back(nextDay);
    result.reloadAfter = reload;
    return result;
}

} // namespace tirak::widgets
