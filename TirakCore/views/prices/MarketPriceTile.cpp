/*
 * Shows an instrument's price in two forms: a painted card that works out its own quote from
 * shared snapshots, and a list row that is handed a finished quote. In both, new data goes through
 * present(), which fills the labels and ends in restyle() for the colours, since the movement
 * colour depends on the quote. The card also paints its own background: a fill, an optional
 * picture, patches of paper under texts that would not read on that picture, then the border. The
 * patches are measured against the laid-out labels and remembered, both per card and across cards.
 * prepare() can do that work before the first paint.
 */
#include "TirakCore/views/prices/MarketPriceTile.h"

#include "TirakCore/kit/PriceBackdropStyle.h"
#include "TirakCore/kit/TirakTheme.h"
#include "TirakCore/views/common/ShrinkingLabel.h"
#include "TirakCore/views/kit/AppearanceSettings.h"
#include "TirakCore/views/kit/ArtworkViews.h"
#include "TirakCore/views/kit/BackdropScrim.h"
#include "TirakCore/views/kit/PaintedLayers.h"
#include "TirakCore/views/kit/PriceBackdrop.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakCore/views/prices/MarketAmount.h"
#include "TirakCore/views/prices/MarketFavoriteButton.h"
#include "TirakCore/views/prices/PriceLabels.h"
#include "TirakCore/views/tools/ToolWidgets.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <unordered_map>

