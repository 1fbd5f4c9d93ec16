/*
 * Shows the user's holdings as one card with two faces: an invitation to add holdings while there
 * are none, and otherwise the value, its history and the allocation. Both faces are built once and
 * kept in a stack; refresh() reads the view model, fills them and picks the one to show, then
 * arrange() fits rows and columns to the width. The chosen currency is kept here, while the
 * inspected day lives in the chart. Changes of the view model, the currency or the chart's
 * selection lead back to refresh(), whereas a resize runs arrange() alone.
 */
#include "TirakCore/views/portfolio/PortfolioOverview.h"

#include "TirakCore/portfolio/PortfolioCurrency.h"
#include "TirakCore/portfolio/PortfolioPoint.h"

#include "TirakCore/market/MarketFormat.h"
#include "TirakCore/market/MarketInk.h"
#include "TirakCore/portfolio/PortfolioHistoryPlot.h"
#include "TirakCore/views/common/AnchoredPopover.h"
#include "TirakCore/views/common/SegmentedControl.h"
#include "TirakCore/views/common/ShrinkingLabel.h"
#include "TirakCore/views/kit/ArtworkPainters.h"
#include "TirakCore/views/kit/PaintedLayers.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakCore/views/portfolio/PortfolioAllocationView.h"
#include "TirakCore/views/portfolio/PortfolioHistoryChart.h"
#include "TirakCore/views/portfolio/PortfolioHoldingsSheet.h"
#include "TirakCore/views/portfolio/PortfolioViewModel.h"
#include "TirakCore/views/portfolio/SetAsideNotice.h"

#include <QBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>

