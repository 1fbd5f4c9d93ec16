#pragma once

// The artwork pieces of the share card, drawn on its dark canvas.

#include "TirakCore/market/MarketInstrument.h"

#include <QRectF>

class QPainter;

namespace tirak {

// The instrument's photograph filling the frame, aligned to the trailing
// edge and fading out towards the bottom; nothing when there is none.
void paintShareCardPhotograph(QPainter& painter, const QRectF& frame, const MarketInstrument& item);

// The Latin brand plate fitted in `rect`, white on the dark card.
void paintShareCardWordmark(QPainter& painter, const QRectF& rect);

// The instrument's circular emblem.
void paintShareCardEmblem(QPainter& painter, const QRectF& rect, const MarketInstrument& item);

} // namespace tirak
