#pragma once

// Pictures a view draws the same on every paint (a card's rounded fill and
// border, an emblem), painted once into a transparent image at the device's
// pixel ratio and afterwards drawn with one blit. Qt splits every
// antialiased fill taller than about a hundred pixel rows over its thread
// pool and waits for it; a blit of a finished image wakes nobody. Kept in a
// byte-limited cache any thread may use.

#include "TirakCore/views/kit/PictureKey.h"

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QString>

#include <functional>

class QPainter;

namespace tirak::PaintedLayers {

// The panel's backdrops, a page's large cards and every card size in view.
constexpr qsizetype costLimit = 16'777'216; // 16 MiB

// The layer of `size` logical pixels at `ratio` kept under `key` (which names
// everything `paint` depends on besides the size and ratio); painted by
// `paint` into a transparent image on a miss, in logical coordinates.
QImage layer(const QString& key, QSize size, qreal ratio, const std::function<void(QPainter&)>& paint);
// The same under a full key: its size in logical pixels, at its ratio.
QImage layer(const PictureKey& key, const std::function<void(QPainter&)>& paint);

// The layer at the painter's device pixel ratio, drawn with its top left at `at`.
void draw(QPainter& painter, QPointF at, const QString& key, QSize size, const std::function<void(QPainter&)>& paint);

// The device pixel ratio a painter draws at.
qreal ratioOf(const QPainter& painter);

// For tests: whether a layer is held.
bool holds(const QString& key, QSize size, qreal ratio);

} // namespace tirak::PaintedLayers