namespace tirak {

namespace {

// Judges by the palette's window colour on Qt's 0 to 255 lightness scale, so 127 counts as dark
// and 128 as light.
bool darkPalette(const QWidget& widget) { return widget.palette().color(QPalette::Window).lightness() < 128; }

QString qt(const std::string& text) { return QString::fromStdString(text); }

// Wraps the text in a left-to-right isolate (U+2066) and its terminator (U+2069), so signs, digits
// and currency words keep their order inside Persian text. The marks become part of the label's
// text, which is why the text getters strip them again.
QString isolated(const QString& text) { return QChar(0x2066) + text + QChar(0x2069); }

// The font passes through TirakFonts a second time after the weight is set, so the language's
// treatment is applied to the weighted font and not just to the regular one.
QFont weighted(TextStyle style, bool fa, QFont::Weight weight)
{
    QFont font = TirakFonts::font(style, fa);
    font.setWeight(weight);
    return TirakFonts::font(font, fa);
}

QLabel* textLabel(const QString& text, QFont font, QWidget* parent, bool muted = false)
{
    // Plain text is forced because QLabel otherwise guesses, and could read a string with angle
    // brackets as markup.
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    if (muted) {
        // The muted colour is the label's own placeholder colour copied into its text role, so it
        // is fixed when the label is made.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
        label->setPalette(palette);
    }
    return label;
}

// A symbol on a soft jade plate: the wallet of the empty card and the configure button's face.
class JadePlate : public QWidget {
public:
    JadePlate(std::string symbol, int plate, int glyph, bool circle, QWidget* parent)
        : QWidget(parent), symbol_(std::move(symbol)), plate_(plate), glyph_(glyph), circle_(circle)
    {
        // The plate covers the whole configure button, so presses must fall through it; without
        // this the button under it would never see them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override { return {plate_, plate_}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = darkPalette(*this);
        QColor fill = TirakColors::jade(dark);
        fill.setAlphaF(0.1f);
        // Centres the plate in whatever size the widget was given: a 34 plate in the 44 wide
        // configure button starts at (44 - 34) / 2 = 5.
        const QRectF plate((width() - plate_) / 2.0, (height() - plate_) / 2.0, plate_, plate_);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        if (circle_)
            painter.drawEllipse(plate);
        else
            painter.drawRoundedRect(plate, 11, 11);
        const QIcon icon = symbolIcon(symbol_, TirakColors::jade(dark), glyph_);
        // Placed from the plate's centre, so both stay concentric: an 18 glyph in a 44 wide widget
        // runs from 22 - 9 = 13 to 31.
        const QRectF glyph(plate.center() - QPointF(glyph_ / 2.0, glyph_ / 2.0), QSizeF(glyph_, glyph_));
        icon.paint(&painter, glyph.toRect());
    }

private:
    std::string symbol_;
    int plate_;
    int glyph_;
    bool circle_;
};

// Flips a box between a row and a column by whether the row's ideal width fits.
void flip(QBoxLayout* layout, int available, int idealRowWidth, QBoxLayout::Direction column)
{
    // A row that fits exactly stays a row. Qt mirrors LeftToRight inside a right-to-left widget,
    // so Persian needs no direction of its own here.
    const auto direction = available >= idealRowWidth ? QBoxLayout::LeftToRight : column;
    if (layout->direction() != direction) layout->setDirection(direction);
}

// Adds the size hints of the widgets in use and one gap between neighbours: hints of 90 and 60
// with spacing 6 give 156. With one widget or none there is no gap.
int idealWidth(std::initializer_list<QWidget*> widgets, int spacing)
{
    int width = 0;
    int count = 0;
    for (QWidget* widget : widgets) {
        // isHidden() stays false for a widget whose parents are merely not on screen yet, so the
        // width can be measured before the first show; isVisible() would drop everything then.
        if (!widget || widget->isHidden()) continue;
        width += widget->sizeHint().width();
        ++count;
    }
    return width + std::max(0, count - 1) * spacing;
}

} // namespace

PortfolioOverview::PortfolioOverview(PortfolioViewModel& portfolio, bool fa, QWidget* parent)
    : QWidget(parent), portfolio_(portfolio), fa_(fa)
{
    setObjectName(QStringLiteral("portfolio.card"));
    // Child widgets inherit the direction and the locale, so the cards built below follow the
    // language unless they set their own, as the value lines do.
    setLayoutDirection(fa ? Qt::RightToLeft : Qt::LeftToRight);
    setLocale(fa ? QLocale(QStringLiteral("fa_IR")) : QLocale(QStringLiteral("en_US")));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    // The width decides the arrangement, so the current one must not hold the card wide.
    stack_->setSizeConstraint(QLayout::SetNoConstraint);
    // refresh() writes into widgets of both cards, whichever is shown, so both have to exist
    // before the signal is connected and before the first call.
    emptyCard_ = buildEmptyCard();
    fullCard_ = buildFullCard();
    stack_->addWidget(emptyCard_);
    stack_->addWidget(fullCard_);
    connect(&portfolio_, &PortfolioViewModel::changed, this, &PortfolioOverview::refresh);
    refresh();
}

PortfolioOverview::~PortfolioOverview()
{
    // The chart clears its inspection as it is hidden on the way out; the card is gone by then.
    disconnect(chart_, nullptr, this, nullptr);
}

// Builds the face shown without holdings. The title, note and button are kept as members because
// arrange() measures them to decide whether emptyLayout_ is a row or a column.
QWidget* PortfolioOverview::buildEmptyCard()
{
    auto* card = new QWidget(this);
    auto* outer = new QVBoxLayout(card);
    // The side margins make up the 36 that arrange() subtracts from the card's width before it
    // tests the row; change them together.
    outer->setContentsMargins(18, 16, 18, 16);
    outer->setSpacing(10);
    emptyLayout_ = new QBoxLayout(QBoxLayout::LeftToRight);
    emptyLayout_->setContentsMargins(0, 0, 0, 0);
    emptyLayout_->setSpacing(12);
    outer->addLayout(emptyLayout_, 1); // a taller card centres the message, the note stays under it

    // The plate beside the title and the note under it, held together at their
    // own height: a taller card must not pull them apart.
    emptyMessage_ = new QWidget(card);
    auto* message = new QHBoxLayout(emptyMessage_);
    message->setContentsMargins(0, 0, 0, 0);
    // This spacing and the plate's width of 38 are repeated as 38 + 11 in arrange(), which
    // computes the message's width by hand.
    message->setSpacing(11);
    auto* wallet = new JadePlate("symbol-wallet.bifold", 38, 20, false, emptyMessage_);
    wallet->setObjectName(QStringLiteral("portfolio.emptyPlate"));
    wallet->setFixedSize(38, 38);
    message->addWidget(wallet, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* title = textLabel(fa_ ? QStringLiteral("سبد دارایی") : QStringLiteral("Portfolio"),
                            TirakFonts::font(TextStyle::headline, fa_), emptyMessage_);
    title->setObjectName(QStringLiteral("portfolio.title"));
    texts->addWidget(title);
    emptyTitle_ = title;
    auto* none = textLabel(fa_ ? QStringLiteral("هنوز دارایی ثبت نشده است.") : QStringLiteral("No holdings yet."),
                           TirakFonts::font(TextStyle::subheadline, fa_), emptyMessage_, true);
    none->setObjectName(QStringLiteral("portfolio.empty"));
    none->setWordWrap(true);
    texts->addWidget(none);
    // Takes up spare height below the note, so title and note stay close together at the top.
    texts->addStretch(1);
    emptyNote_ = none;
    message->addLayout(texts, 1);
    emptyLayout_->addWidget(emptyMessage_, 1, Qt::AlignVCenter);

    auto* add = new QPushButton(fa_ ? QStringLiteral("افزودن دارایی") : QStringLiteral("Add holdings"), card);
    add->setObjectName(QStringLiteral("portfolio.add"));
    add->setIcon(symbolIcon("symbol-plus", Qt::white, 14));
    add->setFont(weighted(TextStyle::subheadline, fa_, QFont::DemiBold));
    add->setCursor(Qt::PointingHandCursor);
    // Qt turns autoDefault on for push buttons inside a QDialog, where Enter could then open the
    // sheet unasked.
    add->setAutoDefault(false);
    add->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 14px;"
                                      " padding: 6px 14px; }")
                           .arg(TirakColors::selectedFill(darkPalette(*this)).name()));
    add->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(add, &QPushButton::clicked, this, &PortfolioOverview::openHoldings);
    addButton_ = add;
    emptyLayout_->addWidget(add, 0, Qt::AlignVCenter);

