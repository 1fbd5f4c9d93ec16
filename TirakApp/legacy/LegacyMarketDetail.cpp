/*
 * Builds the price sheet of one instrument: a card with the current quote, share and copy actions
 * and a history chart, then, for anything but an index, a Toman calculator and a field for the
 * user's holding. The constructor lays out the widgets once and refresh() fills them, again after
 * each snapshot, fiat or appearance signal. Calculator edits change calculator_ and go through
 * refreshCalculator() alone, while a holding is written to the portfolio only by saveQuantity().
 * Errors are handed to AppState, and closing just clears its selected instrument.
 */
#include "TirakApp/legacy/LegacyMarketDetail.h"

#include "TirakApp/campaigns/AppCampaignBanner.h"
#include "TirakApp/legacy/LegacyWorkspace.h"
#include "TirakApp/state/AppState.h"
#include "TirakCore/market/MarketFormat.h"
#include "TirakCore/portfolio/HoldingAmount.h"
#include "TirakCore/portfolio/PortfolioModel.h"
#include "TirakCore/tools/MarketShareContent.h"
#include "TirakCore/views/common/SegmentedControl.h"
#include "TirakCore/views/history/MarketHistoryChartView.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/ArtworkViews.h"
#include "TirakCore/views/kit/BackdropScrim.h"
#include "TirakCore/views/kit/PriceBackdrop.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakCore/views/tools/MarketShareActions.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <vector>

namespace tirak {

namespace {

// Both literals are read as UTF-8. The language is settled at the call, so captions set in the
// constructor keep the language the sheet was built in.
QString pick(bool fa, const char* persian, const char* english)
{
    return QString::fromUtf8(fa ? persian : english);
}

// Plain text keeps Qt from reading markup into names and messages. Wrapping is on by default;
// labels that must stay on one line turn it off afterwards.
QLabel* plainLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    // A plain QFrame line is drawn in the palette's WindowText, so the colour goes there. Alpha 90
    // of 255 leaves it about a third opaque. The lambda runs once by hand for the first colour and
    // is then registered for later appearance changes.
    const auto paint = [line](bool dark) {
        QPalette hairline = line->palette();
        QColor ink = TirakColors::line(dark);
        ink.setAlpha(90);
        hairline.setColor(QPalette::WindowText, ink);
        line->setPalette(hairline);
    };
    paint(AppColorScheme::isDark());
    AppColorScheme::followPalette(line, paint);
    return line;
}

// The sheet's column: its whole minimum height, so that what does not fit the
// sheet scrolls instead of squeezing the chart. The minimum is measured at the
// width without a scroll bar: at the narrower width the banner folds up, which
// would make the scroll bar come and go.
class FittingContent : public QWidget {
public:
    // The reference stays valid because the scroll area owns this widget once setWidget has been
    // called.
    explicit FittingContent(const QScrollArea& scroll) : scroll_(scroll) {}

    // The width passed in is ignored on purpose: the answer is the same at each width, so showing
    // the scroll bar cannot change the height that made it appear. Without a layout it returns -1,
    // Qt's value for no height-for-width.
    int heightForWidth(int) const override
    {
        return layout() ? layout()->totalMinimumHeightForWidth(scroll_.maximumViewportSize().width()) : -1;
    }
    // The scroll area does not shrink a resizable widget below this hint, which is what turns a
    // lack of room into scrolling. The 0 is a dummy, since heightForWidth does not use its
    // argument.
    QSize minimumSizeHint() const override { return {QWidget::minimumSizeHint().width(), heightForWidth(0)}; }

private:
    const QScrollArea& scroll_;
};

// The card's paper and the instrument's backdrop, clipped to rounded corners.
class PriceCard : public QWidget {
public:
    PriceCard(MarketInstrument item, QWidget* parent)
        : QWidget(parent)
        , item_(std::move(item))
    {
    }

