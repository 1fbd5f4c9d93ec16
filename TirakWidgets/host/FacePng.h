#pragma once

// Rendered faces as PNG files, written for speed: every row filtered against
// the row above and deflated at zlib's fastest level as it is made, on the
// calling thread, from one row's worth of memory. Qt's writer tries every
// filter on every row, which took longer than drawing the face; a copy of the
// image in straight alpha, or strips on threads of their own, cost more in
// fresh memory and thread starts than they saved. The files are a few per
// cent larger and decode to the same pixels.

#include <QIODevice>
#include <QImage>

namespace tirak::widgets {

bool writeFacePng(const QImage& image, QIODevice& device);

} // namespace tirak::widgets
