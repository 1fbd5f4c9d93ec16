/*
 * Shows one day's agenda and rebuilds it whole when the state behind it changes. Signals of the
 * state and of the personal calendars lead to rebuild(), which gathers the day's data, replaces
 * the body, has the subclass fill it and then starts its rows; the prices widget below outlives
 * these rebuilds. The slot decides what stands under a calendar's grid: it reuses the agenda it
 * has for another day, and clears its layout when agenda and prompt change places.
 */
#include "TirakApp/calendar/AgendaView.h"

#include "TirakApp/calendar/AgendaParts.h"
#include "TirakApp/calendar/DayAgenda.h"
#include "TirakApp/calendar/DayPricesSlot.h"
#include "TirakApp/calendar/DaySelectionPrompt.h"
#include "TirakApp/calendar/LazyRows.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/tasks/TaskWrites.h"
#include "TirakCore/calendar/CalendarOccasions.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tirak {

AgendaView::AgendaView(AppState& state, const CivilDay& day, const Look& look, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , layout_(agendaColumn(this, look.spacing))
    , day_(day)
    , look_(look)
    , prices_(new DayPricesSlot(this))
{
    // There is no rebuild() in this constructor: it calls fill(), which is pure virtual until the
    // subclass is constructed.
    setObjectName(QString::fromUtf8(look.name));
    layout_->addWidget(prices_);
    const auto again = [this] { rebuild(); };
    connect(&state_, &AppState::tasksChanged, this, again);
    connect(&state_, &AppState::languageChanged, this, again);
    connect(&state_, &AppState::marketFavoritesChanged, this, again);
    connect(&state_.calendars(), &PersonalCalendars::dayIndexChanged, this, again);
    connect(&state_.calendars(), &PersonalCalendars::cutShortChanged, this, again);
    connect(&state_.calendars(), &PersonalCalendars::readFailedChanged, this, again);
    // The signal carries no day, so the rows are made again only when this day's own pending state
    // differs from the one they were built with.
    connect(&state_.calendars(), &PersonalCalendars::buildingChanged, this, [this] {
        if (state_.calendars().eventsPending(day_) != builtPending_) rebuild();
    });
    // The rows hold their inks: a live switch of appearance makes them again.
    AppColorScheme::followPalette(this, [this](bool dark) {
        if (dark != builtDark_) rebuild();
    });
}

QString AgendaView::calendarNotice(bool persian) const
{
    const PersonalCalendars& calendars = state_.calendars();
    QStringList notices;
    if (calendars.readFailed()) notices << PersonalCalendars::readFailedText(persian);
    if (QString cut = calendars.cutShortNotice(persian); !cut.isEmpty()) notices << cut;
    return notices.join(QLatin1Char('\n'));
}

QString AgendaView::nothingScheduled(bool persian)
{
    return persian ? QStringLiteral("برنامه\u200cای ثبت نشده است.") : QStringLiteral("Nothing scheduled.");
}

void AgendaView::setDay(const CivilDay& day)
{
    if (day == day_)
        return;
    day_ = day;
    // Another day starts from its first rows.
    rows_ = nullptr;
    // day_ is already the new day here and rows() is null, so the rebuild finds no count of rows
    // to keep.
    dayChanged();
    rebuild();
}

void AgendaView::rebuild()
{
    const bool fa = state_.fa();
    const bool dark = AppColorScheme::isDark();
    builtDark_ = dark;
    const PersonalCalendars& calendars = state_.calendars();
    const auto& index = calendars.dayIndex();
    DayAgenda agenda = DayAgenda::of(day_, state_.tasks(), index ? &*index : nullptr, CalendarOccasions::shared());
    agenda.eventsPending = calendars.eventsPending(day_);
    builtPending_ = agenda.eventsPending;

    // The same day keeps as many rows made as it had, and so its scroll position.
    const int made = rows_ ? rows_->made() : 0;
    rows_ = nullptr;
    // The old body is hidden at once but deleted later, so that a rebuild set off from within one
    // of its rows does not destroy a widget whose handler is still running.
    if (body_) {
        layout_->removeWidget(body_);
        body_->hide();
        body_->deleteLater();
    }
    body_ = new QWidget(this);
    QVBoxLayout* parts = agendaColumn(body_, look_.spacing);
    layout_->insertWidget(0, body_);

    QLabel* heading = agendaLabel(QString::fromStdString(day_.agendaDateLabel(fa)),
                                  TirakFonts::font(look_.headingSize, QFont::DemiBold, fa), TirakColors::ink(dark),
                                  true, body_);
    heading->setAccessibleName(heading->text());
    heading->setObjectName(objectName() + QStringLiteral(".heading"));
    parts->addWidget(heading);

    // fill() sets rows_ through makeRows(); if it makes no column, rows_ stays null and nothing is
    // started.
    fill(parts, body_, agenda, fa, dark);
    if (rows_)
        rows_->start(made);
    // Shown now, whole, rather than on the layout's next turn: a paint between would show the agenda without it.
    body_->show();
    prices_->showPrices(day_, fa, state_.marketFavorites().items);
    rebuilt();
}

LazyRows* AgendaView::makeRows(QWidget* owner)
{
    rows_ = new LazyRows(owner);
    return rows_;
}

void AgendaView::writeToggle(const BoardTask& task, std::function<void(bool ok)> finished)
{
    // The new lane follows from the task as the caller holds it, so the write asks for the
    // opposite of what the row showed.
    TaskWrites(state_).move(task.id, toggledColumn(task.column), std::nullopt, task.column, std::move(finished));
}

void AgendaView::toggle(const BoardTask& task) { writeToggle(task); }

AgendaSlot::AgendaSlot(QVBoxLayout* area, MakeAgenda make, const QMargins& promptMargins, bool stretch,
                       QWidget* card)
    : area_(area)
    , make_(std::move(make))
    , promptMargins_(promptMargins)
    , stretch_(stretch)
    , card_(card)
{
}

void AgendaSlot::show(const std::optional<CivilDay>& selection, bool persian)
{
    if (selection && agenda_) {
        if (agenda_->day() == *selection)
            return;
        agenda_->setDay(*selection);
        openAtTop();
        return;
    }
    if (!selection && prompt_ && promptPersian_ == persian)
        return;
    // Reached when nothing is shown yet, when agenda and prompt change places, or when the prompt
    // is needed in the other language.
    clear();
    if (selection) {
        agenda_ = make_(*selection, area_->parentWidget());
        area_->addWidget(agenda_);
        if (stretch_)
            area_->addStretch(1);
    } else {
        prompt_ = new DaySelectionPrompt(persian);
        prompt_->setContentsMargins(promptMargins_);
        promptPersian_ = persian;
        area_->addWidget(prompt_, stretch_ ? 1 : 0);
    }
    // Shown now rather than on the layout's next turn, as the body of an agenda is.
    (agenda_ ? agenda_ : prompt_)->show();
    if (agenda_)
        openAtTop();
}

void AgendaSlot::openAtTop()
{
    // The nearest scroll area whose content holds the card is the one moved; outer ones stay where
    // they are.
    for (QWidget* above = card_->parentWidget(); above; above = above->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(above);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(card_))
            continue;
        // Only upwards: while the card lies below the view, the user is looking at what is above it.
        QScrollBar* bar = area->verticalScrollBar();
        // Taken in the content's coordinates, to compare with the bar's value: a card top at 400
        // with the bar at 650 scrolls back to 400, while with the bar at 120 nothing moves.
        const int top = card_->mapTo(area->widget(), QPoint(0, 0)).y();
        if (top < bar->value())
            bar->setValue(top);
        return;
    }
}

void AgendaSlot::clear()
{
    // takeAt() hands the item over, so it is deleted here; a stretch is an item without a widget.
    while (QLayoutItem* item = area_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The widgets live on until the event loop deletes them, so the pointers are dropped now to
    // keep show() from using them.
    agenda_ = nullptr;
    prompt_ = nullptr;
}

} // namespace tirak
