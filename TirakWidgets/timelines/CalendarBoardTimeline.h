#pragma once

// The timelines of the calendar widget and the task board widget: the entry
// for now, copies where the background scene changes, and the entry for the
// next day dated at midnight.

#include "TirakWidgets/configuration/ConfigurationIntents.h"
#include "TirakWidgets/timelines/TirakEntry.h"
#include "TirakWidgets/timelines/WidgetWorld.h"

#include <memory>

namespace tirak::widgets {

class TirakProvider {
public:
    enum class DataKind { calendar, board };

    // Medium and large calendars are rebuilt at least this often.
    static constexpr std::chrono::seconds calendarRefresh{1800};

    TirakProvider(DataKind kind, std::shared_ptr<const WidgetWorld> world);

    TirakEntry placeholder() const;
    // The sample in previews; otherwise the entry for now.
    TirakEntry snapshot(bool preview, WidgetFamily family, const WidgetAppearanceIntent& configuration) const;
    EntryTimeline<TirakEntry> timeline(WidgetFamily family, const WidgetAppearanceIntent& configuration) const;
    // Never fails: a task read failure is recorded in the entry.
    TirakEntry entry(Date at, WidgetFamily family, const WidgetAppearanceIntent& configuration) const;

private:
    DataKind kind_;
    std::shared_ptr<const WidgetWorld> world_;
};

} // namespace tirak::widgets
