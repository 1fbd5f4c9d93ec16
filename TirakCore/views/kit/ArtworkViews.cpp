/*
 * Wraps the painters as widgets that let clicks through and take no focus. Setters store a value
 * and ask for a repaint; colours and appearance are looked up during the paint itself, so a change
 * of mode needs no copy updated here. The emblem view draws a kept image from marketEmblem, while
 * the glyph and backdrop views call their painters directly.
 */
#include "TirakCore/views/kit/ArtworkViews.h"

#include "TirakCore/kit/TirakTheme.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/AppearanceSettings.h"
#include "TirakCore/views/kit/ArtworkPainters.h"
#include "TirakCore/views/kit/PaintedLayers.h"
#include "TirakCore/views/kit/PriceBackdrop.h"
#include "TirakCore/views/kit/TirakImages.h"

#include <QPainter>

namespace tirak {

namespace {

void decorative(QWidget* widget)
{
    // Mouse events pass to whatever lies beneath, so a card stays clickable through its
    // decoration.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setFocusPolicy(Qt::NoFocus);
    // Emblems and backdrops never mirror.
    widget->setLayoutDirection(Qt::LeftToRight);
}

} // namespace

MarketArtworkView::MarketArtworkView(MarketInstrument item, int diameter, QWidget* parent)
    : QWidget(parent)
    , item_(std::move(item))
    , diameter_(diameter)
{
    decorative(this);
    // A fixed square keeps the emblem round, and gives size() its final value before any layout
    // has run, which prepare() relies on.
    setFixedSize(diameter, diameter);
}

void MarketArtworkView::setItem(MarketInstrument item)
{
    item_ = std::move(item);
    // Only schedules a paint; several changes before the next one are drawn together.
    update();
}

void MarketArtworkView::prepare() const
{
    // The returned image is dropped because the call is made to fill the cache. It helps only if
    // size, ratio and mode are still the same at the first paint; otherwise paintEvent makes
    // another.
    marketEmblem(item_, size(), devicePixelRatioF(), AppColorScheme::isDark(), TirakImages::shared());
}

void MarketArtworkView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage emblem =
        marketEmblem(item_, size(), PaintedLayers::ratioOf(painter), AppColorScheme::isDark(), TirakImages::shared());
    // The emblem carries its device pixel ratio, so drawing it at the origin fills the widget in
    // logical units. A null emblem draws nothing.
    painter.drawImage(QPointF(), emblem);
}

NavigationIconView::NavigationIconView(NavigationGlyph glyph, bool selected, QWidget* parent)
    : QWidget(parent)
    , glyph_(glyph)
    , selected_(selected)
{
    decorative(this);
}

void NavigationIconView::setSelected(bool selected)
{
    selected_ = selected;
    update();
}

void NavigationIconView::setColor(std::optional<QColor> color)
{
    // An empty value goes back to the palette's text colour, which is read at paint time.
    color_ = std::move(color);
    update();
}

void NavigationIconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintNavigationIcon(painter, QRectF(rect()), glyph_, selected_,
                        color_.value_or(palette().color(QPalette::WindowText)), TirakImages::shared());
}

PriceBackdropView::PriceBackdropView(MarketInstrument item, BackdropLayout layout, bool monochrome, bool forWidget,
                                     Preferences& defaults, AppearanceSettings& appearance, QWidget* parent)
    : QWidget(parent)
    , item_(std::move(item))
    , layout_(layout)
    , monochrome_(monochrome)
    , forWidget_(forWidget)
    , defaults_(defaults)
    , appearance_(appearance)
{
    // Preferences and appearance are held by reference, so both must outlive this view.
    decorative(this);
    // A new palette repaints by itself; the settings bring the accessibility wishes.
    connect(&appearance_, &AppearanceSettings::changed, this, qOverload<>(&QWidget::update));
}

void PriceBackdropView::setItem(MarketInstrument item)
{
    item_ = std::move(item);
    update();
}

void PriceBackdropView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const AppearanceState& state = appearance_.state();
    BackdropOptions options;
    options.layout = layout_;
    options.monochrome = monochrome_;
    options.forWidget = forWidget_;
    // Asks about this widget, unlike the emblem view, which asks without naming one.
    options.dark = AppColorScheme::isDark(*this);
    // Read at every paint instead of being stored, so the next repaint uses the current
    // preference.
    options.simplePriceCards = TirakAppearance::simplePriceCards(defaults_);
    options.reduceTransparency = state.reduceTransparency;
    options.increasedContrast = state.increasedContrast;
    PriceBackdrops::shared().paint(painter, QRectF(rect()), item_, options);
}

} // namespace tirak
