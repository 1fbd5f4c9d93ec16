#pragma once

// The pieces every face stands on: the card plate, the brand wordmark, the
// blue brand tab with its curved lip, the theme scene and the price
// backdrop, each as a node of the layout kit.

#include "TirakCore/kit/PriceBackdropStyle.h"
#include "TirakCore/kit/TirakTheme.h"
#include "TirakCore/market/MarketInstrument.h"
#include "TirakWidgets/faces/chrome/FaceContext.h"
#include "TirakWidgets/faces/kit/FaceLayout.h"

#include <QImage>
#include <QPainterPath>

#include <optional>

namespace tirak::widgets::face {

// A filled shape in the card plate's colour, for a background.
NodePtr cardPlate(const FaceContext& context, ShapeItem::Kind kind = ShapeItem::Kind::rect, qreal radius = 0);

// The wordmark, `width` wide and a third as high, always left to right.
// Nothing (and no space) when the image cannot be read.
NodePtr brandMark(const FaceContext& context, qreal width, bool onBlueTab);
// The wordmark's image: the Latin brand plate as a small thumbnail.
std::optional<QImage> brandMarkImage();

// The tab's outline in a rectangle of `size`: a flat top half as wide as
// its base and softly curved flanks.
QPainterPath brandLip(QSizeF size);
// 78 × 19 hanging from the top edge, 62 × 15 standing on the bottom edge.
NodePtr brandTab(const FaceContext& context, bool topEdge);

// The theme's illustration for the date, filling the space it is given;
// none when there is no image.
std::optional<ImageItem> sceneArtwork(TirakTheme theme, WidgetDate date, bool dark, const QRectF& rect);

// The backdrop of a price card or face: the plate (except on a face) and the
// instrument's artwork when allowed.
NodePtr priceBackdrop(const FaceContext& context, const MarketInstrument& item, BackdropLayout layout);

} // namespace tirak::widgets::face
