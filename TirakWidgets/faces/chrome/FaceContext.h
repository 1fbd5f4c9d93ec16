#pragma once

// What every face reads besides its entry: the family and its size, the
// language, the colour scheme in force (after the widget's own appearance),
// the rendering mode and whether artwork may be drawn; with the four inks,
// the card plate and the app typeface for that context.

#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakWidgets/host/WidgetBundleInterface.h"

#include <QColor>
#include <QFont>
#include <QSizeF>

namespace tirak::widgets::face {

struct FaceContext {
    WidgetFamily family = WidgetFamily::systemSmall;
    bool persian = false;
    bool dark = false;
    RenderingMode rendering = RenderingMode::fullColor;
    bool artworkEnabled = true;
    bool showsContainerBackground = true;
    WidgetDate date{};

    QSizeF size() const { return QSizeF(familySize(family)); }
    bool fullColor() const { return rendering == RenderingMode::fullColor; }
    Qt::LayoutDirection direction() const { return persian ? Qt::RightToLeft : Qt::LeftToRight; }

    // Primary and secondary foreground colours of the scheme.
    QColor primary() const;
    QColor secondary() const;
    QColor jade() const;
    QColor widgetMuted() const;
    QColor adjacentDayInk() const { return secondary(); }
    QColor holidayInk() const;
    QColor selectedFill() const;
    // Hairline dividers.
    QColor separator() const;
    // The translucent plate behind tiles and cards.
    QColor cardPlate() const;

    // The app typeface at a size in points and a QFont weight.
    QFont font(qreal size, int weight = QFont::Normal) const;
    // A text style of the system (caption, callout, title 2 …) at a weight;
    // a negative weight keeps the style's own.
    QFont font(tirak::TextStyle style, int weight = -1) const;
};

} // namespace tirak::widgets::face