namespace tirak {

namespace {

QString tooltipText(bool fa) { return fa ? QString::fromUtf8("نمایش جزئیات قیمت") : QStringLiteral("Show price details"); }

// Labels made here ignore the mouse, so a press on the text reaches the button underneath and
// counts as a click on the card or row.
ShrinkingLabel* label(qreal minScale, const QFont& font, Qt::Alignment alignment, QWidget* parent)
{
    auto* text = new ShrinkingLabel(minScale, parent);
    text->setFont(font);
    text->setAlignment(alignment);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    return text;
}

// The unit caption of a card: Persian face only for metals and commodities.
bool unitIsPersian(const MarketInstrument& item, bool fa)
{
    if (!fa) return false;
    if (item.kind() == MarketInstrument::Kind::metal) return true;
    const ListedInstrument* listed = item.asListed();
    return listed && listed->group == ListedGroup::commodity;
}

// A missing value becomes a null string, which clears the label it is set on.
QString optionalText(const std::optional<std::string>& text)
{
    return text ? QString::fromStdString(*text) : QString();
}

} // namespace

// The trailing margin of the full card keeps the amounts clear of the heart: the column ends 15 +
// 23 = 38 pixels from the right edge, while the heart button begins 7 + 29 = 36 pixels from it.
// The compact card has no heart and so no such margin. Change these numbers together with
// resizeEvent().
const MarketPriceTile::Measures& MarketPriceTile::measures(bool compact)
{
    static const Measures full{140, 19, 9, 34, 15, 1, 23, 12, 28, 15, 14, 12, 0.76};
    static const Measures small{78, 13, 4, 19, 12, 0, 0, 10, 18, 8, 6, 5, 0.69};
    return compact ? small : full;
}

// Builds the labels empty and lets present() fill them at the end, so quote_ starts as unavailable
// and is replaced before the constructor returns. The arguments item and prices are moved from in
// the initialiser list; the body has to use item_ and prices_. The preferences and appearance
// settings are kept by reference and must outlive the card.
MarketPriceTile::MarketPriceTile(MarketInstrument item, std::shared_ptr<const PriceSnapshots> prices, Date now, bool fa,
                                 bool compact, Preferences& defaults, AppearanceSettings& appearance, QWidget* parent)
    : QAbstractButton(parent), item_(std::move(item)), prices_(std::move(prices)), now_(now), fa_(fa),
      compact_(compact), defaults_(defaults), appearance_(appearance), quote_(MarketPriceDisplay::unavailable())
{
    const Measures& m = measures(compact_);
    // Persian keeps the name on the right over a price on the left; English
    // puts the name on the left, beside its emblem.
    setLayoutDirection(Qt::LeftToRight);
    setFixedHeight(m.height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setObjectName((compact_ ? QStringLiteral("menu.quote.") : QStringLiteral("markets.quote."))
                  + QString::fromStdString(item_.id()));
    setAccessibleName(QString::fromStdString(item_.name(fa_)));

    auto* content = new QVBoxLayout(this);
    content->setContentsMargins(m.padH, m.padTop, m.padH, m.padBottom);
    content->setSpacing(0);

    // AlignAbsolute keeps the side as written, so it is not mirrored if a layout direction turns
    // right to left.
    const Qt::Alignment nameSide = (fa_ ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    auto* heading = new QHBoxLayout;
    heading->setSpacing(m.headingSpacing);
    auto* artwork = new MarketArtworkView(item_, m.artwork, this);
    artwork->setFixedSize(m.artwork, m.artwork);
    artwork->setAttribute(Qt::WA_TransparentForMouseEvents);
    heading->addWidget(artwork, 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    name_ = label(0.84, TirakFonts::font(m.nameSize, QFont::DemiBold, fa_), nameSide, this);
    name_->setText(QString::fromStdString(compact_ ? item_.compactName(fa_) : item_.name(fa_)));
    names->addWidget(name_);
    // The unit line and the heart exist in the full card alone; unit_ and favorite_ stay null in
    // the compact one, and code that touches them has to check first.
    if (!compact_) {
        unit_ = label(0.85, TirakFonts::font(TextStyle::caption, unitIsPersian(item_, fa_)), nameSide, this);
        // Read in the language's direction: a share's symbol comes first in
        // either, and a Persian fund unit elides at its end.
        unit_->setTextDirection(fa_ ? Qt::RightToLeft : Qt::LeftToRight);
        unit_->setText(marketUnit(item_, fa_));
        names->addWidget(unit_);
    }
    // The names take every pixel the emblem leaves.
    heading->addLayout(names, 1);
    content->addLayout(heading);
    content->addSpacing(2);
    // Takes the spare height, which holds the heading at the top and the amounts at the bottom of
    // the fixed-height card.
    content->addStretch(1);

    auto* column = new QVBoxLayout;
    column->setSpacing(m.columnSpacing);
    column->setContentsMargins(0, 0, m.columnTrailing, 0);
    change_ = label(1, TirakFonts::font(m.lineSize, QFont::Medium, false), Qt::AlignLeft, this);
    change_->setForceLeftToRight(true);
    column->addWidget(change_);
    amount_ = new MarketAmount(QString(), false, fa_, m.amountSize, this);
    column->addWidget(amount_);
    // The compact card's toman estimate shrinks further rather than lose its unit.
    secondary_ = label(compact_ ? 0.6 : 0.82, TirakFonts::font(m.lineSize, QFont::Normal, false), Qt::AlignLeft, this);
    secondary_->setForceLeftToRight(true);
    secondary_->setElidesWholeWords(true);
    column->addWidget(secondary_);
    content->addLayout(column);

    if (!compact_) {
        favorite_ = new MarketFavoriteButton(item_, fa_, this);
        // The heart is in no layout: resizeEvent() places it, and raising it keeps it above the
        // labels so that it gets its own clicks.
        favorite_->raise();
    }
    // A repaint is enough here, because paintEvent() reads the appearance state anew through
    // showsArtworkBackdrop() and backdrop().
    connect(&appearance_, &AppearanceSettings::changed, this, qOverload<>(&QWidget::update));
    restyle();
    present();
}

// A null pointer is accepted and shows the price as unavailable. The snapshots are shared and
// const, so many cards can present from one pair without copying it.
void MarketPriceTile::setPrices(std::shared_ptr<const PriceSnapshots> prices)
{
    prices_ = std::move(prices);
    present();
}

// The quote depends on the moment as well as on the snapshots, so a new time has to work it out
// again even when the prices are the same.
void MarketPriceTile::setNow(Date now)
{
    if (now == now_) return;
    now_ = now;
    present();
}

// Works out the quote first, then hands its parts to the labels, the tooltip and the accessible
// description. Optional lines are hidden as well as emptied, which takes them out of the layout
// and out of inkedAreas(). The colours come last because restyle() reads the movement from the new
// quote_.
void MarketPriceTile::present()
{
    quote_ = prices_ ? MarketPriceDisplay::quote(item_, prices_->crypto, prices_->fiat, now_, fa_)
                     : MarketPriceDisplay::unavailable();
    change_->setText(optionalText(quote_.change));
    change_->setVisible(quote_.change.has_value());
    amount_->setAmount(QString::fromStdString(quote_.primary), quote_.asOf.has_value());
    secondary_->setText(quote_.secondary ? leftToRightIsolated(optionalText(quote_.secondary)) : QString());
    secondary_->setVisible(quote_.secondary.has_value());
    // A refresh that brings nothing new changes nothing here.
    if (const QString tip = quote_.primaryNote ? optionalText(quote_.primaryNote) : tooltipText(fa_); tip != toolTip())
        setToolTip(tip);
    if (const QString spoken = spokenValue() + QStringLiteral(". ") + hint(fa_); spoken != accessibleDescription())
        setAccessibleDescription(spoken);
    restyle();
}

QString MarketPriceTile::spokenValue() const { return spokenPrice(quote_, item_, fa_); }

QString MarketPriceTile::hint(bool fa) { return tooltipText(fa); }

// Asks the preference and the appearance state on each call and keeps no copy, so painting and
// prepare() follow a changed setting without being told.
bool MarketPriceTile::showsArtworkBackdrop() const
{
    const AppearanceState& state = appearance_.state();
    return PriceBackdropStyle::isShown(false, TirakAppearance::simplePriceCards(defaults_), state.reduceTransparency,
                                       state.increasedContrast);
}

// Ink colours are pushed into the labels, so they have to be set again whenever the quote or the
// palette changes. What the card paints itself picks its colours at paint time.
void MarketPriceTile::restyle()
{
    const bool dark = isDarkPalette(*this);
    name_->setColor(TirakColors::ink(dark));
    if (unit_) unit_->setColor(TirakColors::muted(dark));
    change_->setColor(marketMovementColor(quote_, dark));
    secondary_->setColor(TirakColors::muted(dark));
}

std::vector<std::pair<QRectF, QColor>> MarketPriceTile::inkedAreas(bool dark) const
{
    std::vector<std::pair<QRectF, QColor>> areas;
    const auto text = [&](const ShrinkingLabel* label, const QColor& ink) {
        // Asks whether the label would show once the card does, not whether it is on screen now;
        // otherwise prepare() would find no texts on a card that is still hidden.
        if (!label || !label->isVisibleTo(this)) return;
        const QRectF area = label->drawnArea();
        // drawnArea() is in the label's own coordinates; the shift brings it into the card's, in
        // which the picture is measured and the patches are painted.
        if (!area.isEmpty()) areas.emplace_back(area.translated(label->mapTo(this, QPoint(0, 0))), ink);
    };
    text(name_, TirakColors::ink(dark));
    text(unit_, TirakColors::muted(dark));
    text(change_, marketMovementColor(quote_, dark));
    // Number and unit: the unit's muted ink is the weaker of the two.
    areas.emplace_back(amount_->drawnArea().translated(amount_->mapTo(this, QPoint(0, 0))), TirakColors::muted(dark));
    text(secondary_, TirakColors::muted(dark));
    // The 29-pixel button is cut by 6 on each side to a 17-pixel square, close around the
    // 12.5-wide heart, so that empty button margin does not call for paper.
    if (favorite_)
        areas.emplace_back(QRectF(favorite_->geometry()).adjusted(6, 6, -6, -6),
                           favorite_->isFavorite() ? TirakColors::gold(dark) : TirakColors::muted(dark));
    return areas;
}

// Answers from three places in turn: the last result of this card, the table shared by the cards,
// and a fresh reading of the picture's pixels. The returned reference points at scrims_ and holds
// until the next call that measures something different.
const std::vector<QRectF>& MarketPriceTile::scrimsOver(const QImage& layer, qreal ratio, bool dark)
{
    // Everything the answer depends on goes into this key. Moving a label by a pixel, another
    // palette, another screen ratio or a new picture makes it unequal; an input added to the
    // measuring below has to be added here too.
    ScrimsMeasured now{layer.cacheKey(), ratio, TirakColors::card(dark), inkedAreas(dark)};
    if (now == scrimsMeasured_) return scrims_;
    // Cards made again over the same picture with the same texts (a page
    // rebuilt for a language or a search) take the answer of the last ones.
    static std::unordered_multimap<qint64, std::pair<ScrimsMeasured, std::vector<QRectF>>> measured;
    // Several entries can share one picture, as cards with different texts or sizes of text may
    // stand on it, so the picture's key only narrows the search and the full comparison decides.
    const auto [from, to] = measured.equal_range(now.layer);
    const auto known = std::find_if(from, to, [&](const auto& entry) { return entry.second.first == now; });
    if (known != to) {
        scrims_ = known->second.second;
    } else {
        scrims_.clear();
        // Only areas whose ink does not read on the picture are kept. An empty result is a valid
        // answer and is remembered like the others.
        for (const auto& [area, ink] : now.inked)
            if (!BackdropScrim::reads(layer, ratio, now.base, area, ink)) scrims_.push_back(area);
        // A few cards' worth per picture; old pictures are dropped wholesale.
        if (measured.size() >= 1024) measured.clear();
        // Stores a copy of the key, so this has to come before the key is moved into
        // scrimsMeasured_.
        measured.emplace(now.layer, std::pair{now, scrims_});
    }
    scrimsMeasured_ = std::move(now);
    return scrims_;
}

// Only the width is a wish: the height is fixed in the constructor from the same measures, so both
// hints repeat it.
QSize MarketPriceTile::sizeHint() const { return {compact_ ? 110 : 220, measures(compact_).height}; }

QSize MarketPriceTile::minimumSizeHint() const { return {compact_ ? 60 : 120, measures(compact_).height}; }

// Keeps the heart 7 pixels from the right and 9 from the bottom. On a card of 220 by 140 the
// 29-pixel button lands at (184, 102), just right of the amounts, which end at 182.
void MarketPriceTile::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    if (favorite_) favorite_->move(width() - 7 - favorite_->width(), height() - 9 - favorite_->height());
}

void MarketPriceTile::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) restyle();
    QAbstractButton::changeEvent(event);
}

// Asks for the picture in device pixels: a card of 220 by 140 at a ratio of 1.5 needs 330 by 210.
// The result can be empty, and then the card is painted without a picture.
std::optional<QImage> MarketPriceTile::backdrop(bool dark, qreal ratio) const
{
    const AppearanceState& state = appearance_.state();
    BackdropOptions options;
    options.layout = compact_ ? BackdropLayout::compact : BackdropLayout::card;
    options.dark = dark;
    // Both callers have already checked showsArtworkBackdrop(), which takes the simple-cards
    // preference into account.
    options.simplePriceCards = false;
    options.reduceTransparency = state.reduceTransparency;
    options.increasedContrast = state.increasedContrast;
    options.cornerRadius = measures(compact_).radius;
    return PriceBackdrops::shared().processed(item_, (QSizeF(size()) * ratio).toSize(), options, ratio);
}

// Uses the same palette, ratio and size as paintEvent(), so the first paint finds the patches
// measured. That pays off only once the card has its final size and its labels are laid out; if
// they move afterwards, the key differs and the paint measures again.
void MarketPriceTile::prepare()
{
    if (!showsArtworkBackdrop()) return;
    const bool dark = isDarkPalette(*this);
    const qreal ratio = devicePixelRatioF();
    if (const auto layer = backdrop(dark, ratio)) scrimsOver(*layer, ratio, dark);
}

// The order is what makes the layers work: fill, picture, paper patches, border, focus ring. The
// child labels and the heart are painted by Qt after this returns, so they stand on top of the
// patches.
void MarketPriceTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Measures& m = measures(compact_);
    const bool dark = isDarkPalette(*this);
    const QRectF bounds = QRectF(rect());
    const bool rich = showsArtworkBackdrop();
    QColor fill = TirakColors::card(dark);
    // With a picture the fill is let through to 0.76 on the full card and 0.69 on the compact one;
    // without it the fill keeps the opacity of the card colour.
    if (rich) fill.setAlphaF(float(m.fillOpacity));
    // The rounded fill and border are the same for every card of a size: drawn
    // from finished layers, and the backdrop comes already cut to the corners.
    PaintedLayers::draw(painter, QPointF(), QStringLiteral("card.fill|%1|%2").arg(m.radius).arg(fill.rgba(), 0, 16),
                        size(), [&](QPainter& layer) {
                            layer.setRenderHint(QPainter::Antialiasing);
                            QPainterPath shape;
                            shape.addRoundedRect(bounds, m.radius, m.radius);
                            layer.fillPath(shape, fill);
                        });
    if (rich) {
        const qreal ratio = devicePixelRatioF();
        if (const auto layer = backdrop(dark, ratio)) {
            painter.drawImage(bounds, *layer);
            // A text or the heart standing on a mark of the picture (a code,
            // a coin, a chart line) gets the card's paper under it; elsewhere
            // the picture shows as it is.
            BackdropScrim::paint(painter, scrimsOver(*layer, ratio, dark), BackdropScrim::paper(dark));
        }
    }
    // Border stroked inside the shape.
    const qreal lineWidth = rich ? 0.65 : 0.7;
    QColor line = TirakColors::line(dark);
    line.setAlphaF(rich ? 0.31f : 0.5f);
    QPainterPath inner;
    // A stroke lies half on each side of its path, so the path is moved in by half the width. At
    // 0.7 that is 0.35, and the radius shrinks from 19 to 18.65 to keep the corners concentric.
    inner.addRoundedRect(bounds.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2),
                         m.radius - lineWidth / 2, m.radius - lineWidth / 2);
    PaintedLayers::draw(painter, QPointF(),
                        QStringLiteral("card.line|%1|%2|%3").arg(m.radius).arg(lineWidth).arg(line.rgba(), 0, 16), size(),
                        [&](QPainter& layer) {
                            layer.setRenderHint(QPainter::Antialiasing);
                            layer.setPen(QPen(line, lineWidth));
                            layer.setBrush(Qt::NoBrush);
                            layer.drawPath(inner);
                        });
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawPath(inner);
    }
}