    // The photograph stays above this widget, off the chart's readout.
    void setArtworkEdge(QWidget* edge) { edge_ = edge; }
    // The texts that stand on the photograph: paper goes under them.
    void setTexts(std::vector<std::vector<QLabel*>> rows) { rows_ = std::move(rows); }

protected:
    // Paints from the back to the front: paper, backdrop, then the bands behind the texts. The
    // labels are child widgets, so Qt draws them after this and they land on top. The clip is set
    // first, so that all three layers share the rounded corners.
    void paintEvent(QPaintEvent*) override
    {
        const bool dark = AppColorScheme::isDark();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 14, 14);
        painter.setClipPath(shape);
        painter.fillRect(rect(), TirakColors::card(dark));
        BackdropOptions options;
        options.layout = BackdropLayout::detail;
        options.dark = dark;
        // The backdrop ends at the edge widget's top, converted to this card's coordinates;
        // without an edge it fills the full height.
        const qreal bottom = edge_ ? edge_->mapTo(this, QPoint(0, 0)).y() : height();
        // When no backdrop is drawn the card stays plain paper, and the bands have nothing to
        // cover.
        if (!PriceBackdrops::shared().paint(painter, QRectF(0, 0, width(), bottom), item_, options)) return;
        std::vector<QRectF> areas;
        for (const auto& row : rows_) {
            // Starts as a null rectangle, which leaves a union unchanged, so the row's area is
            // just the box around its texts.
            QRectF area;
            for (const QLabel* text : row) area |= BackdropScrim::textArea(*text, *this);
            areas.push_back(area);
        }
        BackdropScrim::paintBand(painter, areas, width(), bottom, BackdropScrim::paper(dark));
    }

private:
    QWidget* edge_ = nullptr;
    std::vector<std::vector<QLabel*>> rows_;
    MarketInstrument item_;
};

} // namespace

// An index has neither calculator nor holding row, so its sheet is 215 pixels shorter at the same
// width.
QSize LegacyMarketDetail::sheetSize(const MarketInstrument& item)
{
    return item.isIndex() ? QSize(440, 355) : QSize(440, 570);
}

