#pragma once

// Painting helpers of the visual kit. Each takes a QPainter and the rectangle
// to fill, so a widget face paints them as easily as a window; artwork is
// decorative, and an absent file simply leaves its place empty.

#include "TirakCore/kit/NavigationGlyph.h"
#include "TirakCore/kit/TirakTheme.h"
#include "TirakCore/market/MarketInstrument.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>

#include <optional>

class QPainter;

namespace tirak {

class TirakImages;

// The circular emblem of an instrument: flag, coin logo, gold or commodity
// artwork, or a listing's badge (its backdrop photograph when the badge is
// absent), clipped to a circle of `rect`'s size with a faint ring.
void paintMarketArtwork(QPainter& painter, const QRectF& rect, const MarketInstrument& item, bool dark,
                        TirakImages& images);
// A coin's logo fitted in a circle, no ring; an empty circle when absent.
void paintCoinLogo(QPainter& painter, const QRectF& rect, CryptoAsset asset, TirakImages& images);
// A listing's backdrop photograph filling `rect`, clipped to it.
void paintListedArtwork(QPainter& painter, const QRectF& rect, std::string_view listingID, TirakImages& images);

// A sidebar glyph tinted with `color`, fitted in `rect` keeping its aspect.
void paintNavigationIcon(QPainter& painter, const QRectF& rect, NavigationGlyph glyph, bool selected,
                         const QColor& color, TirakImages& images);

// The glass surface: the panel colour, the tint over it, a faint outline.
void paintGlass(QPainter& painter, const QPainterPath& surface, const std::optional<QColor>& tint, bool dark);

struct SceneryOptions {
    TirakTheme theme = TirakTheme::iran;
    bool dark = false;
    bool overMaterial = false;
    bool simpleApp = false;
    bool reduceTransparency = false;
    bool increasedContrast = false;
};

// A page's illustration: the paper colour (unless over a material), then the
// theme's picture for the scene scaled to fill, under the scenery shade.
void paintScenery(QPainter& painter, const QRectF& rect, IranScene scene, const SceneryOptions& options,
                  TirakImages& images);

} // namespace tirak
