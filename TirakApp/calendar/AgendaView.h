#pragma once

// What the calendar page's agenda and the panel's share: the day shown, a body
// built afresh from the state under the day's heading whenever that state
// changes, the day's prices under the body and the done toggle of its tasks.
// Each agenda lays out its own rows under the heading, in a column that makes
// them as they come into view.

#include "TirakCore/calendar/CivilDay.h"

#include <QMargins>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace tirak {

class AppState;
class DayPricesSlot;
class LazyRows;
struct BoardTask;
struct DayAgenda;

class AgendaView : public QWidget {
    Q_OBJECT
public:
    const CivilDay& day() const { return day_; }
    void setDay(const CivilDay& day);
    // Rebuilds the rows from the state.
    void rebuild();

    // The done toggle of a task shown here.
    virtual void toggle(const BoardTask& task);

    // "Nothing scheduled." in the language asked.
    static QString nothingScheduled(bool persian);
    // What the agenda says of personal events it could not read whole; empty when none.
    QString calendarNotice(bool persian) const;
    // The rows of the body; null before the first rebuild.
    LazyRows* rows() const { return rows_; }

protected:
    struct Look {
        const char* name;   // the object name; the heading's is "<name>.heading"
        int spacing;        // between the heading and the rows, and between the body and the prices
        int headingSize;    // pixels, semibold
    };

    // Subclasses call rebuild() once they are built.
    AgendaView(AppState& state, const CivilDay& day, const Look& look, QWidget* parent);

    // Lays out the agenda's rows under the heading in `parts`, owned by `body`;
    // the rows go in the column of makeRows().
    virtual void fill(QVBoxLayout* parts, QWidget* body, const DayAgenda& agenda, bool persian, bool dark) = 0;
    // Called when another day is shown, before its rebuild.
    virtual void dayChanged() {}
    // Called at the end of every rebuild.
    virtual void rebuilt() {}

    // The column of the body's rows, on `owner`; made from the end of the rebuild.
    LazyRows* makeRows(QWidget* owner);

    // Moves the task to its toggled lane, shown at once; `finished` learns
    // whether the write succeeded.
    void writeToggle(const BoardTask& task, std::function<void(bool ok)> finished = {});

    AppState& state_;
    QVBoxLayout* layout_;

private:
    CivilDay day_;
    bool builtDark_ = false;    // the appearance the rows were made in
    bool builtPending_ = false; // the day's events were still being read
    Look look_;
    QWidget* body_ = nullptr;
    LazyRows* rows_ = nullptr;
    DayPricesSlot* prices_;
};

// The place under a calendar's grid that shows the selected day's agenda, or
// the prompt to pick a day while the selection lies outside the visible month.
// Another day opens at its top: the scroll area the slot lies in comes back up
// to the top of its card when it was scrolled past it. The same day shown
// again (a re-read, a new task) keeps where the user scrolled.
class AgendaSlot {
public:
    // Makes the agenda of `day` on `parent`, where it shows, so that it knows the height it is seen in.
    using MakeAgenda = std::function<AgendaView*(const CivilDay& day, QWidget* parent)>;

    // `stretch`: the agenda is followed by a stretch and the prompt takes the room.
    // `card`: what holds the agenda, whose top shows when another day opens.
    AgendaSlot(QVBoxLayout* area, MakeAgenda make, const QMargins& promptMargins, bool stretch, QWidget* card);

    // Shows the agenda of `selection`, or the prompt in the language given.
    void show(const std::optional<CivilDay>& selection, bool persian);
    AgendaView* agenda() const { return agenda_; }
    bool showsPrompt() const { return prompt_ != nullptr; }

private:
    void clear();
    // Scrolls the area back up to the card's top when it is above the view.
    void openAtTop();

    QVBoxLayout* area_;
    MakeAgenda make_;
    QMargins promptMargins_;
    bool stretch_;
    QWidget* card_;
    AgendaView* agenda_ = nullptr;
    QWidget* prompt_ = nullptr;
    bool promptPersian_ = false;
};

} // namespace tirak
