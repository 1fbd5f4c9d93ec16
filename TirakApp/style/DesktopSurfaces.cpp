/*
 * Paints three layers that lie over one another: a backdrop of panel colour with two glows, the
 * page's scenery, and a translucent card. The free functions take the look as an argument and hold
 * no state, while the widgets read the current look and theme at each paint. A changed appearance
 * therefore shows at the next repaint without being passed to them. The look can also reduce the
 * backdrop to flat paper and leave the card out.
 */
#include "TirakApp/style/DesktopSurfaces.h"

#include "TirakApp/ahead/PreparedAhead.h"
#include "TirakCore/storage/SharedSpace.h"
#include "TirakCore/views/kit/ArtworkPainters.h"
#include "TirakCore/views/kit/PaintedLayers.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakImages.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVBoxLayout>

namespace tirak {
namespace {

QColor withOpacity(QColor color, qreal opacity)
{
    // Multiplies the alpha the colour already has, so a half-clear colour at 0.5 ends at a
    // quarter.
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

// An ellipse fitted to `rect` centred at a unit point, fading from `color` to
// clear at `endFraction` of the bounds.
void paintEllipticalGlow(QPainter& painter, const QRectF& rect, QPointF unitCentre, qreal endFraction,
                         const QColor& color)
{
    // An empty rectangle would scale the painter by zero, which leaves no usable transform.
    if (rect.isEmpty())
        return;
    painter.save();
    // The painter is moved and scaled so that the rectangle becomes a unit square, which turns the
    // round gradient into an ellipse. In 1000 by 600, a centre of (0.05, 0) and an end of 0.77
    // give a glow centred at x = 50 on the top edge, 770 wide and 462 high from the centre.
    painter.translate(rect.left() + unitCentre.x() * rect.width(), rect.top() + unitCentre.y() * rect.height());
    painter.scale(rect.width(), rect.height());
    QRadialGradient gradient(QPointF(0, 0), endFraction);
    gradient.setColorAt(0, color);
    gradient.setColorAt(1, withOpacity(color, 0));
    painter.fillRect(QRectF(-unitCentre.x(), -unitCentre.y(), 1, 1), gradient);
    painter.restore();
}

QPainterPath roundedPath(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    if (radius > 0)
        path.addRoundedRect(rect, radius, radius);
    else
        path.addRect(rect);
    return path;
}

} // namespace

void paintWorkspaceBackdrop(QPainter& painter, const QRectF& rect, bool popover, const SurfaceLook& look)
{
    const qreal radius = popover ? 22 : 0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (look.plainBackdrop()) {
        painter.fillPath(roundedPath(rect, radius), TirakColors::paper(look.dark));
        painter.restore();
        return;
    }
    // The desktop has no blur behind windows: the material is the panel
    // colour, clipped to the rounded shape in the status panel.
    if (radius > 0)
        painter.setClipPath(roundedPath(rect, radius), Qt::IntersectClip);
    painter.fillRect(rect, TirakColors::panel(look.dark));
    paintEllipticalGlow(painter, rect, {0.05, 0}, 0.77,
                        withOpacity(TirakColors::brandCyan(), look.dark ? 0.23 : 0.13));
    // This centre lies just past the right edge, so only the left part of the glow is seen.
    paintEllipticalGlow(painter, rect, {1.04, 0.94}, 0.75,
                        withOpacity(TirakColors::navy(), look.dark ? 0.18 : 0.095));
    painter.restore();
}

void paintPageScenery(QPainter& painter, const QRectF& rect, IranScene scene, TirakTheme theme, bool overMaterial,
                      const SurfaceLook& look)
{
    SceneryOptions options;
    options.theme = theme;
    options.dark = look.dark;
    options.overMaterial = overMaterial;
    options.simpleApp = look.simpleApp;
    options.reduceTransparency = look.reduceTransparency;
    options.increasedContrast = look.increasedContrast;
    paintScenery(painter, rect, scene, options, TirakImages::shared());
}

void paintScenicGlass(QPainter& painter, const QRectF& rect, qreal cornerRadius, const SurfaceLook& look)
{
    if (look.plainGlass())
        return;
    paintGlass(painter, roundedPath(rect, cornerRadius), withOpacity(TirakColors::paper(look.dark), 0.32), look.dark);
}

TirakTheme storedTheme()
{
    return TirakAppearance::theme(SharedSpace::defaults());
}

WorkspaceBackdrop::WorkspaceBackdrop(bool popover, QWidget* parent) : QWidget(parent), popover_(popover)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WorkspaceBackdrop::paintEvent(QPaintEvent* event)
{
    // Only what no opaque layer above covers (the scenery hides all of it but
    // the sidebar): a page switch repaints none of it.
    const QRegion shown = event->region() & visibleRegion();
    if (shown.isEmpty())
        return;
    QPainter painter(this);
    // The backdrop fills its whole rectangle, so the clip is what keeps the covered parts from
    // being painted.
    painter.setClipRegion(shown);
    paintWorkspaceBackdrop(painter, rect(), popover_, SurfaceLook::current());
}

SceneryView::SceneryView(IranScene scene, bool overMaterial, QWidget* parent)
    : QWidget(parent), scene_(scene), overMaterial_(overMaterial)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // On its own paper it covers everything under it, which is then left unpainted.
    setAttribute(Qt::WA_OpaquePaintEvent, !overMaterial_);
}

void SceneryView::setScene(IranScene scene)
{
    if (scene_ == scene)
        return;
    scene_ = scene;
    update();
}

void SceneryView::prepare(IranScene scene)
{
    // Before the first layout there is no size to make a picture for.
    if (size().isEmpty())
        return;
    // At the screen's ratio, so the picture is asked for at the size the window paints it.
    Warm::paint(devicePixelRatioF(), [&](QPainter& painter) {
        // These arguments must stay the same as in paintEvent apart from the scene, or the
        // prepared picture is not the one painted later.
        paintPageScenery(painter, rect(), scene, storedTheme(), overMaterial_, SurfaceLook::current());
    });
}

void SceneryView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    paintPageScenery(painter, rect(), scene_, storedTheme(), overMaterial_, SurfaceLook::current());
}

ScenicGlass::ScenicGlass(qreal outset, qreal cornerRadius, QWidget* parent)
    : QWidget(parent), cornerRadius_(cornerRadius)
{
    auto* layout = new QVBoxLayout(this);
    const int margin = qRound(outset);
    layout->setContentsMargins(margin, margin, margin, margin);
}

void ScenicGlass::setContent(QWidget* content)
{
    // Adds without removing, so call it once per card: a second widget would be stacked below the
    // first.
    layout()->addWidget(content);
}

void ScenicGlass::paintEvent(QPaintEvent*)
{
    const SurfaceLook look = SurfaceLook::current();
    if (look.plainGlass())
        return;
    QPainter painter(this);
    // The half-pixel inset keeps the antialiased edge of the card within the widget.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (!keepsPicture_) {
        paintScenicGlass(painter, card, cornerRadius_, look);
        return;
    }
    // The colours follow the appearance alone.
    const QString key = QStringLiteral("glass|%1|%2").arg(cornerRadius_).arg(look.dark);
    PaintedLayers::draw(painter, QPointF(), key, size(),
                        [&](QPainter& layer) { paintScenicGlass(layer, card, cornerRadius_, look); });
}

} // namespace tirak
