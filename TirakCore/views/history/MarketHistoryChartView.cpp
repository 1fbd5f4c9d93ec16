/*
 * Shows the price history of one instrument as a range picker over a stack of four pages: loading,
 * failed, empty and readings. The model holds the range and the load state; clicks, new quotes and
 * showing or hiding go to it, and its change callback queues sync. There the state, the quote and
 * the current time become content, which picks the page and fills the plot. The plot points into
 * readout_, which this view owns, so the pointer is dropped before readout_ is changed or
 * destroyed.
 */
#include "TirakCore/views/history/MarketHistoryChartView.h"

#include "TirakCore/views/common/SegmentLook.h"
#include "TirakCore/views/history/HistoryPlotView.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimerEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tirak {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Lightness runs from 0 to 255, so a window colour in the lower half counts as dark.
bool darkPalette(const QWidget& widget) { return widget.palette().color(QPalette::Window).lightness() < 128; }

QLabel* plainLabel(QWidget* parent, const QString& text = {})
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Changes a copy of the widget's palette, so its other colours stay. Children without a colour of
// their own inherit this one, which is how the loading page passes it to its text and its busy
// indicator.
void setMuted(QWidget* widget, bool dark)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, TirakColors::muted(dark));
    widget->setPalette(palette);
}

} // namespace

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent) { setFixedSize(14, 14); }

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = palette().color(QPalette::WindowText);
    painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap));
    const QRectF ring = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    // Angles are in sixteenths of a degree and count anticlockwise, so the minus sign turns the
    // arc clockwise. It spans 270 degrees, leaving a quarter of the ring open.
    painter.drawArc(ring, -angle_ * 16, 270 * 16);
}

void BusyIndicator::showEvent(QShowEvent* event)
{
    // The timer runs only while the widget is shown. A second start would lose the first timer's
    // id, and hideEvent could then no longer stop it.
    if (!timer_) timer_ = startTimer(50);
    QWidget::showEvent(event);
}

void BusyIndicator::hideEvent(QHideEvent* event)
{
    if (timer_) killTimer(timer_);
    timer_ = 0;
    QWidget::hideEvent(event);
}

void BusyIndicator::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timer_) return QWidget::timerEvent(event);
    // Twelve steps of 30 degrees, one every 50 ms, make a full turn in 600 ms.
    angle_ = (angle_ + 30) % 360;
    update();
}

MarketHistoryChartView::MarketHistoryChartView(MarketInstrument item, bool fa, MarketPriceDisplay quote, QWidget* parent)
    : MarketHistoryChartView(std::move(item), fa, std::move(quote), Options{}, parent)
{
}