// The item parameter is moved from, so everything after that has to use item_. calculator_ is
// built from item_, and members are initialised in declaration order, so item_ must stay declared
// before it. portfolio_ may be null and is tested before each use.
LegacyMarketDetail::LegacyMarketDetail(MarketInstrument item, LegacyWorkspace& workspace, QWidget* parent)
    : QWidget(parent)
    , item_(std::move(item))
    , workspace_(workspace)
    , state_(workspace.state())
    , portfolio_(workspace.state().prices().portfolio())
    , calculator_{item_, workspace.state().fa()}
{
    setObjectName(QStringLiteral("legacy.priceDetail.content"));
    const bool fa = state_.fa();
    const Date now = workspace_.clock().now();
    const PriceModel& prices = state_.prices();
    // This first quote only gives the chart its starting state; the labels get theirs from
    // refresh() at the end.
    const MarketPriceDisplay quote = MarketPriceDisplay::quote(item_, prices.snapshot(), prices.fiat(), now, fa);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* content = new FittingContent(*scroll);
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    // The card.
    auto* card = new PriceCard(item_, content);
    card_ = card;
    auto* cardColumn = new QVBoxLayout(card);
    // The side margins are zero so that the chart can span the whole card. The header and the rule
    // bring their own margins of 14, and the chart is given a matching content inset.
    cardColumn->setContentsMargins(0, 14, 0, 14);
    cardColumn->setSpacing(8);
    auto* head = new QVBoxLayout;
    head->setContentsMargins(14, 0, 14, 0);
    head->setSpacing(6);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new MarketArtworkView(item_, 31, card));
    auto* name = plainLabel(card);
    name->setObjectName(QStringLiteral("price.detail.") + QString::fromStdString(item_.id()));
    name->setText(QString::fromStdString(item_.name(fa)));
    tirakFont(name, TextStyle::title2, fa);
    titleRow->addWidget(name, 1);

    share_ = new QPushButton(pick(fa, "اشتراک قیمت", "Share price"), card);
    share_->setObjectName(QStringLiteral("legacy.priceDetail.share"));
    auto* menu = new QMenu(share_);
    menu->setObjectName(QStringLiteral("legacy.priceDetail.shareMenu"));
    // Builds the content when an action is triggered, not when the menu is made, so that the price
    // shared is the current one. The result may be empty, which is why each action tests it first.
    const auto content_ = [this] {
        const PriceModel& now = state_.prices();
        return MarketShareContent::make(
            item_, MarketPriceDisplay::quote(item_, now.snapshot(), now.fiat(), workspace_.clock().now(), state_.fa()),
            state_.fa());
    };
    menu->addAction(pick(fa, "کپی متن", "Copy text"), this, [content_] {
        if (const auto shared = content_()) MarketShareActions::copyCaption(*shared);
    })->setObjectName(QStringLiteral("copyText"));
    menu->addAction(pick(fa, "کپی تصویر", "Copy picture"), this, [content_] {
        if (const auto shared = content_()) MarketShareActions::copyPicture(*shared, MarketShareFormat::square);
    })->setObjectName(QStringLiteral("copyPicture"));
    menu->addAction(pick(fa, "ذخیره تصویر…", "Save picture…"), this, [this, content_] {
        // Taken before the dialog opens, so the saved picture holds the price from the moment the
        // action was chosen, even if prices move while the dialog is up.
        const auto shared = content_();
        if (!shared) return;
        const QString path = QFileDialog::getSaveFileName(this, pick(state_.fa(), "ذخیره تصویر", "Save picture"),
                                                          QString::fromStdString(item_.id()) + QStringLiteral(".png"),
                                                          QStringLiteral("PNG (*.png)"));
        // An empty path means the dialog was cancelled, which is not an error.
        if (path.isEmpty()) return;
        if (!MarketShareActions::savePicture(*shared, MarketShareFormat::square, path.toStdString()))
            state_.setError(pick(state_.fa(), "تصویر ذخیره نشد.", "The picture could not be saved."));
    })->setObjectName(QStringLiteral("savePicture"));
    menu->addAction(pick(fa, "باز کردن تصویر", "Open picture"), this, [content_] {
        if (const auto shared = content_()) MarketShareActions::openPicture(*shared, MarketShareFormat::square);
    })->setObjectName(QStringLiteral("openPicture"));
    share_->setMenu(menu);
    titleRow->addWidget(share_);

    close_ = new QToolButton(card);
    close_->setObjectName(QStringLiteral("legacy.priceDetail.close"));
    close_->setText(QStringLiteral("\u00D7"));
    close_->setFont(TirakFonts::font(20, QFont::Normal, fa));
    close_->setAutoRaise(true);
    close_->setFixedSize(30, 30); // as tall as the artwork, not as the glyph's line
    // The button's text is only a multiplication sign, so screen readers and the tooltip need a
    // real word.
    close_->setAccessibleName(pick(fa, "بستن", "Close"));
    close_->setToolTip(close_->accessibleName());
    // The sheet does not hide or delete itself; it only clears the selection in AppState.
    connect(close_, &QToolButton::clicked, this, [this] { state_.setSelectedInstrument(std::nullopt); });
    titleRow->addWidget(close_);
    head->addLayout(titleRow);

    price_ = plainLabel(card);
    price_->setObjectName(QStringLiteral("legacy.priceDetail.price"));
    tirakFont(price_, TextStyle::largeTitle, fa);
    secondary_ = plainLabel(card);
    change_ = plainLabel(card);
    time_ = plainLabel(card);
    time_->setObjectName(QStringLiteral("legacy.priceDetail.time"));
    // One line each, set at the reading start whatever script the text is in.
    for (QLabel* line : {price_, secondary_, change_, time_}) {
        line->setWordWrap(false);
        // AlignAbsolute stops Qt from mirroring the side in a right-to-left layout. Without it,
        // AlignRight in the Persian window would end up on the left.
        line->setAlignment((fa ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter);
    }
    copy_ = new QPushButton(pick(fa, "کپی قیمت", "Copy price"), card);
    copy_->setObjectName(QStringLiteral("legacy.priceDetail.copy"));
    connect(copy_, &QPushButton::clicked, this, [this] {
        QClipboard* clipboard = QApplication::clipboard();
        // The old contents are cleared first, then replaced by the same caption text that the
        // share content provides.
        clipboard->clear();
        clipboard->setText(shareText());
    });
    // The price shares its row with the copy button, the change its row with
    // the time, so the card and its chart fit the sheet without scrolling.
    auto* priceRow = new QHBoxLayout;
    priceRow->setSpacing(10);
    priceRow->addWidget(price_, 1);
    priceRow->addWidget(copy_, 0, Qt::AlignVCenter);
    head->addLayout(priceRow);
    head->addWidget(secondary_);
    auto* movementRow = new QHBoxLayout;
    movementRow->setSpacing(12);
    movementRow->addWidget(change_);
    movementRow->addWidget(time_);
    // The stretch takes the spare width, keeping both labels at the row's start. When change_ is
    // hidden it takes up no room and the time moves into its place.
    movementRow->addStretch(1);
    head->addLayout(movementRow);
    cardColumn->addLayout(head);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(14, 0, 14, 0);
    QWidget* rule = divider(card);
    line->addWidget(rule);
    // The rule separates the texts from the chart, so it also marks where the backdrop stops.
    card->setArtworkEdge(rule);
    // Each inner list becomes one area: change_ and time_ stand side by side and share theirs. The
    // card keeps only pointers and measures the labels while painting, so refresh() has to repaint
    // it when a text changes.
    card->setTexts({{price_}, {secondary_}, {change_, time_}});
    cardColumn->addLayout(line);
    // A local copy, so the inset set here does not reach the workspace's own options.
    MarketHistoryChartView::Options chartOptions = workspace_.options().historyChart;
    chartOptions.contentInset = 14;
    chart_ = new MarketHistoryChartView(item_, fa, quote, chartOptions, card);
    cardColumn->addWidget(chart_);
    column->addWidget(card);

    if (auto* banner = workspace_.campaignBanner(BannerPlacement::priceDetail, fa, content)) column->addWidget(banner);

    // For an index none of these widgets is created. refreshCalculator() and saveQuantity() rely
    // on conversion_ and quantity_ being null then, and return at once.
    if (!item_.isIndex()) {
        auto* calculator = new QVBoxLayout;
        calculator->setSpacing(7);
        auto* heading = plainLabel(content);
        heading->setText(pick(fa, "تبدیل قیمت", "Price calculator"));
        tirakFont(heading, TextStyle::headline, fa);
        calculator->addWidget(heading);
        if (calculator_.isWorldOunce()) {
            auto* unitRow = new QHBoxLayout;
            unitLabel_ = plainLabel(content);
            unitLabel_->setText(pick(fa, "واحد طلا", "Gold unit"));
            unitRow->addWidget(unitLabel_);
            goldUnit_ = new SegmentedControl(pick(fa, "اونس", "Troy oz"), pick(fa, "گرم", "Gram"), content);
            goldUnit_->setObjectName(QStringLiteral("legacy.priceDetail.goldUnit"));
            // Selected before the handler is connected, so setting the initial position does not
            // run it.
            goldUnit_->setSelected(0);
            connect(goldUnit_, &SegmentedControl::selectedChanged, this, [this](int index) {
                // Segment 0 is the troy ounce and segment 1 the gram.
                calculator_.perGram = index == 1;
                refreshCalculator();
            });
            unitRow->addWidget(goldUnit_);
            unitRow->addStretch(1);
            calculator->addLayout(unitRow);
        }
        unavailable_ = plainLabel(content);
        unavailable_->setObjectName(QStringLiteral("legacy.priceDetail.rateUnavailable"));
        unavailable_->setText(pick(fa, "نرخ تبدیل به تومان در دسترس نیست.", "Toman conversion rate unavailable."));
        const auto mute = [label = unavailable_](bool dark) {
            QPalette muted = label->palette();
            muted.setColor(QPalette::WindowText, TirakColors::muted(dark));
            label->setPalette(muted);
        };
        mute(AppColorScheme::isDark());
        AppColorScheme::followPalette(unavailable_, mute);
        calculator->addWidget(unavailable_);

        // The fields and the result share one widget so that refreshCalculator() can swap them as
        // a whole with the message above.
        conversion_ = new QWidget(content);
        auto* conversion = new QVBoxLayout(conversion_);
        conversion->setContentsMargins(0, 0, 0, 0);
        auto* inputRow = new QHBoxLayout;
        amount_ = new QLineEdit(QString::fromStdString(calculator_.amountText), conversion_);
        amount_->setObjectName(QStringLiteral("legacy.priceDetail.amount"));
        direction_ = new QPushButton(conversion_);
        direction_->setObjectName(QStringLiteral("legacy.priceDetail.direction"));
        inputRow->addWidget(amount_, 1);
        inputRow->addWidget(direction_);
        conversion->addLayout(inputRow);
        result_ = plainLabel(conversion_);
        result_->setObjectName(QStringLiteral("legacy.priceDetail.result"));
        conversion->addWidget(result_);
        calculator->addWidget(conversion_);
        // The raw text goes to the calculator on each change. refreshCalculator() does not write
        // to amount_, so this cannot call itself again.
        connect(amount_, &QLineEdit::textChanged, this, [this](const QString& text) {
            calculator_.amountText = text.toStdString();
            refreshCalculator();
        });
        connect(direction_, &QPushButton::clicked, this, [this] {
            // Only the direction flips. The typed number stays and is read the other way round.
            calculator_.fromToman = !calculator_.fromToman;
            refreshCalculator();
        });
        column->addLayout(calculator);
        column->addWidget(divider(content));

        // Label, field and button share one row, so the sheet keeps room for
        // the banner without scrolling.
        auto* holding = new QHBoxLayout;
        holding->setSpacing(10);
        quantityLabel_ = plainLabel(content);
        quantityLabel_->setWordWrap(false);
        quantityLabel_->setObjectName(QStringLiteral("legacy.priceDetail.quantityLabel"));
        quantityLabel_->setText(pick(fa, "دارایی شما", "Your holding") + QStringLiteral(" \u00B7 ") +
                                QString::fromStdString(HoldingAmount::unit(item_, fa)));
        tirakFont(quantityLabel_, TextStyle::headline, fa);
        holding->addWidget(quantityLabel_);
        quantity_ = new QLineEdit(content);
        quantity_->setObjectName(QStringLiteral("legacy.priceDetail.quantity"));
        quantity_->setPlaceholderText(QStringLiteral("0"));
        // Quantities are typed and shown left to right, in Latin digits.
        quantity_->setLayoutDirection(Qt::LeftToRight);
        // The field is filled once, here. refresh() leaves it alone, so a price update cannot
        // overwrite a quantity that is being typed. With no portfolio, or no holding of this
        // instrument, it stays empty and shows the placeholder.
        if (portfolio_) {
            // Held in a local so that the iterator from find() and end() belong to the same
            // container and stay valid while the text is made.
            const PortfolioHoldings holdings = portfolio_->holdings();
            if (const auto held = holdings.find(item_); held != holdings.end())
                quantity_->setText(QString::fromStdString(HoldingAmount::text(held->second)));
        }
        holding->addWidget(quantity_, 1);
        save_ = new QPushButton(pick(fa, "ذخیره در سبد دارایی", "Save holding"), content);
        save_->setObjectName(QStringLiteral("legacy.priceDetail.save"));
        connect(save_, &QPushButton::clicked, this, &LegacyMarketDetail::saveQuantity);
        connect(quantity_, &QLineEdit::returnPressed, this, &LegacyMarketDetail::saveQuantity);
        holding->addWidget(save_);
        column->addLayout(holding);
    }
    column->addStretch(1);

    connect(&prices, &PriceModel::snapshotChanged, this, &LegacyMarketDetail::refresh);
    connect(&prices, &PriceModel::fiatChanged, this, &LegacyMarketDetail::refresh);
    // The change line's ink is the movement's colour in the appearance on show.
    AppColorScheme::followPalette(this, [this](bool) { refresh(); });
    // Must come last: refresh() uses the labels, the card, the chart and the calculator widgets
    // without checking that most of them exist.
    refresh();
}