    // The holdings note exists once in each card, since holdings may be empty or not when a file
    // was set aside. refresh() gives both the same copy.
    emptySetAside_ = notice(SetAsideNotice::Subject::holdings, card);
    outer->addWidget(emptySetAside_);
    return card;
}

// Builds the face shown with holdings: header, values over the chart, allocation, then the notes.
// Much of it is left undecided here: the header's layout is empty, and both separators are in the
// body, until arrange() settles them by width.
QWidget* PortfolioOverview::buildFullCard()
{
    auto* card = new QWidget(this);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    heading_ = new QWidget(card);
    {
        auto* row = new QHBoxLayout(heading_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(7);
        auto* wallet = new QLabel(heading_);
        wallet->setPixmap(symbolIcon("symbol-wallet.bifold", TirakColors::jade(darkPalette(*this)), 17).pixmap(17, 17));
        row->addWidget(wallet);
        auto* title = textLabel(fa_ ? QStringLiteral("سبد دارایی") : QStringLiteral("Portfolio"),
                                TirakFonts::font(TextStyle::headline, fa_), heading_);
        title->setObjectName(QStringLiteral("portfolio.title"));
        row->addWidget(title);
        info_ = new QToolButton(heading_);
        info_->setObjectName(QStringLiteral("portfolio.method"));
        info_->setAutoRaise(true);
        info_->setIcon(symbolIcon("symbol-info.circle", TirakColors::muted(darkPalette(*this)), 16));
        info_->setIconSize({16, 16});
        // The 16 pixel icon gets a pressable area of at least 44 by 44; the heading's size hint
        // grows with it, which arrange() takes into account.
        info_->setMinimumSize(44, 44);
        info_->setCursor(Qt::PointingHandCursor);
        info_->setAccessibleName(fa_ ? QStringLiteral("روش محاسبهٔ ارزش سبد")
                                     : QStringLiteral("How portfolio value is calculated"));
        connect(info_, &QToolButton::clicked, this, &PortfolioOverview::showMethod);
        row->addWidget(info_);
    }
    // Segment 0 is dollars and segment 1 toman. setCurrency() uses the same mapping in the other
    // direction, so the order of the two labels must match both places.
    picker_ = new SegmentedControl(QStringLiteral("USD"), fa_ ? QStringLiteral("تومان") : QStringLiteral("Toman"), card);
    picker_->setObjectName(QStringLiteral("portfolio.currency"));
    picker_->setAccessibleName(fa_ ? QStringLiteral("واحد نمودار") : QStringLiteral("Chart currency"));
    picker_->setFont(TirakFonts::font(TextStyle::subheadline, fa_));
    picker_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // setCurrency() sets the picker's segment in turn. Its test for an unchanged currency ends the
    // round trip should that emit the signal again.
    connect(picker_, &SegmentedControl::selectedChanged, this,
            [this](int index) { setCurrency(index == 0 ? PortfolioCurrency::usd : PortfolioCurrency::toman); });
    configure_ = new QToolButton(card);
    configure_->setObjectName(QStringLiteral("portfolio.configure"));
    configure_->setAutoRaise(true);
    configure_->setFixedSize(44, 44);
    configure_->setCursor(Qt::PointingHandCursor);
    const QString manage = fa_ ? QStringLiteral("ویرایش دارایی\u200cها") : QStringLiteral("Manage holdings");
    configure_->setAccessibleName(manage);
    configure_->setToolTip(manage);
    {
        // The face is a plain child outside any layout, so its geometry has to repeat the button's
        // fixed 44 by 44 by hand.
        auto* face = new JadePlate("symbol-slider.horizontal.3", 34, 18, true, configure_);
        face->setGeometry(0, 0, 44, 44);
    }
    connect(configure_, &QToolButton::clicked, this, &PortfolioOverview::openHoldings);
    // Left empty on purpose: arrange() takes an empty header as the sign of its first run and
    // places the heading, picker and button then. Until that run those three belong to the card
    // but to no layout.
    headerLayout_ = new QVBoxLayout;
    headerLayout_->setContentsMargins(18, 9, 18, 0);
    headerLayout_->setSpacing(4);
    column->addLayout(headerLayout_);

    // Values: always left to right, amounts in Latin digits.
    auto* values = new QWidget(card);
    values->setLayoutDirection(Qt::LeftToRight);
    auto* lines = new QVBoxLayout(values);
    lines->setContentsMargins(18, 2, 18, 0);
    lines->setSpacing(4);
    value_ = new ShrinkingLabel(0.54, values);
    value_->setObjectName(QStringLiteral("portfolio.value"));
    value_->setFont(weighted(TextStyle::largeTitle, false, QFont::DemiBold));
    value_->setForceLeftToRight(true);
    lines->addWidget(value_);
    // This line and equivalentMissing_ share one place: refresh() shows the amount when the other
    // currency has one, and the explanation otherwise.
    equivalent_ = new ShrinkingLabel(0.75, values);
    equivalent_->setObjectName(QStringLiteral("portfolio.equivalent"));
    equivalent_->setFont(TirakFonts::font(TextStyle::subheadline, false));
    equivalent_->setForceLeftToRight(true);
    lines->addWidget(equivalent_);
    equivalentMissing_ = textLabel({}, TirakFonts::font(TextStyle::caption, fa_), values, true);
    lines->addWidget(equivalentMissing_);
    lines->addSpacing(2);
    changeRow_ = new QWidget(values);
    // The change row, the inspected date and the missing-change text take turns in one slot. Their
    // common minimum height of 21 keeps the chart below from jumping when a one-line text replaces
    // another.
    changeRow_->setMinimumHeight(21);
    changeLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, changeRow_);
    changeLayout_->setContentsMargins(0, 0, 0, 0);
    changeLayout_->setSpacing(6);
    change_ = new ShrinkingLabel(0.75, changeRow_);
    change_->setObjectName(QStringLiteral("portfolio.change"));
    change_->setFont(weighted(TextStyle::subheadline, false, QFont::DemiBold));
    change_->setForceLeftToRight(true);
    changeLayout_->addWidget(change_);
    month_ = textLabel(fa_ ? QStringLiteral("یک ماه اخیر") : QStringLiteral("Past month"),
                       TirakFonts::font(TextStyle::caption, fa_), changeRow_, true);
    // Keeps "Past month" at its natural width, so a shortage of room is left to the change amount
    // beside it, whose label can shrink.
    month_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    changeLayout_->addWidget(month_);
    changeLayout_->addStretch(1);
    lines->addWidget(changeRow_);
    inspected_ = textLabel({}, weighted(TextStyle::caption, fa_, QFont::DemiBold), values);
    inspected_->setObjectName(QStringLiteral("portfolio.inspectedDate"));
    inspected_->setMinimumHeight(21);
    lines->addWidget(inspected_);
    changeMissing_ = textLabel({}, TirakFonts::font(TextStyle::caption, fa_), values, true);
    changeMissing_->setMinimumHeight(21);
    lines->addWidget(changeMissing_);
    // The column reads left to right in both languages; Persian lines keep to its left edge too.
    for (QLabel* line : {equivalentMissing_, month_, inspected_, changeMissing_})
        line->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);

    valuation_ = new QWidget(card);
    auto* valuationColumn = new QVBoxLayout(valuation_);
    valuationColumn->setContentsMargins(0, 0, 0, 0);
    valuationColumn->setSpacing(0);
    valuationColumn->addWidget(values);
    chart_ = new PortfolioHistoryChart(valuation_);
    valuationColumn->addWidget(chart_);
    // The same 250 is the floor in arrange()'s width test; a different value here would let the
    // row be chosen where it does not fit.
    valuation_->setMinimumWidth(250);
    // The signal's argument is not needed: refresh() asks the chart for its selection through
    // observation() and switches the lines to that day, or back to the present when nothing is
    // selected.
    connect(chart_, &PortfolioHistoryChart::selectionChanged, this, &PortfolioOverview::refresh);

    rule_ = new QWidget(card);
    // The upright line between values and allocation in the wide arrangement. Its width is the + 1
    // and - 1 in arrange()'s sums.
    rule_->setFixedSize(1, 100);
    // The level line for the stacked arrangement. It sits in a padded holder, so hiding divider_
    // removes the line along with its margins.
    divider_ = new QWidget(card);
    auto* dividerPadding = new QHBoxLayout(divider_);
    dividerPadding->setContentsMargins(18, 0, 18, 0);
    auto* dividerLine = new QWidget(divider_);
    dividerLine->setFixedHeight(1);
    dividerPadding->addWidget(dividerLine);
    for (QWidget* line : {rule_, dividerLine}) {
        // A plain QWidget does not paint its palette's window colour unless asked to fill its
        // background; the line would be invisible otherwise.
        line->setAutoFillBackground(true);
        QPalette palette = line->palette();
        QColor faint = TirakColors::ink(darkPalette(*this));
        faint.setAlphaF(0.1f);
        palette.setColor(QPalette::Window, faint);
        line->setPalette(palette);
    }

    allocationFrame_ = new QWidget(card);
    auto* allocationPadding = new QVBoxLayout(allocationFrame_);
    allocationPadding->setContentsMargins(18, 12, 18, 12);
    allocation_ = new PortfolioAllocationView(fa_, allocationFrame_);
    allocationPadding->addWidget(allocation_);

    bodyLayout_ = new QBoxLayout(QBoxLayout::LeftToRight);
    bodyLayout_->setSpacing(0);
    // The stretch of 1 gives the values and chart the width the allocation does not take.
    bodyLayout_->addWidget(valuation_, 1);
    bodyLayout_->addWidget(rule_, 0, Qt::AlignVCenter);
    bodyLayout_->addWidget(divider_);
    bodyLayout_->addWidget(allocationFrame_);
    column->addLayout(bodyLayout_);

    staleNote_ = textLabel(fa_ ? QStringLiteral("ارزش سبد شامل آخرین قیمت\u200cهای ذخیره\u200cشده است.")
                               : QStringLiteral("The valuation includes delayed quotes."),
                           TirakFonts::font(TextStyle::caption, fa_), card, true);
    staleNote_->setObjectName(QStringLiteral("portfolio.stale"));
    staleNote_->setWordWrap(true);
    staleNote_->setContentsMargins(18, 0, 18, 8);
    column->addWidget(staleNote_);

    // The history behind the monthly change, or the holdings, kept aside and started afresh.
    historySetAside_ = notice(SetAsideNotice::Subject::history, card);
    historySetAside_->setContentsMargins(18, 0, 18, 8);
    column->addWidget(historySetAside_);
    holdingsSetAside_ = notice(SetAsideNotice::Subject::holdings, card);
    holdingsSetAside_->setContentsMargins(18, 0, 18, 8);
    column->addWidget(holdingsSetAside_);
    return card;
}

