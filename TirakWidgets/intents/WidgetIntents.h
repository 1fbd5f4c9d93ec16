#pragma once

// The two interactive intents of the widgets: move a task on from the board
// widget, and show the next price of a rotating widget at once.

#include "TirakCore/tasks/BoardTask.h"
#include "TirakWidgets/host/WidgetBundleInterface.h"
#include "TirakWidgets/timelines/RotatingPriceTimeline.h"
#include "TirakWidgets/timelines/TirakEntry.h"
#include "TirakWidgets/timelines/WidgetWorld.h"

#include <QStringList>

namespace tirak::widgets {

struct AdvanceTask {
    static inline const QString name = QStringLiteral("AdvanceTask");

    QString task;         // the task's UUID text
    QString currentStage; // the column it showed in: "todo", "inProgress" or "done"

    AdvanceTask() = default;
    explicit AdvanceTask(const BoardTask& card);
    static AdvanceTask from(const WidgetIntent& intent);
    WidgetIntent intent() const;

    // Moves the task on when it still sits in `currentStage`, then reloads the
    // board and calendar widgets. A malformed id or a stage that cannot move
    // on changes nothing and succeeds; a store failure fails and reloads nothing.
    IntentResult perform(const WidgetWorld& world) const;
};

struct NextWidgetPrice {
    static inline const QString name = QStringLiteral("NextWidgetPrice");

    QStringList prices; // instrument ids in rotation order
    QString current;    // the id on show

    NextWidgetPrice() = default;
    explicit NextWidgetPrice(const TirakEntry& entry);
    static NextWidgetPrice from(const WidgetIntent& intent);
    WidgetIntent intent() const;

    // Moves the rotation on; writes nothing when the price on show is unknown
    // or not among the prices. The host rebuilds the widget afterwards.
    IntentResult perform(PriceRotationStore& store) const;
};

} // namespace tirak::widgets
