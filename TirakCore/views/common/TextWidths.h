#pragma once

// The advance of a line of text in a font, remembered: a layout asks a label
// for its size many times, and each answer would shape the text again. Any
// thread may ask; the answers are exactly QFontMetricsF's.

#include <QFont>
#include <QString>

namespace tirak::TextWidths {

constexpr int entryLimit = 4096;

// QFontMetricsF(font).horizontalAdvance(text), shaped once per font and text.
qreal advance(const QFont& font, const QString& text);

} // namespace tirak::TextWidths