// Quotes the price anew at the time of the call. Returns an empty string when there is nothing to
// share, a case in which refresh() hides the copy button.
QString LegacyMarketDetail::shareText() const
{
    const PriceModel& prices = state_.prices();
    const auto content = MarketShareContent::make(
        item_, MarketPriceDisplay::quote(item_, prices.snapshot(), prices.fiat(), workspace_.clock().now(), state_.fa()),
        state_.fa());
    return content ? QString::fromStdString(content->text()) : QString();
}

// One quote, taken at a single moment, feeds the labels, the share check and the chart, so they
// cannot disagree within a pass.
void LegacyMarketDetail::refresh()
{
    const bool fa = state_.fa();
    const Date now = workspace_.clock().now();
    const PriceModel& prices = state_.prices();
    const MarketPriceDisplay quote = MarketPriceDisplay::quote(item_, prices.snapshot(), prices.fiat(), now, fa);

    price_->setText(QString::fromStdString(MarketFormat::readingAmount(quote.primary, fa)));
    // A quote without a time counts as having no reading, so a screen reader hears that it is
    // unavailable instead of whatever stands in for the amount.
    price_->setAccessibleName(!quote.asOf ? pick(fa, "در دسترس نیست", "Unavailable")
                                          : QString::fromStdString(quote.accessibilityPrimary()));
    secondary_->setVisible(quote.secondary.has_value());
    // An absent value also empties the label, so no text from an earlier quote is left behind in
    // it.
    secondary_->setText(QString::fromStdString(quote.secondary.value_or(std::string())));
    change_->setVisible(quote.change.has_value());
    change_->setText(QString::fromStdString(quote.change.value_or(std::string())));
    QPalette ink = change_->palette();
    // A quote without a movement colour falls back to the muted ink. Both branches depend on the
    // appearance, which is why an appearance change runs the whole refresh.
    ink.setColor(QPalette::WindowText, quote.movementColor
                                           ? TirakColors::resolve(*quote.movementColor, AppColorScheme::isDark())
                                           : TirakColors::muted(AppColorScheme::isDark()));
    change_->setPalette(ink);
    time_->setVisible(quote.asOf.has_value());
    time_->setText(QString::fromStdString(legacyQuoteTime(item_, quote, now, fa, workspace_.clock().zone().id)));
    // The same test that shareText() and the menu actions make, so the two buttons show only while
    // there is something to hand over.
    const bool shareable = MarketShareContent::make(item_, quote, fa).has_value();
    share_->setVisible(shareable);
    copy_->setVisible(shareable);
    card_->update(); // the paper under the texts follows them
    chart_->setQuote(quote);
    // The rate comes from the same snapshot and fiat data, so a price change can alter the result
    // or remove it.
    refreshCalculator();
}

