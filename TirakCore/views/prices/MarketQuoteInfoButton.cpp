/*
 * Draws a round "i" button and opens a popover that tells where a quote comes from and how fresh
 * it is. quoteInfoRows() decides which facts apply and in what order, without touching a widget;
 * makePopover() turns those rows into labels. The button stores the latest quote and check time
 * through setQuote(), and a click builds a new popover from them. A popover that is already open
 * keeps the rows it was built with.
 */
#include "TirakCore/views/prices/MarketQuoteInfoButton.h"

#include "TirakCore/views/common/AnchoredPopover.h"
#include "TirakCore/views/common/ShownOnScreen.h"
#include "TirakCore/views/common/ShrinkingLabel.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakCore/views/prices/PriceLabels.h"
#include "TirakCore/views/tools/ToolWidgets.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tirak {

namespace {

// The literals are UTF-8 in both languages, so both go through the same conversion.
QString pick(bool fa, const char* en, const char* persian)
{
    return fa ? QString::fromUtf8(persian) : QString::fromUtf8(en);
}

} // namespace

// The order of the pushes is the order on screen. Rows with an empty label show their text alone;
// the others get a caption above it. The title comes unconditionally, so the list is never empty.
std::vector<QuoteInfoRow> quoteInfoRows(const MarketInstrument& item, const MarketPriceDisplay& quote,
                                        std::optional<Date> checkedAt, bool fa, bool ratesUnreadable,
                                        bool pricesUnreadable)
{
    using Kind = QuoteInfoRow::Kind;
    std::vector<QuoteInfoRow> rows;
    rows.push_back({Kind::title, {}, pick(fa, "Quote information", "اطلاعات نرخ")});
    if (checkedAt)
        rows.push_back({Kind::lastCheck, pick(fa, "Last checked by Lomarin!", "آخرین بررسی برنامه"),
                        marketQuoteDate(item, *checkedAt, true, fa)});
    if (quote.asOf)
        rows.push_back({Kind::quoteTime, marketTimeLabel(item, quote, fa),
                        marketQuoteDate(item, *quote.asOf, quote.hasQuoteTime, fa)});
    if (quote.change)
        rows.push_back({Kind::change, marketChangeLabel(item, quote, fa), QString::fromStdString(*quote.change)});
    // It says which side of the book the price is: without a price it has nothing to describe.
    if (const auto asset = item.asCrypto(); asset && *asset != CryptoAsset::usdt && quote.asOf)
        rows.push_back({Kind::bestAsk, {}, pick(fa, "Best ask", "بهترین قیمت فروش")});
    if (quote.primaryNote) rows.push_back({Kind::note, {}, QString::fromStdString(*quote.primaryNote)});
    // Speaks of the conversion only while the price itself is fresh; with a stale price the status
    // row below covers the delay. A fresh price with a stale conversion timed 12:30 ends in
    // "(12:30)." and gets no status row on that account.
    if (quote.secondaryIsStale && !quote.isStale && quote.secondaryTimeText) {
        const QString time = QString::fromStdString(*quote.secondaryTimeText);
        rows.push_back({Kind::delayedConversion, {},
                        fa ? QString::fromUtf8("معادل تومانی با نرخ قدیمی\u200cتری محاسبه شده است (") + time
                                 + QStringLiteral(").")
                           : QStringLiteral("The toman estimate uses an older conversion rate (") + time
                                 + QStringLiteral(").")});
    }
    // A fresh quote with a time needs no status, so this row appears for a missing or a stale
    // price.
    if (!quote.asOf || quote.isStale)
        rows.push_back({Kind::status, {}, marketQuoteStatus(item, quote, checkedAt, fa)});
    // Saved rates concern the instruments that are not crypto and saved prices concern crypto, so
    // at most one of these two warnings is added even when both flags are set.
    if (ratesUnreadable && !item.asCrypto())
        rows.push_back({Kind::unreadableRates, {},
                        pick(fa, "The saved rates could not be read and were set aside.",
                             "نرخ\u200cهای ذخیره\u200cشده خوانده نشد و کنار گذاشته شد.")});
    if (pricesUnreadable && item.asCrypto())
        rows.push_back({Kind::unreadablePrices, {},
                        pick(fa, "The saved prices could not be read and were set aside.",
                             "قیمت\u200cهای ذخیره\u200cشده خوانده نشد و کنار گذاشته شد.")});
    return rows;
}

MarketQuoteInfoButton::MarketQuoteInfoButton(MarketInstrument item, MarketPriceDisplay quote,
                                             std::optional<Date> checkedAt, Date now, bool fa, QWidget* parent)
    : QAbstractButton(parent), item_(std::move(item)), quote_(std::move(quote)), checkedAt_(checkedAt), now_(now), fa_(fa)
{
    setFixedSize(31, 31);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setObjectName(QStringLiteral("price.details.info"));
    setToolTip(pick(fa_, "Quote information", "اطلاعات نرخ"));
    // Reads the tooltip back, so it has to come after setToolTip().
    setAccessibleName(toolTip());
    connect(this, &QAbstractButton::clicked, this, &MarketQuoteInfoButton::present);
}

// A closing popover is hidden at once but deleted later by the event loop, so a pointer that is
// still set does not prove it is on screen; visibility is asked as well.
bool MarketQuoteInfoButton::isPresented() const { return popover_ && popover_->isVisible(); }

AnchoredPopover* MarketQuoteInfoButton::popover() const { return isPresented() ? popover_.data() : nullptr; }