// Makes a note whose shown and closed signals go straight to the view model. The card keeps no
// record of them; what a note displays comes from the state refresh() passes to setCopy().
SetAsideNotice* PortfolioOverview::notice(SetAsideNotice::Subject subject, QWidget* card)
{
    auto* note = new SetAsideNotice(subject, fa_, card);
    connect(note, &SetAsideNotice::shown, &portfolio_, &PortfolioViewModel::noticeShown);
    connect(note, &SetAsideNotice::closed, &portfolio_, &PortfolioViewModel::noticeClosed);
    return note;
}

PortfolioHoldingsSheet* PortfolioOverview::holdingsSheet() const { return sheet_.data(); }
AnchoredPopover* PortfolioOverview::methodNote() const { return method_.data(); }

bool PortfolioOverview::isEmptyCard() const { return portfolio_.holdings().empty(); }

std::optional<Date> PortfolioOverview::inspectedDate() const { return chart_->selection(); }

// The point of the inspected day, copied out of the summary, or nothing when the chart's selection
// leads to no point. refresh() takes that as the sign to show present values.
std::optional<PortfolioPoint> PortfolioOverview::observation() const
{
    const auto& points = portfolio_.summary().points;
    const auto index = PortfolioHistoryPlot::selectedPoint(points, chart_->selection());
    if (!index) return std::nullopt;
    return points[*index];
}

