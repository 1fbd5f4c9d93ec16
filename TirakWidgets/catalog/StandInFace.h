#pragma once

// A plain face for every kind until the real faces are drawn: the kind's
// name, the family and a few values of the entry, on the widget paper, with
// the click regions the real faces will have.

#include "TirakWidgets/host/WidgetBundleInterface.h"

#include <QString>
#include <QStringList>

namespace tirak::widgets {

struct StandInFace {
    QString title;
    QStringList lines;
    bool persian = false;
    std::optional<bool> dark; // none: the environment's scheme
    std::vector<ClickRegion> regions; // rects filled in by paint() when empty
    // Buttons drawn as labelled boxes along the bottom edge, left to right.
    std::vector<std::pair<QString, WidgetIntent>> buttons;
    QUrl link;
    LiveRefresh refresh = LiveRefresh::none;

    FaceResult paint(QPainter& painter, const WidgetEnvironment& environment) const;
};

} // namespace tirak::widgets
