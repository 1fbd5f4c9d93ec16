#pragma once

// The one face of the legacy set's seven widgets: a column of the kind's
// content on the paper and the theme scene; a tap anywhere opens the kind's
// page.

#include "TirakCore/kit/TirakTheme.h"
#include "TirakWidgets/legacy/LegacyProvider.h"

namespace tirak::widgets {

struct LegacyFaceOptions {
    TirakTheme theme = TirakTheme::iran;
    bool simpleWidgets = false;
};

// The kind's link: the day, the prices page, the board or the price shown.
QUrl legacyWidgetURL(LegacyKind kind, const TirakEntry& entry);

// "Task board", "Tasks unavailable", "No tasks yet" and "Last known" in the
// entry's language.
QString legacyBoardTitle(bool persian);
QString legacyTasksUnavailable(bool persian);
QString legacyNoTasks(bool persian);

// The cards a board widget lists: the first 10 in the large family, 4 otherwise.
std::size_t legacyCardLimit(WidgetFamily family);

// The month title and grid of the legacy face in `rect`; the height used.
double paintLegacyMonth(QPainter& painter, const QRectF& rect, const TirakEntry& entry, WidgetFamily family, bool dark);

FaceResult paintLegacyWidgetFace(QPainter& painter, LegacyKind kind, const TirakEntry& entry,
                                 const WidgetEnvironment& environment, const LegacyFaceOptions& options);

} // namespace tirak::widgets