// Switches the whole card to a currency and keeps the picker in step, whether the call comes from
// the picker or from hideEvent(). An unchanged currency returns early and leaves an inspection as
// it is.
void PortfolioOverview::setCurrency(PortfolioCurrency currency)
{
    if (currency == currency_) return;
    // Set before the selection is cleared: clearing can signal selectionChanged, whose refresh()
    // must already find the new currency.
    currency_ = currency;
    picker_->setSelected(currency == PortfolioCurrency::usd ? 0 : 1);
    // Another currency ends the inspection.
    chart_->setSelection(std::nullopt);
    // Needed even after the selection was cleared, because with nothing selected there may have
    // been no signal to cause a refresh.
    refresh();
}

// Repainting is enough, since the two flags affect neither texts nor sizes. paintEvent() puts them
// into its layer key, so the old look is not reused.
void PortfolioOverview::setAccessibilityLook(bool reduceTransparency, bool increasedContrast)
{
    reduceTransparency_ = reduceTransparency;
    increasedContrast_ = increasedContrast;
    update();
}

QString PortfolioOverview::valueText() const { return withoutIsolates(value_->text()); }

// Returns whichever of the two equivalent lines is in use. It tests isHidden(), so the answer is
// also right while the card itself is not on screen.
QString PortfolioOverview::equivalentText() const
{
    return equivalentMissing_->isHidden() ? withoutIsolates(equivalent_->text()) : equivalentMissing_->text();
}

// Follows the order in refresh(): the inspected day first, then the month's change, then the
// reason there is none.
QString PortfolioOverview::changeLineText() const
{
    if (!inspected_->isHidden()) return inspected_->text();
    if (!changeRow_->isHidden()) return withoutIsolates(change_->text()) + QLatin1Char(' ') + month_->text();
    return changeMissing_->text();
}

