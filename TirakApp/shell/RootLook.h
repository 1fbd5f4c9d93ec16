#pragma once

// What the main window root and the panel shell set for every page under
// them: direction, locale, body typeface and the jade accent.

class QWidget;

namespace tirak {

void applyRootLook(QWidget* root, bool fa);

// Once a page area is rebuilt (a language or colour switch): the pixmaps Qt
// keeps for the old one (style parts, scaled icons) are keyed by palettes and
// icons nothing uses any more. Kept, each switch adds its own set, up to the
// pixmap cache's limit; the new pages make theirs as they are painted.
void releaseOldLook();

} // namespace tirak