// Only stores the values. They are read when the popover is next built, so no repaint or rebuild
// follows.
void MarketQuoteInfoButton::setQuote(MarketPriceDisplay quote, std::optional<Date> checkedAt, Date now)
{
    quote_ = std::move(quote);
    checkedAt_ = checkedAt;
    now_ = now;
}

// Builds a new popover on each click, so it shows the current quote. The old one goes through
// deleteLater(), which lets events still under way for it finish. popover_ is set before
// presenting, so isPresented() already looks at the new one.
void MarketQuoteInfoButton::present()
{
    if (popover_) popover_->deleteLater();
    AnchoredPopover* popover = makePopover();
    popover_ = popover;
    popover->present();
}

AnchoredPopover* MarketQuoteInfoButton::makePopover()
{
    auto* popover = new AnchoredPopover(this);
    // Closing destroys the popover with its labels; the next click makes another instead of
    // showing this one again.
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setLayoutDirection(fa_ ? Qt::RightToLeft : Qt::LeftToRight);
    auto* outer = new QVBoxLayout(popover);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(popover);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAttribute(Qt::WA_TranslucentBackground);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    // Colours are chosen once, while the labels are made.
    const bool dark = isDarkPalette(*this);
    const QFont body = TirakFonts::font(TextStyle::subheadline, fa_);
    for (const QuoteInfoRow& row : quoteInfoRows(item_, quote_, checkedAt_, fa_, unreadableRates_.has_value(),
                                                         unreadablePrices_.has_value())) {
        auto* text = new QLabel(row.text, content);
        // Plain text stops QLabel from guessing at markup, so a "<" or "&" in a note or a unit is
        // shown as written.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setFont(body);
        if (row.kind == QuoteInfoRow::Kind::title) {
            text->setFont(TirakFonts::font(TextStyle::headline, fa_));
            text->setObjectName(QStringLiteral("price.details.infoContent"));
            column->addWidget(text);
            // The title takes none of the caption, warning or change handling below.
            continue;
        }
        if (!row.label.isEmpty()) {
            auto* caption = new QLabel(row.label, content);
            caption->setTextFormat(Qt::PlainText);
            caption->setWordWrap(true);
            caption->setFont(body);
            QPalette muted = caption->palette();
            muted.setColor(QPalette::WindowText, TirakColors::muted(dark));
            caption->setPalette(muted);
            auto* pair = new QVBoxLayout;
            pair->setSpacing(2);
            pair->addWidget(caption);
            pair->addWidget(text);
            column->addLayout(pair);
        } else {
            column->addWidget(text);
        }
        // These kinds are produced only when the matching optional held a value in the call above,
        // which is what allows it to be dereferenced here.
        if (row.kind == QuoteInfoRow::Kind::unreadableRates || row.kind == QuoteInfoRow::Kind::unreadablePrices) {
            // The popover keeps saying the copy it was made for.
            const SetAsideFile copy =
                row.kind == QuoteInfoRow::Kind::unreadableRates ? *unreadableRates_ : *unreadablePrices_;
            new ShownOnScreen(text, [this, copy] { Q_EMIT unreadableShown(copy); });
        }
        // Has to come after the general set-up, whose font and text it replaces. The change stays
        // left to right and at the left edge even in the Persian popover: AlignAbsolute prevents
        // the mirroring, and with the direction fixed the isolate marks are not needed.
        if (row.kind == QuoteInfoRow::Kind::change) {
            text->setFont(TirakFonts::font(TirakFonts::pixelSize(TextStyle::callout), QFont::DemiBold, false));
            text->setText(withoutIsolates(row.text));
            text->setLayoutDirection(Qt::LeftToRight);
            text->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
            QPalette moved = text->palette();
            moved.setColor(QPalette::WindowText, marketMovementColor(quote_, dark));
            text->setPalette(moved);
        }
    }
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    // The width is fixed before the height is asked for, because the wrapped labels need it to
    // know their number of lines.
    content->setFixedWidth(310);
    // heightForWidth() gives -1 when the layout has no such dependence, and the size hint stands
    // in. Content 240 high gives a popover of 240; content of 720 is held at 560 and scrolls.
    const int height = std::min(content->heightForWidth(310) > 0 ? content->heightForWidth(310)
                                                                  : content->sizeHint().height(),
                                 560);
    popover->resize(310, height);
    scroll->setMinimumSize(310, height);
    return popover;
}

void MarketQuoteInfoButton::paintEvent(QPaintEvent*)
{
    // In the 31-pixel square the centre is (15.5, 15.5). The disc reaches 14.5 from it and the
    // ring 8. The stem runs from 15 to 19.5 and the dot sits at 11.7 with a radius of 1.1, so a
    // gap stays between them even with the stem's round cap. The offsets count from the centre, so
    // the sign keeps its size if the button grows.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkPalette(*this);
    QColor disc = TirakColors::card(dark);
    disc.setAlphaF(0.8f);
    painter.setPen(QPen(TirakColors::line(dark), 0.6));
    painter.setBrush(disc);
    painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    // The "i" in a ring.
    const QPointF centre = QRectF(rect()).center();
    painter.setPen(QPen(TirakColors::ink(dark), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, 8, 8);
    painter.setPen(QPen(TirakColors::ink(dark), 1.8, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre + QPointF(0, -0.5), centre + QPointF(0, 4));
    painter.setPen(Qt::NoPen);
    painter.setBrush(TirakColors::ink(dark));
    painter.drawEllipse(centre + QPointF(0, -3.8), 1.1, 1.1);
}

} // namespace tirak