// Brings both cards in line with the view model, the currency and the chart's selection. It works
// out everything anew and keeps no earlier result, so it can be called after any change, in any
// order.
void PortfolioOverview::refresh()
{
    const bool empty = portfolio_.holdings().empty();
    stack_->setCurrentWidget(empty ? emptyCard_ : fullCard_);
    const PortfolioSummary& summary = portfolio_.summary();
    chart_->setData(summary.points, currency_, fa_, portfolio_.isLoadingHistory());
    allocation_->setSummary(summary);

    // Read after setData(), so it reflects the selection as it stands with the new points.
    const auto observed = observation();
    const PortfolioCurrency cur = currency_;
    const PortfolioCurrency other = otherCurrency(cur);
    // On an inspected day the amount comes from that day's point alone. If the point lacks one, it
    // stays missing; today's total is not put in its place, as it would be shown under the wrong
    // date.
    auto valueIn = [&](PortfolioCurrency currency) -> std::optional<Decimal> {
        if (observed) return PortfolioHistoryPlot::value(*observed, currency);
        return currency == PortfolioCurrency::usd ? summary.usd : summary.toman;
    };
    const auto primary = valueIn(cur);
    const auto secondary = valueIn(other);
    // The change always belongs to the chosen currency and is not converted from the other one:
    // the rate moves too, so the two changes can differ even in sign.
    const auto& change = cur == PortfolioCurrency::toman ? summary.tomanChange : summary.usdChange;
    const auto& percent = cur == PortfolioCurrency::toman ? summary.tomanChangePercent : summary.usdChangePercent;

    // Value line.
    QString valueText = QStringLiteral("\u2014");
    if (primary)
        valueText = cur == PortfolioCurrency::toman && !observed ? qt(MarketFormat::toman(*primary, fa_))
                                                                 : qt(portfolioAmount(cur, *primary, fa_));
    value_->setText(isolated(valueText));
    // The name tells a screen reader which value it is, present or inspected. The description
    // below carries the amount, always from portfolioAmount(), even where the visible text of a
    // present toman value comes from MarketFormat::toman().
    value_->setAccessibleName(observed ? (fa_ ? QStringLiteral("ارزش سبد در روز انتخابی")
                                              : QStringLiteral("Portfolio value on selected day"))
                                       : (fa_ ? QStringLiteral("ارزش فعلی سبد") : QStringLiteral("Current portfolio value")));
    value_->setAccessibleDescription(primary ? qt(portfolioAmount(cur, *primary, fa_))
                                             : (fa_ ? QStringLiteral("در دسترس نیست") : QStringLiteral("Unavailable")));

    // Equivalent line.
    equivalent_->setVisible(bool(secondary));
    equivalentMissing_->setVisible(!secondary);
    if (secondary) {
        const QString amount = other == PortfolioCurrency::toman && !observed ? qt(MarketFormat::toman(*secondary, fa_))
                                                                              : qt(portfolioAmount(other, *secondary, fa_));
        // The approximation sign goes inside the isolate, so it stays to the left of the amount in
        // Persian too.
        equivalent_->setText(isolated(QStringLiteral("\u2248 ") + amount));
        equivalent_->setAccessibleName(qt(portfolioAmount(other, *secondary, fa_)));
    } else {
        // On an inspected day the missing amount is final for that day; for the present it is
        // worded as a wait for quotes.
        equivalentMissing_->setText(observed ? (fa_ ? QStringLiteral("نرخ این روز در دسترس نیست")
                                                    : QStringLiteral("Rate unavailable for this day"))
                                             : (fa_ ? QStringLiteral("دریافت نرخ\u200cهای لازم برای ارزش\u200cگذاری…")
                                                    : QStringLiteral("Waiting for valuation quotes…")));
    }

    // Change line: the inspected day, the month's change, or why there is none.
    inspected_->setVisible(bool(observed));
    // Exactly one of the three lines is visible. An inspected day wins over the change, and the
    // change wins over the explanation.
    changeRow_->setVisible(!observed && change);
    changeMissing_->setVisible(!observed && !change);
    if (observed) {
        inspected_->setText(qt(PortfolioHistoryPlot::dateLabel(observed->date, fa_)));
    } else if (change) {
        QString text = qt(portfolioAmount(cur, *change, fa_, true));
        // A change may come without a percentage, in which case the amount stands alone with no
        // empty brackets.
        if (percent) text += QStringLiteral(" (") + qt(MarketFormat::signedAmount(*percent, 2)) + QStringLiteral("%)");
        change_->setText(isolated(text));
        // Zero is tested before the sign, so no movement gets the neutral ink and not the green of
        // a gain.
        const AdaptiveColor ink = change->isZero() ? MarketInk::neutral
                                  : change->isNegative() ? MarketInk::red
                                                         : MarketInk::green;
        change_->setColor(TirakColors::resolve(ink, darkPalette(*this)));
    } else {
        changeMissing_->setText(portfolio_.isLoadingHistory()
                                    ? (fa_ ? QStringLiteral("دریافت روند یک\u200cماهه…")
                                           : QStringLiteral("Loading monthly history…"))
                                    : (fa_ ? QStringLiteral("تغییر یک\u200cماهه در دسترس نیست.")
                                           : QStringLiteral("One-month change unavailable.")));
    }
    staleNote_->setVisible(summary.hasStalePrices);
    historySetAside_->setCopy(portfolio_.state().historySetAside);
    holdingsSetAside_->setCopy(portfolio_.state().holdingsSetAside);
    emptySetAside_->setCopy(portfolio_.state().holdingsSetAside);
    // Comes after the texts and visibility are set, because arrange() measures the labels and
    // skips hidden ones.
    arrange();
    update();
}