// A null clock in the options falls back to the system clock. The model is built before the body
// runs, because the picker reads its range from it.
MarketHistoryChartView::MarketHistoryChartView(MarketInstrument item, bool fa, MarketPriceDisplay quote,
                                               Options options, QWidget* parent)
    : QWidget(parent), fa_(fa), quote_(std::move(quote)), clock_(options.clock ? options.clock : Clock::system()),
      model_(std::make_unique<MarketHistoryChartModel>(std::move(item), std::move(options.model)))
{
    setLocale(QLocale(fa ? QStringLiteral("fa_IR") : QStringLiteral("en_US")));
    setLayoutDirection(fa ? Qt::RightToLeft : Qt::LeftToRight);
    const int inset = options.contentInset;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // The range picker: five segments.
    auto* picker = new QWidget(this);
    picker->setObjectName(QStringLiteral("price.history.range"));
    picker->setAccessibleName(qt(MarketHistoryChartModel::pickerLabel(fa)));
    auto* inside = new QHBoxLayout(picker);
    inside->setContentsMargins(inset, 0, inset, 0);
    auto* track = new QWidget(picker);
    inside->addWidget(track);
    auto* segments = new QHBoxLayout(track);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    ranges_ = new QButtonGroup(picker);
    for (const MarketHistoryRange range : MarketHistoryRange::allCases()) {
        auto* segment = new QToolButton(track);
        segment->setCheckable(true);
        segment->setText(qt(MarketHistoryChartModel::rangeTitle(range, fa)));
        segment->setFont(TirakFonts::font(TextStyle::subheadline, fa));
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        segment->setChecked(range == model_->state().range);
        // The range's enum value serves as the button id, so a click can be turned back into a
        // range and sync can find the button of the model's range.
        ranges_->addButton(segment, static_cast<int>(static_cast<MarketHistoryRange::Value>(range)));
        segments->addWidget(segment);
    }
    // idClicked comes from clicks only, not from setChecked, so the check mark set in sync does
    // not call setRange again.
    connect(ranges_, &QButtonGroup::idClicked, this, [this](int id) {
        model_->setRange(MarketHistoryRange(static_cast<MarketHistoryRange::Value>(id)));
    });
    column->addWidget(picker);

    area_ = new QStackedWidget(this);
    area_->setMinimumHeight(136);
    const QFont footnote = TirakFonts::font(TextStyle::footnote, fa);

    loadingPage_ = new QWidget(area_);
    {
        auto* line = new QHBoxLayout(loadingPage_);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(7);
        line->addStretch(1);
        busy_ = new BusyIndicator(loadingPage_);
        line->addWidget(busy_);
        auto* text = plainLabel(loadingPage_, qt(MarketHistoryChartModel::loadingText(fa)));
        text->setFont(footnote);
        line->addWidget(text);
        line->addStretch(1);
    }
    area_->addWidget(loadingPage_);

    failedPage_ = new QWidget(area_);
    {
        auto* stack = new QVBoxLayout(failedPage_);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(7);
        stack->addStretch(1);
        auto* text = plainLabel(failedPage_, qt(MarketHistoryChartModel::failureText(fa)));
        text->setFont(footnote);
        text->setAlignment(Qt::AlignCenter);
        stack->addWidget(text);
        retry_ = new QPushButton(qt(MarketHistoryChartModel::retryTitle(fa)), failedPage_);
        retry_->setObjectName(QStringLiteral("price.history.retry"));
        retry_->setFont(footnote);
        connect(retry_, &QPushButton::clicked, this, [this] { model_->retry(); });
        stack->addWidget(retry_, 0, Qt::AlignHCenter);
        stack->addStretch(1);
    }
    area_->addWidget(failedPage_);

    // The page is the label itself, so muting the page in applyColors colours its text directly.
    emptyPage_ = plainLabel(area_, qt(MarketHistoryChartModel::emptyText(fa)));
    emptyPage_->setFont(footnote);
    emptyPage_->setAlignment(Qt::AlignCenter);
    emptyPage_->setWordWrap(true);
    area_->addWidget(emptyPage_);

    readingsPage_ = new QWidget(area_);
    {
        auto* stack = new QVBoxLayout(readingsPage_);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(3);
        auto* readoutRow = new QHBoxLayout;
        readoutRow->setContentsMargins(inset, 0, inset, 0);
        readoutRow->setSpacing(7);
        value_ = plainLabel(readingsPage_);
        value_->setFont(TirakFonts::font(TirakFonts::pixelSize(TextStyle::subheadline) + 1, QFont::DemiBold, fa));
        date_ = plainLabel(readingsPage_);
        date_->setFont(TirakFonts::font(TextStyle::caption, fa));
        // The row repeats the plot's accessibility value; assistive technologies read the plot.
        value_->setAccessibleName({});
        date_->setAccessibleName({});
        readoutRow->addWidget(value_, 1, Qt::AlignBottom);
        readoutRow->addWidget(date_, 0, Qt::AlignBottom);
        stack->addLayout(readoutRow);
        plot_ = new HistoryPlotView(readingsPage_);
        stack->addWidget(plot_);
        stack->addStretch(1);
        // setReadout emits this signal too, so the row is also refreshed while sync is swapping
        // readouts.
        connect(plot_, &HistoryPlotView::selectionChanged, this, &MarketHistoryChartView::updateReadoutRow);
    }
    area_->addWidget(readingsPage_);
    column->addWidget(area_);

    // The queued call runs sync on this view's thread, whichever thread the model reports from,
    // and after the model has finished its change. It is looked up by name, so sync must remain a
    // slot.
    model_->setChangeCallback([this] { QMetaObject::invokeMethod(this, "sync", Qt::QueuedConnection); });
    model_->setProvider(quote_.historyProvider);
    // Needs the range buttons and the pages, so it comes after they are built.
    applyColors();
    sync();
}

// Child widgets are deleted in the QWidget destructor, after the members of this class. The plot
// therefore outlives readout_ and must let go of it here, while the labels and readout_ that its
// signal touches still exist.
MarketHistoryChartView::~MarketHistoryChartView()
{
    // The model goes first: it stops its load and calls back no more.
    plot_->setReadout(nullptr);
    model_.reset();
}

