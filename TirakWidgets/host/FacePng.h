#pragma once

// Rendered faces as PNG files, written for speed: every row filtered against
// the row above and deflated at zlib's fastest level, in strips on several
// threads (each strip ends on a byte boundary, and the strips join into the
// one zlib stream the file holds). Qt's writer tries every filter on every
// row on one thread, which took longer than drawing the face; these files
// are a few per cent larger and decode to the same pixels.

#include <QIODevice>
#include <QImage>

namespace tirak::widgets {

bool writeFacePng(const QImage& image, QIODevice& device);

} // namespace tirak::widgets
