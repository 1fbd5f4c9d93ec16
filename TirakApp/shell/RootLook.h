#pragma once

// What the main window root and the panel shell set for every page under
// them: direction, locale, body typeface and the jade accent.

class QWidget;

namespace tirak {

void applyRootLook(QWidget* root, bool fa);

} // namespace tirak
