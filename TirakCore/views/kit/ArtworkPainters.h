#pragma once

// Painting helpers of the visual kit. Each takes a QPainter and the rectangle
// to fill, so a widget face paints them as easily as a window; artwork is
// decorative, and an absent file simply leaves its place empty.

#include "TirakCore/views/kit/PictureKey.h"
#include "TirakCore/kit/NavigationGlyph.h"
#include "TirakCore/kit/TirakTheme.h"
#include "TirakCore/market/MarketInstrument.h"

#include <QColor>
#include <QIcon>
#include <QImage>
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
// What paintMarketArtwork draws into a `size` square at a device pixel
// ratio, made once and then kept: in memory, and on disk when it comes from a
// file of the bundle, so a later start draws it without decoding the artwork.
QImage marketEmblem(const MarketInstrument& item, QSize size, qreal ratio, bool dark, TirakImages& images);
// A coin's logo fitted in a circle, no ring; an empty circle when absent.
void paintCoinLogo(QPainter& painter, const QRectF& rect, CryptoAsset asset, TirakImages& images);
// A listing's backdrop photograph filling `rect`, clipped to it.
void paintListedArtwork(QPainter& painter, const QRectF& rect, std::string_view listingID, TirakImages& images);

// A sidebar glyph tinted with `color`, fitted in `rect` keeping its aspect.
void paintNavigationIcon(QPainter& painter, const QRectF& rect, NavigationGlyph glyph, bool selected,
                         const QColor& color, TirakImages& images);

// A glyph of the bundle ("nav-tasks", "symbol-photo.on.rectangle") as an
// icon in one colour, for buttons, menus and labels; null when absent.
QIcon symbolIcon(const std::string& name, const QColor& color, int size = 16);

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

// A scene's own illustration (the iran theme's file), full size or as the
// widgets' 512-pixel thumbnail; none when the file is absent.
std::optional<QImage> sceneIllustration(IranScene scene, TirakImages& images);
std::optional<QImage> sceneWidgetIllustration(IranScene scene, TirakImages& images);
// A theme's full backdrop for a scene, and the widgets' turning background
// (the thumbnail of the scene of the three-hour slot of `date`).
std::optional<QImage> themeImage(TirakTheme theme, IranScene scene, TirakImages& images);
std::optional<QImage> themeWidgetImage(TirakTheme theme, Date date, TirakImages& images);
// The key the widget scene of resource `name` is kept under.
PictureKey widgetSceneKey(const std::string& name);

} // namespace tirak
