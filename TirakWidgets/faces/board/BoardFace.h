#pragma once

// The task-board widget: the three lanes side by side in the large family,
// a short list of the open tasks otherwise, with buttons that move a task
// one stage on and links to the board and to a new task.

#include "TirakWidgets/faces/chrome/WidgetSurface.h"
#include "TirakWidgets/timelines/TirakEntry.h"

#include <QUrl>

#include <vector>

namespace tirak::widgets::face {

QUrl boardURL();
QUrl newTaskURL();

// The open tasks of the medium list, in order: in progress as stored, then
// to-do by due day (undated last) and position.
std::vector<BoardTask> openTasks(const std::vector<BoardTask>& cards);

// "Today", or the day of the month and the month's name.
QString dueText(const CivilDay& due, const CivilDay& today, bool persian);

FaceContent boardFace(const TirakEntry& entry, const FaceContext& context);

} // namespace tirak::widgets::face
