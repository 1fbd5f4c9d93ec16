/*
 * Builds the detail sheet of one market instrument: a price card with its chart, an optional
 * campaign banner, and a calculator for anything but an index. The constructor creates the widgets
 * once and showQuote then fills them; update stores a newer quote and goes through showQuote
 * again, so both paths show the same thing. The card paints its own backdrop, asking the widgets
 * laid on it at paint time where the artwork ends and where text needs paper beneath it. Sharing
 * opens a second sheet and hides the banner until that sheet finishes.
 */
#include "TirakApp/pricepages/MarketDetail.h"

#include "TirakApp/campaigns/AppCampaignBanner.h"
#include "TirakApp/state/AppState.h"
#include "TirakCore/kit/TirakTheme.h"
#include "TirakCore/market/MarketConversionRate.h"
#include "TirakCore/tools/MarketShareContent.h"
#include "TirakCore/views/common/ShrinkingLabel.h"
#include "TirakCore/views/history/MarketHistoryChartView.h"
#include "TirakCore/views/kit/AppearanceSettings.h"
#include "TirakCore/views/kit/ArtworkPainters.h"
#include "TirakCore/views/kit/ArtworkViews.h"
#include "TirakCore/views/kit/BackdropScrim.h"
#include "TirakCore/views/kit/PriceBackdrop.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakCore/views/prices/MarketAmount.h"
#include "TirakCore/views/prices/MarketFavoriteButton.h"
#include "TirakCore/views/prices/MarketQuoteInfoButton.h"
#include "TirakCore/views/prices/MarketShareSheet.h"
#include "TirakCore/views/prices/PriceLabels.h"
#include "TirakCore/views/tools/MarketCalculatorView.h"
#include "TirakCore/views/tools/ToolWidgets.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <vector>

namespace tirak {
namespace {

// Both literals are read as UTF-8, which the Persian text needs.
QString pick(bool fa, const char* persian, const char* english)
{
    return fa ? QString::fromUtf8(persian) : QString::fromUtf8(english);
}

// The price card's surface: the card colour, translucent over the
// instrument's backdrop unless plain cards are asked for.
class DetailCard : public QWidget {
public:
    // Keeps a copy of the instrument but only references to the preferences and the appearance
    // settings, so those two must outlive the card. A change of appearance repaints it.
    DetailCard(MarketInstrument item, Preferences& defaults, AppearanceSettings& appearance, QWidget* parent)
        : QWidget(parent), item_(std::move(item)), defaults_(defaults), appearance_(appearance)
    {
        connect(&appearance_, &AppearanceSettings::changed, this, qOverload<>(&QWidget::update));
    }

    // Reads the preference on each call, so a changed setting takes effect with the next repaint.
    bool translucent() const { return !TirakAppearance::simplePriceCards(defaults_); }
    // The photograph stays above this widget, so the chart's readout and
    // line never cross it.
    void setArtworkEdge(QWidget* edge) { edge_ = edge; }
    // The reading row, in the card's coordinates: paper goes under it, down to the edge.
    void setScrimAreas(std::function<std::vector<QRectF>()> areas) { scrimAreas_ = std::move(areas); }

protected:
    // Paints in layers: the card colour, the instrument's backdrop above it, then the paper band
    // that keeps the reading row legible. Child widgets are drawn on top afterwards.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = isDarkPalette(*this);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 14, 14);
        // The clip keeps the backdrop and the paper band inside the rounded corners as well.
        painter.setClipPath(shape);
        QColor fill = TirakColors::card(dark);
        if (translucent()) fill.setAlphaF(0.82f);
        painter.fillPath(shape, fill);
        const AppearanceState& look = appearance_.state();
        BackdropOptions options;
        options.layout = BackdropLayout::detail;
        options.dark = dark;
        options.simplePriceCards = !translucent();
        options.reduceTransparency = look.reduceTransparency;
        options.increasedContrast = look.increasedContrast;
        // The edge is mapped while painting, so it follows the layout. With the edge at y = 120 in
        // a card 400 high, the backdrop covers 0 to 120 and the chart below stands on the plain
        // fill; without an edge it covers the full height.
        const qreal bottom = edge_ ? edge_->mapTo(this, QPoint(0, 0)).y() : height();
        // The paper band depends on paint() returning true and on the callback being set;
        // otherwise the areas are not even computed.
        if (PriceBackdrops::shared().paint(painter, QRectF(0, 0, width(), bottom), item_, options) && scrimAreas_)
            BackdropScrim::paintBand(painter, scrimAreas_(), width(), bottom, BackdropScrim::paper(dark));
    }

private:
    // A widget inside this card, not owned through this pointer; null until setArtworkEdge is
    // called.
    QWidget* edge_ = nullptr;
    std::function<std::vector<QRectF>()> scrimAreas_;
    MarketInstrument item_;
    Preferences& defaults_;
    AppearanceSettings& appearance_;
};

// Searches the stored list by equality, and is called again whenever the favourites change.
bool isFavorite(const AppState& state, const MarketInstrument& item)
{
    const auto& items = state.marketFavorites().items;
    return std::find(items.begin(), items.end(), item) != items.end();
}

// A hairline in the outline colour, as faint as the card's other separators.
QFrame* divider(QWidget* parent, bool dark)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette hairline = line->palette();
    QColor ink = TirakColors::line(dark);
    ink.setAlphaF(0.35f);
    hairline.setColor(QPalette::WindowText, ink);
    line->setPalette(hairline);
    return line;
}

} // namespace