void MarketHistoryChartView::setQuote(MarketPriceDisplay quote)
{
    // A new live price keeps the reading; a new provider reloads, and the
    // new query then starts unselected.
    quote_ = std::move(quote);
    model_->setProvider(quote_.historyProvider);
    // The content depends on the quote as well as on the model, so it is rebuilt here even if the
    // model's state has not changed.
    sync();
}

void MarketHistoryChartView::showEvent(QShowEvent* event)
{
    // The model hears of the showing first, so that sync picks the page from the state it has
    // then, without waiting for the queued callback.
    model_->appear(quote_.historyProvider);
    sync();
    QWidget::showEvent(event);
}

void MarketHistoryChartView::hideEvent(QHideEvent* event)
{
    model_->disappear();
    QWidget::hideEvent(event);
}

void MarketHistoryChartView::sync()
{
    if (!model_) return;
    // A copy, so the range, the content and the query number below all come from the same moment.
    const MarketHistoryChartModel::State state = model_->state();
    if (auto* segment = ranges_->button(static_cast<int>(static_cast<MarketHistoryRange::Value>(state.range))))
        segment->setChecked(true);
    using Kind = MarketHistoryChartModel::Content::Kind;
    MarketHistoryChartModel::Content content = MarketHistoryChartModel::content(state, quote_, fa_, clock_->now());
    switch (content.kind) {
    case Kind::loading: area_->setCurrentWidget(loadingPage_); break;
    case Kind::failed: area_->setCurrentWidget(failedPage_); break;
    case Kind::empty: area_->setCurrentWidget(emptyPage_); break;
    case Kind::readings: {
        // Same range and provider: the reading stays where the user left it.
        const std::optional<std::size_t> kept = state.query == shownQuery_ ? plot_->selection() : std::nullopt;
        // Detaches the plot before readout_ is overwritten beneath its pointer. This also clears
        // the selection, which is why it was read beforehand and is put back afterwards.
        plot_->setReadout(nullptr);
        readout_ = std::move(content.readout);
        plot_->setReadout(&*readout_);
        if (kept) plot_->setSelection(kept);
        // With query 4 on show and still 4 in the state, a selected point 7 stays selected; if the
        // state says 5, the new readings start unselected.
        shownQuery_ = state.query;
        area_->setCurrentWidget(readingsPage_);
        break;
    }
    }
    // The plot lets go before readout_ is reset. The all-ones number stands for no query on show,
    // as it does before the first readings.
    if (content.kind != Kind::readings) {
        plot_->setReadout(nullptr);
        readout_.reset();
        shownQuery_ = ~std::uint64_t(0);
    }
    // Needed even though the plot's signal has already updated the row: on the way to another page
    // that signal came while readout_ still held the old texts, and only this call clears them.
    updateReadoutRow();
}

// Takes the index from the plot, so the row follows the selection and returns to the unselected
// reading when it is cleared.
void MarketHistoryChartView::updateReadoutRow()
{
    if (!readout_) {
        value_->clear();
        date_->clear();
        return;
    }
    const std::size_t index = plot_->displayedIndex();
    value_->setText(qt(readout_->valueText(index)));
    date_->setText(qt(readout_->dateText(index)));
}

QString MarketHistoryChartView::valueText() const { return value_->text(); }
QString MarketHistoryChartView::dateText() const { return date_->text(); }

void MarketHistoryChartView::applyColors()
{
    // The colours are set on the child widgets themselves, so a change of this view's palette does
    // not replace them and they must be set again.
    const bool dark = darkPalette(*this);
    for (QWidget* muted : {static_cast<QWidget*>(loadingPage_), static_cast<QWidget*>(emptyPage_),
                           static_cast<QWidget*>(date_)})
        setMuted(muted, dark);
    // Only the label is muted, not the page, so the retry button keeps its normal text colour.
    if (auto* failure = failedPage_->findChild<QLabel*>()) setMuted(failure, dark);
    // The parent of the buttons is the track inside the picker, without the picker's side margins.
    SegmentLook::apply(ranges_->buttons().front()->parentWidget(), dark);
}

void MarketHistoryChartView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) applyColors();
    QWidget::changeEvent(event);
}

} // namespace tirak