// Runs after each price refresh and each edit of amount, direction or unit. It only reads
// calculator_, which the handlers have to change before they call it.
void LegacyMarketDetail::refreshCalculator()
{
    if (!conversion_) return;
    const PriceModel& prices = state_.prices();
    const auto rate = calculator_.rate(prices.snapshot(), prices.fiat(), workspace_.clock().now());
    // Exactly one of the message and the fields is visible: without a rate the message shows, with
    // one the fields do.
    unavailable_->setVisible(!rate);
    conversion_->setVisible(rate.has_value());
    // Read again on each pass, as the direction or the gold unit may just have changed.
    amount_->setPlaceholderText(QString::fromStdString(calculator_.placeholder()));
    direction_->setText(QString::fromStdString(calculator_.directionTitle()));
    // The rate is passed on as an optional, so a missing one needs no separate branch here.
    // Whenever no result comes back, the line is hidden and emptied.
    const auto result = calculator_.shownResult(rate);
    result_->setVisible(result.has_value());
    result_->setText(QString::fromStdString(result.value_or(std::string())));
}

// Reached from the button and from Enter in the field. The text is checked before the portfolio,
// so a mistyped amount is reported even when there is no portfolio. On failure the typed text
// stays in the field for another try.
void LegacyMarketDetail::saveQuantity()
{
    if (!quantity_) return;
    const bool fa = state_.fa();
    const HoldingAmountResult amount = HoldingAmount::parse(quantity_->text().toStdString(), item_);
    if (!amount.ok()) {
        const std::string_view message = amount.error().message(fa);
        // The message is a string_view, which need not end in a null byte, so its length is passed
        // along.
        state_.setError(QString::fromUtf8(message.data(), qsizetype(message.size())));
        return;
    }
    if (!portfolio_) {
        state_.setError(pick(fa, "سبد دارایی در دسترس نیست.", "The portfolio is not available."));
        return;
    }
    try {
        // Saving may throw. The exception is turned into an error message here so that it does not
        // escape from a slot into Qt's event loop.
        portfolio_->save(amount.value(), item_);
    } catch (const std::exception& failure) {
        state_.setError(QString::fromUtf8(failure.what()));
    }
}

} // namespace tirak
