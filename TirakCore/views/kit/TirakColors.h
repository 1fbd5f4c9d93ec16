#pragma once

// The palette's colours as QColors for one appearance, plus the two label
// colours. Every view takes its colours from here (or from the application
// palette, which AppColorScheme builds from the same table).

#include "TirakCore/kit/TirakPalette.h"

#include <QColor>

namespace tirak {

struct TirakColors {
    static QColor resolve(const AdaptiveColor& color, bool dark)
    {
        return QColor::fromRgb(QRgb(0xFF000000u | color.resolve(dark)));
    }

    static QColor jade(bool dark) { return resolve(TirakPalette::jade, dark); }
    static QColor holiday(bool dark) { return resolve(TirakPalette::holiday, dark); }
    static QColor paper(bool dark) { return resolve(TirakPalette::paper, dark); }
    static QColor card(bool dark) { return resolve(TirakPalette::card, dark); }
    static QColor line(bool dark) { return resolve(TirakPalette::line, dark); }
    static QColor selectedFill(bool dark) { return resolve(TirakPalette::selectedFill, dark); }
    static QColor gold(bool dark) { return resolve(TirakPalette::gold, dark); }
    static QColor panel(bool dark) { return resolve(TirakPalette::panel, dark); }
    static QColor navy() { return resolve(TirakPalette::navy, false); }
    static QColor brandCyan() { return resolve(TirakPalette::brandCyan, false); }
    static QColor sceneryShade() { return QColor(0, 0, 0, qRound(255 * TirakPalette::sceneryShadeOpacity)); }
    // Primary and secondary text: near-black or near-white label colours.
    static QColor ink(bool dark) { return dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217); }
    // Strong enough for 4.5:1 on paper and on cards over the scenery.
    static QColor muted(bool dark) { return dark ? QColor(255, 255, 255, 170) : QColor(0, 0, 0, 150); }
};

} // namespace tirak
