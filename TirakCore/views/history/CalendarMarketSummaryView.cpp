/*
 * Shows a day's market prices for the chosen instruments as a heading with a line for each, or a
 * busy indicator while they load. The view owns the model and keeps no data beyond what it last
 * showed. Changes reach sync(), which takes a snapshot of the model's state, compares it with the
 * version and rows on screen and rebuilds the lines only when they differ. Showing and hiding the
 * view tell the model when it appears and disappears. rowsChanged() tells the surroundings that
 * the lines were replaced or removed.
 */
#include "TirakCore/views/history/CalendarMarketSummaryView.h"

#include "TirakCore/market/MarketFormat.h"
#include "TirakCore/views/history/MarketHistoryChartView.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace tirak {

namespace {

// Passes the length along, because a string_view need not end in a null character.
QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Judges by the widget's own window colour; lightness runs from 0 to 255, so 128 is the middle.
bool darkPalette(const QWidget& widget) { return widget.palette().color(QPalette::Window).lightness() < 128; }

QLabel* plainLabel(QWidget* parent, const QString& text, const QFont& font)
{
    auto* label = new QLabel(text, parent);
    // QLabel guesses the format by default, and a name that looks like markup would be rendered as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// Colours the text now, then hands the same function to followPalette() for later scheme changes.
// It alters one role in a copy of the widget's palette, so the other colours stay.
void setMuted(QWidget* widget)
{
    const auto mute = [widget](bool dark) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, TirakColors::muted(dark));
        widget->setPalette(palette);
    };
    mute(darkPalette(*widget));
    AppColorScheme::followPalette(widget, mute);
}

} // namespace

CalendarMarketSummaryView::CalendarMarketSummaryView(CivilDay day, bool persian,
                                                     std::vector<MarketInstrument> favorites, QWidget* parent)
    : CalendarMarketSummaryView(day, persian, std::move(favorites), CalendarMarketSummaryModel::Options{}, parent)
{
}