// Chooses row or column for the empty card, header, body and change line from the current width.
// Each run sets both alternatives in full, so it can be repeated at any width. The body must be
// settled before the change line, whose room depends on it.
void PortfolioOverview::arrange()
{
    const int available = width();
    // Empty card: row, or message over button.
    // The message at its ideal width is the note on one line: a wrapped
    // label's own hint is narrower and would keep the row too long.
    const int note = QFontMetrics(emptyNote_->font()).horizontalAdvance(emptyNote_->text()) + 1;
    // Plate, gap and the wider of title and note: with a title of 80 and a note of 120 this is 38
    // + 11 + 120 = 169.
    const int message = 38 + 11 + std::max(emptyTitle_->sizeHint().width(), note);
    // The row needs the message, the spacing of 12, 4 to spare and the button. With a message of
    // 169 and a button of 110 that is 295, so the card must be at least 295 + 36 = 331 wide.
    flip(emptyLayout_, available - 36, message + 12 + 4 + addButton_->sizeHint().width(), QBoxLayout::TopToBottom);
    // Beside the message the button is centred on it; underneath, it keeps to the leading edge,
    // which is the right one in Persian.
    emptyLayout_->setAlignment(addButton_, emptyLayout_->direction() == QBoxLayout::LeftToRight
                                               ? Qt::AlignVCenter
                                               : Qt::AlignLeading);

    // Header: one row, or heading and button over the picker.
    const bool headerWide =
        available - 36 >= heading_->sizeHint().width() + 8 + picker_->sizeHint().width() + 8 + configure_->width();
    // The header is taken apart only when its arrangement changes or on the first run, when it is
    // still empty, and not at each step of a resize.
    if (headerWide != headerWide_ || headerLayout_->isEmpty()) {
        headerWide_ = headerWide;
        // Deleting a layout item does not delete its widget, so the heading, picker and button
        // survive as children of the card and are placed again below.
        while (QLayoutItem* item = headerLayout_->takeAt(0)) {
            // A nested layout is its own layout item, so deleting inner also disposes of item. Its
            // children, the stretch included, are taken out and deleted first.
            if (QLayout* inner = item->layout()) {
                while (QLayoutItem* child = inner->takeAt(0)) delete child;
                delete inner;
            } else {
                delete item;
            }
        }
        auto* top = new QHBoxLayout;
        top->setSpacing(headerWide ? 8 : 6);
        top->addWidget(heading_);
        top->addStretch(1);
        if (headerWide) top->addWidget(picker_, 0, Qt::AlignVCenter);
        top->addWidget(configure_, 0, Qt::AlignVCenter);
        headerLayout_->addLayout(top);
        // With little room the picker gets a line of its own at the leading edge.
        if (!headerWide) headerLayout_->addWidget(picker_, 0, Qt::AlignLeading);
    }

    // Body: values and chart beside the allocation, or stacked.
    const int wideBody = std::max(250, valuation_->sizeHint().width()) + 1 + 276;
    // With a values hint of 250 or less the row starts at 250 + 1 + 276 = 527; a wider hint moves
    // that point up by the difference.
    const bool bodyWide = available >= wideBody;
    bodyLayout_->setDirection(bodyWide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // The upright rule belongs to the row and the level divider to the stack, so one of them is
    // shown at a time.
    rule_->setVisible(bodyWide);
    divider_->setVisible(!bodyWide);
    if (bodyWide) {
        // Ideally 276 wide, never below 235; the values take the rest.
        allocationFrame_->setFixedWidth(std::clamp(available - std::max(250, valuation_->sizeHint().width()) - 1, 235, 276));
    } else {
        // setFixedWidth() sets both the minimum and the maximum. Both have to be released, or the
        // stacked allocation would keep the width it had in the row.
        allocationFrame_->setMinimumWidth(0);
        allocationFrame_->setMaximumWidth(QWIDGETSIZE_MAX);
    }

    // Change line: change beside "Past month", or under it.
    const int valuesWidth = (bodyWide ? available - allocationFrame_->maximumWidth() - 1 : available) - 36;
    // The frame's maximum is its fixed width from the moment it is set, whereas width() would be
    // outdated until the layout runs. In a row on a card of 700 with a frame of 276, the line has
    // 700 - 276 - 1 - 36 = 387.
    flip(changeLayout_, valuesWidth, idealWidth({change_, month_}, 6), QBoxLayout::TopToBottom);
    changeLayout_->setSpacing(changeLayout_->direction() == QBoxLayout::LeftToRight ? 6 : 3);
    // A flipped box changes the card's height, and the surrounding layout asks for new hints only
    // when told.
    updateGeometry();
}

// Takes the visible card's hint. A stacked layout's own hint covers all its pages, so the empty
// card would be as tall as the full one.
QSize PortfolioOverview::sizeHint() const { return stack_->currentWidget()->sizeHint(); }

// The width is a fixed 260 and not the content's: a minimum taken from a row would stop the card
// from getting narrow enough to stack. The height does follow the visible card.
QSize PortfolioOverview::minimumSizeHint() const { return {260, stack_->currentWidget()->minimumSizeHint().height()}; }

void PortfolioOverview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void PortfolioOverview::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Taken off the page (a search, another page): the card starts afresh when it returns.
    // A window merely minimised or closed keeps it.
    if (event->spontaneous() || !window()->isVisible()) return;
    // Also ends an inspection and refreshes, but does nothing when dollars are already chosen.
    setCurrency(PortfolioCurrency::usd);
    if (method_) method_->close();
}

