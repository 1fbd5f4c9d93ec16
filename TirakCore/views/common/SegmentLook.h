#pragma once

// The one look of every segmented control: its segments sit in a rounded
// groove of faint ink, and the selected one is filled with the accent and
// written in the paper's colour, so it stands out on light and on dark paper
// alike (the platform's checked button is only a shade darker, which on dark
// paper reads as the unselected one).

#include <QColor>

class QWidget;

namespace tirak {

struct SegmentLook {
    static QColor groove(bool dark);
    static QColor text(bool dark);
    static QColor selectedFill(bool dark);
    static QColor selectedText(bool dark);

    // Makes `track` the groove and every button in it a segment; the look
    // follows later switches of the application's appearance by itself.
    static void apply(QWidget* track, bool dark);
};

} // namespace tirak
