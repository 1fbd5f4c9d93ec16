#pragma once

// The few line glyphs of the support form (envelope, close, check, send,
// and the two status marks), drawn as strokes on a 24-unit grid like the
// outline icon set of the views, tinted with one colour.

#include <QColor>
#include <QRectF>

class QPainter;

namespace tirak {

enum class SupportGlyph { envelope, close, check, send, checkCircle, alertCircle };

void paintSupportGlyph(QPainter& painter, const QRectF& rect, SupportGlyph glyph, const QColor& color);

} // namespace tirak