namespace {

// The row's button: takes clicks on its whole rectangle, draws only focus
// and hover.
class RowButton : public QAbstractButton {
public:
    explicit RowButton(QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // Makes Qt repaint the button when the pointer enters or leaves; without it the hover wash
        // would not reliably follow the pointer.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!hasFocus() && !underMouse()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor wash = palette().color(QPalette::Highlight);
        // Focus wins over hover: a focused button shows the stronger wash whether or not the
        // pointer is on it.
        wash.setAlphaF(hasFocus() ? 0.18f : 0.08f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

} // namespace

// Widgets are added in the Persian order from left to right: amounts, change, names, emblem,
// heart. English reverses the direction of both box layouts instead of adding them in another
// order. Pinning the widget to left to right keeps those two directions literal, as a mirrored
// parent would otherwise turn them round again.
MarketPriceRow::MarketPriceRow(MarketInstrument item, MarketPriceDisplay quote, bool fa, QWidget* parent)
    : QWidget(parent), item_(std::move(item)), quote_(std::move(quote)), fa_(fa)
{
    // The price sits on the left in Persian and on the right in English, the
    // name and emblem opposite it, as the page around the row is mirrored.
    setLayoutDirection(Qt::LeftToRight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(14, 0, 14, 0);
    outer->setSpacing(12);
    if (!fa_) outer->setDirection(QBoxLayout::RightToLeft);

    button_ = new RowButton(this);
    button_->setObjectName(QStringLiteral("markets.quote.") + QString::fromStdString(item_.id()));
    button_->setAccessibleName(QString::fromStdString(item_.name(fa_)));
    button_->setMinimumHeight(51);
    button_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Passes the inner button's click on as the row's own signal. The heart sits beside that
    // button and not inside it, so a click on the heart does not open the row.
    connect(button_, &QAbstractButton::clicked, this, &MarketPriceRow::clicked);
    auto* content = new QHBoxLayout(button_);
    content->setContentsMargins(0, 7, 0, 7);
    content->setSpacing(16);
    if (!fa_) content->setDirection(QBoxLayout::RightToLeft);
    const Qt::Alignment priceSide = (fa_ ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute;
    const Qt::Alignment nameSide = (fa_ ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;

    auto* amounts = new QVBoxLayout;
    amounts->setSpacing(2);
    amount_ = new MarketAmount(QString(), false, fa_, 18, button_);
    amount_->setRightAligned(!fa_);
    amounts->addWidget(amount_);
    secondary_ = label(0.82, TirakFonts::font(TextStyle::caption, false), priceSide, button_);
    secondary_->setForceLeftToRight(true);
    amounts->addWidget(secondary_);
    // The wrapper gives the amounts a minimum width of 145. Setting the layout makes the two
    // labels its children, so its mouse setting covers them as well and clicks on the price reach
    // the row's button.
    auto* amountBox = new QWidget(button_);
    amountBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    amountBox->setLayout(amounts);
    amounts->setContentsMargins(0, 0, 0, 0);
    amountBox->setMinimumWidth(145);
    content->addWidget(amountBox, 2);

    change_ = label(1, TirakFonts::font(TirakFonts::pixelSize(TextStyle::callout), QFont::Medium, false), priceSide,
                    button_);
    change_->setForceLeftToRight(true);
    content->addWidget(change_, 0);
    content->addSpacing(8);
    content->addStretch(1);

    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    name_ = label(0.82, TirakFonts::font(14, QFont::DemiBold, fa_), nameSide, button_);
    name_->setText(QString::fromStdString(item_.name(fa_)));
    names->addWidget(name_);
    unit_ = label(0.82, TirakFonts::font(TextStyle::caption, fa_), nameSide, button_);
    unit_->setTextDirection(fa_ ? Qt::RightToLeft : Qt::LeftToRight);
    unit_->setText(marketUnit(item_, fa_));
    names->addWidget(unit_);
    // Spare width is shared 2 to 1 to 3 between the amounts, the gap and the names, while the
    // change keeps its own width.
    content->addLayout(names, 3);

    auto* artwork = new MarketArtworkView(item_, 29, button_);
    artwork->setFixedSize(29, 29);
    artwork->setAttribute(Qt::WA_TransparentForMouseEvents);
    content->addWidget(artwork, 0, Qt::AlignVCenter);

    outer->addWidget(button_, 1);
    favorite_ = new MarketFavoriteButton(item_, fa_, this);
    outer->addWidget(favorite_, 0, Qt::AlignVCenter);
    present();
}

// An equal quote is dropped here, which is why present() can set its texts without comparing them
// first.
void MarketPriceRow::setQuote(MarketPriceDisplay quote)
{
    if (quote == quote_) return;
    quote_ = std::move(quote);
    present();
}

// Fills the row as the card's present() does, but from a quote worked out by the owner. The spoken
// text goes on button_, since that is the part that takes the focus.
void MarketPriceRow::present()
{
    amount_->setAmount(QString::fromStdString(quote_.primary), quote_.asOf.has_value());
    secondary_->setText(quote_.secondary ? leftToRightIsolated(optionalText(quote_.secondary)) : QString());
    secondary_->setVisible(quote_.secondary.has_value());
    change_->setText(optionalText(quote_.change));
    change_->setVisible(quote_.change.has_value());
    button_->setAccessibleDescription(spokenPrice(quote_, item_, fa_) + QStringLiteral(". ") + tooltipText(fa_));
    restyle();
}

void MarketPriceRow::restyle()
{
    const bool dark = isDarkPalette(*this);
    secondary_->setColor(TirakColors::muted(dark));
    change_->setColor(marketMovementColor(quote_, dark));
    name_->setColor(TirakColors::ink(dark));
    unit_->setColor(TirakColors::muted(dark));
}

// Labels keep the colour they were given, so a switch between light and dark has to hand them new
// ones.
void MarketPriceRow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) restyle();
    QWidget::changeEvent(event);
}

} // namespace tirak