// Paints the card's background and border; the contents are child widgets drawn over it.
void PortfolioOverview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool dark = darkPalette(*this);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const bool plain = reduceTransparency_ || increasedContrast_;
    // The same for every paint of a size and look: drawn from a finished layer.
    const QString look = QStringLiteral("portfolio.card|%1%2%3%4").arg(dark).arg(rtl).arg(plain).arg(increasedContrast_);
    // Whatever the drawing depends on, apart from the size, must be part of look, or a layer made
    // for another state would be reused. Dark, left to right, with increased contrast gives
    // "portfolio.card|1011".
    PaintedLayers::draw(painter, QPointF(), look, size(), [&](QPainter& layer) {
        layer.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The border is 1 wide and centred on its path, so the half-pixel inset keeps it on whole
        // pixels: on a card of 300 the path runs from 0.5 to 299.5 and the stroke covers 0 to 300.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);
        if (plain) {
            layer.fillPath(shape, TirakColors::card(dark));
        } else {
            // The material: the card colour, mostly opaque, under a jade-to-card wash.
            QColor material = TirakColors::card(dark);
            material.setAlphaF(0.72f);
            layer.fillPath(shape, material);
            QColor from = TirakColors::jade(dark);
            from.setAlphaF(0.1f);
            QColor to = TirakColors::card(dark);
            to.setAlphaF(0.44f);
            // The jade starts at the top corner on the leading side and fades towards the opposite
            // bottom corner, so Persian gets the mirror image.
            QLinearGradient wash(rtl ? QPointF(width(), 0) : QPointF(0, 0),
                                 rtl ? QPointF(0, height()) : QPointF(width(), height()));
            wash.setColorAt(0, from);
            wash.setColorAt(1, to);
            layer.fillPath(shape, wash);
        }
        QColor border = TirakColors::ink(dark);
        border.setAlphaF(increasedContrast_ ? 0.35f : 0.095f);
        layer.strokePath(shape, QPen(border, 1));
    });
}

void PortfolioOverview::openHoldings()
{
    // A sheet that is already open is brought up again, so there are not two editors over the same
    // holdings.
    if (sheet_) {
        sheet_->present();
        return;
    }
    // The parent is the window and not the card, so the sheet is not hidden or deleted along with
    // the card.
    sheet_ = new PortfolioHoldingsSheet(portfolio_, fa_, window());
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    // The sheet disposes of itself however it ends. If closing triggers both routes, the second
    // deleteLater() has no further effect.
    connect(sheet_, &QDialog::finished, sheet_, &QObject::deleteLater);
    sheet_->present();
}

void PortfolioOverview::showMethod()
{
    // While the note is open another press changes nothing; hideEvent() closes it when the card
    // leaves the page.
    if (method_) return;
    auto* popover = new AnchoredPopover(info_);
    popover->setObjectName(QStringLiteral("portfolio.methodNote"));
    popover->setLayoutDirection(layoutDirection());
    auto* column = new QVBoxLayout(popover);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    column->addWidget(textLabel(fa_ ? QStringLiteral("تغییر یک\u200cماهه") : QStringLiteral("One-month change"),
                                TirakFonts::font(TextStyle::headline, fa_), popover));
    auto* text = textLabel(
        fa_ ? QStringLiteral("مقدار فعلی هر دارایی را با نرخ\u200cهای روزانهٔ یک ماه گذشته ارزش\u200cگذاری می\u200cکنیم. "
                             "این تغییر از حرکت قیمت\u200cها به دست می\u200cآید. برای ارزش دلاری از نرخ دلار همان روز "
                             "استفاده می\u200cشود.")
            : QStringLiteral("Each day uses your current quantities and that day’s market prices and Tehran dollar rate. "
                             "The monthly change measures price movement. It excludes deposits and withdrawals."),
        TirakFonts::font(TextStyle::subheadline, fa_), popover);
    text->setWordWrap(true);
    column->addWidget(text);
    // The width is fixed before adjustSize(), since the height of wrapped text depends on it: 292
    // less two margins of 18 leaves 256 for the lines.
    popover->setFixedWidth(292);
    popover->adjustSize();
    connect(popover, &AnchoredPopover::closed, popover, &QObject::deleteLater);
    // Recorded before the note is presented, so a further call during that step already finds it.
    method_ = popover;
    popover->present();
}

} // namespace tirak
