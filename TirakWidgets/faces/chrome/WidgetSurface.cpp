/*
 * Turns a widget's settings and its environment into a finished drawing plan. The constructor
 * settles every choice once through decide and copies the outcome into the context, so the layers
 * and the face agree on scheme and artwork. plan then only reads that state and appends from the
 * bottom up: base, price backdrop, scene, the face's body and the brand tab. Since later items
 * cover earlier ones, that order must be kept.
 */
#include "TirakWidgets/faces/chrome/WidgetSurface.h"

#include "TirakWidgets/faces/chrome/WidgetChrome.h"

#include <QLinearGradient>

namespace tirak::widgets::face {

void SurfaceInputs::use(const SurfacePreferences& preferences)
{
    theme = preferences.theme;
    simpleWidgets = preferences.simpleWidgets;
}

// readableScene measures contrast against this same colour, so changing it also changes how far
// scenes are faded.
QColor surfacePaper(bool dark)
{
    return dark ? QColor(16, 30, 68) : QColor::fromRgbF(0.91f, 0.92f, 0.89f);
}

namespace {

// A forced appearance beats the environment's scheme. The app's simpleWidgets setting counts only
// when the background follows the app.
SurfaceDecision decide(const SurfaceInputs& inputs, const SurfaceOptions& options, const WidgetEnvironment& environment)
{
    SurfaceDecision d;
    if (inputs.appearance == WidgetAppearance::light) d.forcedScheme = ColorScheme::light;
    if (inputs.appearance == WidgetAppearance::dark) d.forcedScheme = ColorScheme::dark;
    d.dark = d.forcedScheme.value_or(environment.colorScheme) == ColorScheme::dark;
    d.paper = surfacePaper(d.dark);
    d.simple = inputs.background == WidgetBackgroundStyle::simple
        || (inputs.background == WidgetBackgroundStyle::followApp && inputs.simpleWidgets);
    d.artworkAllowed = !d.simple && !environment.reduceTransparency && !environment.increasedContrast;

    const QMarginsF& margins = environment.contentMargins;
    if (!options.edgeToEdge) {
        d.insets = margins;
        // The tab is 15 high, so a bottom margin of at least 16 keeps the body clear of it: 11
        // becomes 16, while 20 stays.
        if (options.brandTab) d.insets.setBottom(std::max<qreal>(margins.bottom(), 16));
    } else {
        // Edge to edge, only 9 is reserved, so the body's area runs 6 under the 15-high tab.
        d.insets = QMarginsF(0, 0, 0, options.brandTab ? 9 : 0);
    }

    const bool fullColor = environment.renderingMode == RenderingMode::fullColor;
    if (fullColor) {
        // Glass needs a dark scheme that comes from the environment, not a forced one. Ruling out
        // a theme background means a scene always lies on plain paper, as its fading assumes.
        const bool glass = d.dark && !d.forcedScheme && d.artworkAllowed && !options.themeBackground;
        d.base = glass ? BaseLayer::glass : BaseLayer::paper;
    }
    // Not tied to artworkAllowed here, because priceBackdrop makes that check itself through the
    // context.
    d.priceLayer = options.market.has_value();
    d.sceneLayer = options.themeBackground && d.artworkAllowed && fullColor;
    return d;
}

} // namespace

WidgetSurface::WidgetSurface(SurfaceInputs inputs, SurfaceOptions options, const WidgetEnvironment& environment)
    : inputs_(std::move(inputs))
    , options_(std::move(options))
    , environment_(environment)
    , decision_(decide(inputs_, options_, environment_))
{
    // Reads the members, not the `inputs` and `options` parameters, which have been moved from by
    // now.
    context_.family = environment.family;
    context_.persian = inputs_.persian;
    context_.dark = decision_.dark;
    context_.rendering = environment.renderingMode;
    context_.artworkEnabled = decision_.artworkAllowed;
    context_.showsContainerBackground = environment.showsContainerBackground;
    context_.date = inputs_.date;
}

FacePlan WidgetSurface::plan(const FaceContent& face) const
{
    FacePlan plan;
    plan.size = context_.size();
    const QRectF bounds(QPointF(), plan.size);

    // Background, bottom layer first.
    if (decision_.base == BaseLayer::paper) {
        ShapeItem paper;
        paper.rect = bounds;
        paper.fill = decision_.paper;
        paper.tag = QStringLiteral("surface.paper");
        plan.items.emplace_back(std::move(paper));
    } else if (decision_.base == BaseLayer::glass) {
        // A desktop widget has no material behind it to blur: a translucent
        // dark tint stands in for the thin material.
        ShapeItem material;
        material.rect = bounds;
        material.fill = QColor(28, 30, 38, 170);
        material.tag = QStringLiteral("surface.material");
        plan.items.emplace_back(std::move(material));
        ShapeItem paper;
        paper.rect = bounds;
        paper.fill = decision_.paper;
        paper.opacity = 0.56;
        paper.tag = QStringLiteral("surface.glassPaper");
        plan.items.emplace_back(std::move(paper));
        QColor jade = context_.jade();
        jade.setAlphaF(0.09f);
        QLinearGradient gradient(bounds.topLeft(), bounds.bottomRight());
        gradient.setColorAt(0, jade);
        // The glow fades out by the middle of the diagonal, and the last stop keeps the other half
        // clear.
        gradient.setColorAt(0.5, Qt::transparent);
        gradient.setColorAt(1, Qt::transparent);
        ShapeItem glow;
        glow.rect = bounds;
        glow.fill = QBrush(gradient);
        glow.tag = QStringLiteral("surface.glassGlow");
        plan.items.emplace_back(std::move(glow));
    }
    if (decision_.priceLayer && options_.market)
        layoutInto(plan, priceBackdrop(context_, *options_.market, BackdropLayout::face), bounds, Qt::LeftToRight);
    if (decision_.sceneLayer)
        if (auto scene = sceneArtwork(inputs_.theme, inputs_.date, decision_.dark, bounds)) plan.items.emplace_back(std::move(*scene));

    if (face.widgetURL.isValid())
        plan.regions.push_back({bounds, face.widgetURL, std::nullopt, face.accessibility, QStringLiteral("widget.url")});

    // The face in its insets (leading and trailing follow the direction).
    const QMarginsF& insets = decision_.insets;
    // Insets treat left as leading. With left 16 and right 10, a right-to-left face gets 10 on its
    // left side and 16 on its right.
    const bool rtl = context_.direction() == Qt::RightToLeft;
    const QRectF inner = bounds.adjusted(rtl ? insets.right() : insets.left(), insets.top(),
                                         -(rtl ? insets.left() : insets.right()), -insets.bottom());
    // The unbounded frame makes the body take the whole inner area, pinned to its top leading
    // corner. Without a body the plan still has its background and tab.
    if (face.body)
        layoutInto(plan, frame(face.body, {.maxWidth = unbounded, .maxHeight = unbounded, .alignment = Alignment::topLeading()}),
                   inner, context_.direction());

    if (options_.brandTab) {
        // Placed against the full bounds, not the insets, so the tab touches the bottom edge and
        // stays centred whatever the margins. It is laid out left to right even on a Persian face.
        const NodePtr tab = brandTab(context_, false);
        const QSizeF size = tab->measure(Proposal::ideal());
        tab->place(QRectF(bounds.center().x() - size.width() / 2, bounds.bottom() - size.height(), size.width(), size.height()),
                   PlaceContext{Qt::LeftToRight}, plan);
    }
    return plan;
}

} // namespace tirak::widgets::face