// Dereferences services.defaults and services.appearance without a check, so both must be set, and
// they and the state must outlive the sheet. The language is taken from the state once and stays
// fixed for this sheet. The banner factory may be empty.
MarketDetail::MarketDetail(MarketInstrument item, AppState& state, MarketPriceDisplay quote,
                           std::optional<Date> checkedAt, Date now, PricePageServices services, QWidget* parent)
    : WindowSheet(parent), item_(std::move(item)), state_(state), quote_(std::move(quote)), checkedAt_(checkedAt),
      now_(now), fa_(state.fa()), services_(std::move(services))
{
    setObjectName(QStringLiteral("price.detail"));
    setLayoutDirection(fa_ ? Qt::RightToLeft : Qt::LeftToRight);
    setLocale(fa_ ? QLocale(QStringLiteral("fa_IR")) : QLocale(QStringLiteral("en_US")));
    setWindowTitle(QString::fromStdString(item_.name(fa_)));
    setFont(TirakFonts::font(TextStyle::body, fa_));
    setFixedWidth(sheetWidth);
    setMinimumHeight(sheetMinimumHeight);
    // The width is fixed, so just the height can change: it starts at 360 for an index and 560 for
    // other instruments, and longer content scrolls.
    resize(sheetWidth, idealHeight(item_));
    const bool dark = isDarkPalette(*this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("price.detail.scroll"));
    // Lets the body follow the width of the viewport, which the switched-off horizontal bar relies
    // on.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* body = new QWidget(scroll);
    scroll->setWidget(body);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(17);

    // The price card.
    card_ = new DetailCard(item_, *services_.defaults, *services_.appearance, body);
    auto* cardStack = new QVBoxLayout(card_);
    cardStack->setContentsMargins(0, 0, 0, 0);
    cardStack->setSpacing(0);
    auto* top = new QVBoxLayout;
    top->setContentsMargins(14, 14, 14, 14);
    top->setSpacing(13);

    auto* header = new QHBoxLayout;
    header->setSpacing(11);
    auto* artwork = new MarketArtworkView(item_, 37, card_);
    artwork->setFixedSize(37, 37);
    header->addWidget(artwork, 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = new QLabel(QString::fromStdString(item_.name(fa_)), card_);
    name->setObjectName(QStringLiteral("price.detail.") + QString::fromStdString(item_.id()));
    // Plain text shows characters such as "<" in a name as they are instead of reading them as
    // markup.
    name->setTextFormat(Qt::PlainText);
    name->setFont(TirakFonts::font(TextStyle::headline, fa_));
    // Leading edge whatever script the text is in (a Latin code under a Persian
    // name).
    const Qt::Alignment leading = (fa_ ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;
    name->setAlignment(leading);
    names->addWidget(name);
    auto* unit = new QLabel(marketUnit(item_, fa_), card_);
    unit->setObjectName(QStringLiteral("price.detail.unit"));
    unit->setTextFormat(Qt::PlainText);
    unit->setFont(TirakFonts::font(TextStyle::caption, fa_));
    unit->setAlignment(leading);
    QPalette muted = unit->palette();
    muted.setColor(QPalette::WindowText, TirakColors::muted(dark));
    unit->setPalette(muted);
    names->addWidget(unit);
    header->addLayout(names, 1);
    // Makes an icon-only button, so the title has to serve as both tooltip and accessible name.
    // The lambda captures locals by reference and must not outlive the constructor.
    auto action = [&](const char* symbol, const QString& title, const QString& id) {
        auto* button = new QToolButton(card_);
        button->setObjectName(id);
        button->setAutoRaise(true);
        button->setFixedSize(35, 35);
        button->setIcon(symbolIcon(symbol, TirakColors::ink(dark), 16));
        button->setIconSize(QSize(16, 16));
        button->setToolTip(title);
        button->setAccessibleName(title);
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };
    auto* actions = new QHBoxLayout;
    actions->setSpacing(3);
    shareButton_ = action("symbol-square.and.arrow.up", pick(fa_, "اشتراک قیمت", "Share price"),
                          QStringLiteral("price.detail.share"));
    connect(shareButton_, &QAbstractButton::clicked, this, &MarketDetail::share);
    closeButton_ = action("symbol-xmark", pick(fa_, "بستن", "Close"), QStringLiteral("markets.closeDetail"));
    connect(closeButton_, &QAbstractButton::clicked, this, &QDialog::reject);
    actions->addWidget(shareButton_);
    actions->addWidget(closeButton_);
    header->addLayout(actions);
    top->addLayout(header);

    // Amounts read left to right in both languages.
    auto* priceRow = new QHBoxLayout;
    priceRow->setSpacing(8);
    auto* amounts = new QWidget(card_);
    amounts->setLayoutDirection(Qt::LeftToRight);
    auto* amountColumn = new QVBoxLayout(amounts);
    amountColumn->setContentsMargins(0, 0, 0, 0);
    amountColumn->setSpacing(3);
    // Starts empty; showQuote at the end of the constructor supplies the first amount.
    amount_ = new MarketAmount(QString(), false, fa_, 31, amounts);
    amount_->setObjectName(QStringLiteral("price.detail.amount"));
    amountColumn->addWidget(amount_);
    secondary_ = new QLabel(amounts);
    secondary_->setObjectName(QStringLiteral("price.detail.secondary"));
    secondary_->setTextFormat(Qt::PlainText);
    secondary_->setLayoutDirection(Qt::LeftToRight);
    secondary_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    secondary_->setFont(TirakFonts::font(TextStyle::callout, false));
    QPalette secondaryPalette = secondary_->palette();
    secondaryPalette.setColor(QPalette::WindowText, TirakColors::muted(dark));
    secondary_->setPalette(secondaryPalette);
    amountColumn->addWidget(secondary_);
    priceRow->addWidget(amounts, 1);
    info_ = new MarketQuoteInfoButton(item_, quote_, checkedAt_, now_, fa_, card_);
    // The row on screen tells the copy: a later start does not say it again.
    connect(info_, &MarketQuoteInfoButton::unreadableShown, this,
            [this](const SetAsideFile& copy) { state_.prices().noticeShown(copy); });
    priceRow->addWidget(info_, 0, Qt::AlignVCenter);
    favorite_ = new MarketFavoriteButton(item_, fa_, card_);
    favorite_->setFavorite(isFavorite(state_, item_));
    // The click does not set the stored state here: the button asks AppState to toggle, and the
    // signal that follows sets the heart from the list. A favourite changed elsewhere reaches the
    // button the same way.
    connect(favorite_, &MarketFavoriteButton::toggleRequested, &state_, &AppState::toggleFavorite);
    connect(&state_, &AppState::marketFavoritesChanged, favorite_,
            [this] { favorite_->setFavorite(isFavorite(state_, item_)); });
    priceRow->addWidget(favorite_, 0, Qt::AlignVCenter);
    top->addLayout(priceRow);
    cardStack->addLayout(top);

    auto* rule = new QHBoxLayout;
    rule->setContentsMargins(14, 0, 14, 0);
    QWidget* line = divider(card_, dark);
    rule->addWidget(line);
    // DetailCard is local to this source, so the cast is needed to reach its setters; it holds
    // because card_ was created as one above. The divider marks where the artwork stops.
    static_cast<DetailCard*>(card_)->setArtworkEdge(line);
    // The reading row keeps off the photograph: from the top of the amount
    // or of the two buttons, whichever is higher.
    static_cast<DetailCard*>(card_)->setScrimAreas([this] {
        // drawnArea() is in the amount widget's coordinates and is moved into the card's. With the
        // widget at (14, 64), an area starting at (0, 4) becomes one starting at (14, 68).
        QRectF amount = amount_->drawnArea().translated(amount_->mapTo(card_, QPoint(0, 0)));
        amount |= BackdropScrim::textArea(*secondary_, *card_);
        // Two separate areas: the amount joined with the secondary line, and the two buttons
        // joined with each other. The card asks for them while painting, so they follow new text
        // and layout.
        return std::vector<QRectF>{
            amount, BackdropScrim::widgetArea(*info_, *card_) | BackdropScrim::widgetArea(*favorite_, *card_)};
    });
    cardStack->addLayout(rule);
    cardStack->addSpacing(10);
    MarketHistoryChartView::Options chartOptions;
    chartOptions.model = services_.history;
    chartOptions.clock = services_.clock;
    // The chart spans the full width of the card; 14 matches the side margins of the header and
    // the divider so that its content lines up with them.
    chartOptions.contentInset = 14;
    chart_ = new MarketHistoryChartView(item_, fa_, quote_, chartOptions, card_);
    cardStack->addWidget(chart_);
    cardStack->addSpacing(10);
    column->addWidget(card_);

    if (services_.banner) {
        // The factory may also return null, in which case the sheet simply has no banner.
        banner_ = services_.banner(fa_, body);
        if (banner_) column->addWidget(banner_);
    }

    // An index gets no calculator, so calculator_ has to be checked before use.
    if (!item_.isIndex()) {
        calculator_ = new MarketCalculatorView(
            item_, fa_,
            [this](bool perGram) {
                // Looks up prices and now_ when called instead of capturing values, so a later
                // call works with the newest rates.
                const PriceModel& prices = state_.prices();
                return MarketConversionRate::of(item_, prices.snapshot(), prices.fiat(), now_, perGram);
            },
            body);
        column->addWidget(calculator_);
    }
    column->addStretch(1);
    // Comes last because it writes to the amount, the info button, the chart and the share button,
    // which must exist by then.
    showQuote();
}

MarketDetail::~MarketDetail() = default;

// Static, so the height is known from the instrument alone; the constructor and sizeHint share it.
int MarketDetail::idealHeight(const MarketInstrument& item) { return item.isIndex() ? 360 : 560; }

QSize MarketDetail::sizeHint() const { return {sheetWidth, idealHeight(item_)}; }

bool MarketDetail::translucentCard() const { return static_cast<DetailCard*>(card_)->translucent(); }

// Takes new data, unlike the repaint of QWidget::update(). The three values are stored before
// showQuote, since the calculator's rate callback reads now_.
void MarketDetail::update(MarketPriceDisplay quote, std::optional<Date> checkedAt, Date now)
{
    quote_ = std::move(quote);
    checkedAt_ = checkedAt;
    now_ = now;
    showQuote();
}

void MarketDetail::showQuote()
{
    // The quote's time decides whether there is a price: without it the amount is marked
    // unavailable and sharing is disabled, even if the primary text is not empty.
    const bool available = quote_.asOf.has_value();
    amount_->setAmount(QString::fromStdString(quote_.primary), available);
    amount_->setAccessibleName(available ? QString::fromStdString(quote_.accessibilityPrimary())
                                         : pick(fa_, "در دسترس نیست", "Unavailable"));
    // Without a secondary amount the label is hidden and keeps its old text unseen.
    secondary_->setVisible(quote_.secondary.has_value());
    if (quote_.secondary) {
        // Drawn as a left-to-right run; the isolates stay in what is read aloud or
        // copied.
        secondary_->setText(QString::fromStdString(*quote_.secondary));
        // The dereference relies on accessibilitySecondary() having a value whenever secondary
        // does.
        secondary_->setAccessibleName(leftToRightIsolated(QString::fromStdString(*quote_.accessibilitySecondary())));
    }
    info_->setQuote(quote_, checkedAt_, now_);
    info_->setUnreadableRates(state_.prices().unreadableRates());
    info_->setUnreadablePrices(state_.prices().unreadablePrices());
    card_->update(); // the paper under the amount follows its text
    chart_->setQuote(quote_);
    shareButton_->setEnabled(available);
    // Refreshed after the new quote and time are in place; null for an index.
    if (calculator_) calculator_->refresh();
}

// Opens the share sheet for the quote now shown. When no content can be made from it, nothing
// opens and the banner stays as it is.
void MarketDetail::share()
{
    auto content = MarketShareContent::make(item_, quote_, fa_);
    if (!content) return;
    // A sheet still open from an earlier click is replaced. deleteLater waits for the event loop,
    // so it is not destroyed in the middle of this call.
    if (shareSheet_) shareSheet_->deleteLater();
    auto* sheet = new MarketShareSheet(std::move(*content), this, services_.share);
    // The sheet deletes itself on closing, which is why the finished handler drops the pointer to
    // it.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    shareSheet_ = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // Only the current sheet may bring the banner back. If sheet A was replaced by B, a late
        // finish from A finds B in shareSheet_ and leaves the banner hidden.
        if (shareSheet_ == sheet) {
            shareSheet_ = nullptr;
            setBannerVisible(true);
        }
    });
    // Hidden before the sheet is presented, so the banner is not showing behind it.
    setBannerVisible(false);
    sheet->present();
}

void MarketDetail::setBannerVisible(bool visible)
{
    // Remembered even when there is no banner widget to tell.
    bannerVisible_ = visible;
    if (banner_) banner_->setCampaignBannersVisible(visible);
}

} // namespace tirak