CalendarMarketSummaryView::CalendarMarketSummaryView(CivilDay day, bool persian,
                                                     std::vector<MarketInstrument> favorites,
                                                     CalendarMarketSummaryModel::Options options, QWidget* parent)
    : QWidget(parent), persian_(persian),
      model_(std::make_unique<CalendarMarketSummaryModel>(
          CalendarMarketSummaryModel::Selection{day, std::move(favorites)}, persian, std::move(options)))
{
    setObjectName(QStringLiteral("calendar.marketSummary"));
    // Locale and direction are set on the view itself, and the labels and lines made under it
    // inherit them.
    setLocale(QLocale(persian ? QStringLiteral("fa_IR") : QStringLiteral("en_US")));
    setLayoutDirection(persian ? Qt::RightToLeft : Qt::LeftToRight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    heading_ = plainLabel(this, qt(CalendarMarketSummaryModel::heading(persian)),
                          TirakFonts::font(TirakFonts::pixelSize(TextStyle::caption), QFont::DemiBold, persian));
    heading_->setAccessibleName(heading_->text());
    column->addWidget(heading_);
    busy_ = new BusyIndicator(this);
    busy_->setAccessibleName(qt(CalendarMarketSummaryModel::loadingLabel(persian)));
    column->addWidget(busy_, 0, Qt::AlignLeading);
    rows_ = new QWidget(this);
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(5);
    column->addWidget(rows_);
    column->addStretch(1);

    // Queued, so sync() runs from the view's event loop and not inside the model's call. When
    // several changes queue up, the first sync() shows the latest state and the others return
    // early. The method is looked up by name at run time, so renaming it breaks this without a
    // compile error.
    model_->setChangeCallback([this] { QMetaObject::invokeMethod(this, "sync", Qt::QueuedConnection); });
    sync();
}

// Ends the model while the rest of the view still exists, so a callback during its destruction
// finds a whole object.
CalendarMarketSummaryView::~CalendarMarketSummaryView() { model_.reset(); }

void CalendarMarketSummaryView::setSelection(CivilDay day, std::vector<MarketInstrument> favorites)
{
    model_->setSelection({day, std::move(favorites)});
    sync();
}

void CalendarMarketSummaryView::showEvent(QShowEvent* event)
{
    // The model is told first, so the sync() after it already shows what appearing changed, such
    // as a loading state.
    model_->appear();
    sync();
    QWidget::showEvent(event);
}

void CalendarMarketSummaryView::hideEvent(QHideEvent* event)
{
    model_->disappear();
    QWidget::hideEvent(event);
}

QSize CalendarMarketSummaryView::sizeHint() const
{
    const QSize hint = QWidget::sizeHint();
    // Keeps a preferred width of at least 240, even when there is just a heading or short lines.
    return QSize(std::max(hint.width(), 240), hint.height());
}

void CalendarMarketSummaryView::sync()
{
    if (!model_) return;
    // One snapshot serves the whole method, so visibility and lines come from the same state.
    const CalendarMarketSummaryModel::State state = model_->state();
    // An equal version is not enough: the number of lines laid out must match too, or the work
    // below goes on.
    if (state.version == shownVersion_ && rowsLayout_->count() == static_cast<int>(state.rows.size())) return;
    shownVersion_ = state.version;

    heading_->setVisible(state.visible);
    busy_->setVisible(state.visible && state.loading);
    rows_->setVisible(state.visible && !state.loading);
    const bool showsRows = state.visible && !state.loading;
    // A new version may carry the same rows. The existing lines then stay and rowsChanged() is not
    // emitted.
    if (showsRows && state.rows == shownRows_ && rowsLayout_->count() == static_cast<int>(state.rows.size())) return;
    const bool hadRows = rowsLayout_->count() > 0;
    // takeAt() hands over the layout item but not its widget, so both are deleted. The widget goes
    // first, as it is reached through the item. Deleting at once keeps old lines from sharing the
    // space with new ones.
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    shownRows_.clear();
    if (!showsRows) {
        // Announced only if lines were really removed; going from empty to empty changes nothing
        // for a listener.
        if (hadRows) Q_EMIT rowsChanged();
        return;
    }
    shownRows_ = state.rows;

    const QFont caption = TirakFonts::font(TextStyle::caption, persian_);
    const QFont amountFont = TirakFonts::font(TirakFonts::pixelSize(TextStyle::caption), QFont::Medium, persian_);
    for (const CalendarMarketSummaryModel::Row& row : state.rows) {
        auto* line = new QWidget(rows_);
        line->setObjectName(qt(row.id));
        // One element for assistive technologies: the name, the price and how it was had.
        line->setAccessibleName(qt(row.accessibilityLabel));
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(plainLabel(line, qt(row.name), caption), 0, Qt::AlignTop);
        layout->addSpacing(4);
        // The stretch takes the spare width and pushes the price to the far edge from the name.
        layout->addStretch(1);
        // The trailing edge, said absolutely: the amount itself runs left to right.
        const Qt::Alignment edge = (persian_ ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute;
        // Created without a parent; addLayout() below takes it over. The labels put in it are
        // already children of the line and go with it when the line is deleted.
        auto* trailing = new QVBoxLayout;
        trailing->setSpacing(2);
        if (row.amount) {
            // The number isolated left to right, its unit after it in reading
            // order: in Persian the unit shows to the number's left.
            auto* amount = plainLabel(line, qt(MarketFormat::readingAmount(row.amount->number, row.amount->unit, persian_)),
                                      amountFont);
            amount->setObjectName(QStringLiteral("amount"));
            trailing->addWidget(amount, 0, edge);
            // The method is optional and appears only beneath an amount; a row without an amount
            // shows the muted unavailable text instead.
            if (row.method) {
                auto* method = plainLabel(line, qt(*row.method), TirakFonts::font(TextStyle::caption2, persian_));
                setMuted(method);
                trailing->addWidget(method, 0, edge);
            }
        } else {
            auto* unavailable =
                plainLabel(line, qt(CalendarMarketSummaryModel::unavailableText(persian_)), caption);
            setMuted(unavailable);
            trailing->addWidget(unavailable, 0, edge);
        }
        layout->addLayout(trailing);
        rowsLayout_->addWidget(line);
        // Shown now rather than on the layout's next turn: a paint between would show the rows' room empty.
        line->show();
    }
    // Emitted once, after the last line is in place, so a listener that measures the view sees the
    // full set.
    Q_EMIT rowsChanged();
}

} // namespace tirak
