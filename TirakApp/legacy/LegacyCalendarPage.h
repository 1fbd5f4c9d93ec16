#pragma once

// The workspace's calendar: one Solar Hijri month with paging and "Today", a
// grid of day buttons, the calendar banner slot and, while the selected day
// is in the month on show, its date line, occasions, personal events and the
// day's prices of the favourite instruments. The selection and the month on
// show live in AppState, so day rollovers and date links move this page too.

#include "TirakCore/calendar/CivilDay.h"

#include <QWidget>

#include <array>
#include <vector>

class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tirak {

class AppState;
class LegacyWorkspace;
class PersonalCalendars;

// The personal events of a day, or the button that connects the calendars.
class LegacyEvents : public QWidget {
    Q_OBJECT
public:
    LegacyEvents(PersonalCalendars& calendars, CivilDay day, bool fa, QWidget* parent = nullptr);

    void setDay(CivilDay day);
    // The connect button; none while the events are readable.
    QPushButton* connectButton() const { return connect_; }
    QStringList shownEvents() const;

private:
    void refresh();

    PersonalCalendars& calendars_;
    CivilDay day_;
    bool fa_;
    QVBoxLayout* layout_;
    QPushButton* connect_ = nullptr;
};

class LegacyCalendarPage : public QWidget {
    Q_OBJECT
public:
    explicit LegacyCalendarPage(LegacyWorkspace& workspace, QWidget* parent = nullptr);

    QLabel* monthTitle() const { return title_; }
    QPushButton* previousButton() const { return previous_; }
    QPushButton* nextButton() const { return next_; }
    QPushButton* todayButton() const { return today_; }
    const std::array<QLabel*, 7>& weekdayHeadings() const { return headings_; }
    // The 42 days of the month view, in grid order.
    const std::array<QPushButton*, 42>& dayButtons() const { return days_; }
    // Present only while the selected day is in the month on show.
    QWidget* selectedDayBlock() const { return block_; }
    QLabel* selectedDayLabel() const { return dayLabel_; }
    QStringList occasionTexts() const;
    LegacyEvents* events() const { return events_; }

    enum class DayInk { accent, primary, secondary };
    static DayInk inkOf(const CivilDay& day, const CivilDay& selected, const CivilDay& shownMonth);

private:
    void refresh();
    // The days' inks by the kind each one holds in its "ink" property.
    void paintDays(bool dark);
    void choose(const CivilDay& day);

    LegacyWorkspace& workspace_;
    AppState& state_;
    QLabel* title_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* today_ = nullptr;
    std::array<QLabel*, 7> headings_{};
    std::array<QPushButton*, 42> days_{};
    std::vector<CivilDay> gridDays_;
    QWidget* block_ = nullptr;
    QLabel* dayLabel_ = nullptr;
    QWidget* occasions_ = nullptr;
    QVBoxLayout* occasionsLayout_ = nullptr;
    LegacyEvents* events_ = nullptr;
    class DayPricesSlot* prices_ = nullptr;
};

} // namespace tirak
