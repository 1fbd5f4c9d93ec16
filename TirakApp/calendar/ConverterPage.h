#pragma once

// The date converter page: a date typed in the Solar Hijri or the Gregorian
// calendar and the same day in the other one, with its weekday, as soon as
// the three fields make a valid date. The answer can be copied or shown in
// the calendar. Nothing is kept between visits: each time the page comes on
// screen it starts again from the calendar's selected day, in Solar Hijri.

#include "TirakApp/calendar/DateConverter.h"

#include <QWidget>

#include <optional>

class QButtonGroup;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tirak {

class AppState;
class DateFields;
class PageHeading;

class ConverterPage : public QWidget {
    Q_OBJECT
public:
    explicit ConverterPage(AppState& state, QWidget* parent = nullptr);

    const DateConverter& converter() const { return converter_; }
    DateFields* fields() const { return fields_; }
    QPushButton* solarHijriButton() const { return solarHijri_; }
    QPushButton* gregorianButton() const { return gregorian_; }
    QLabel* heading() const { return resultHeading_; }
    QLabel* message() const { return message_; }
    QLabel* dateLine() const { return dateLine_; }
    QLabel* weekday() const { return weekday_; }
    QPushButton* showInCalendarButton() const { return showInCalendar_; }
    QLabel* outOfRangeNote() const { return outOfRange_; }
    QToolButton* copyButton() const { return copy_; }

    // Starts again from the calendar's selected day (also done on every showing).
    void restart();
    void pickCalendar(bool persianInput);
    void showInCalendar();
    void copy();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void retitle();
    void fieldsEdited();
    void refreshResult();

    AppState& state_;
    DateConverter converter_;
    PageHeading* pageHeading_;
    QLabel* inputTitle_;
    QPushButton* solarHijri_;
    QPushButton* gregorian_;
    QButtonGroup* calendars_;
    DateFields* fields_;
    QLabel* resultHeading_;
    QLabel* messageIcon_;
    QLabel* message_;
    QWidget* answer_;
    QLabel* dateLine_;
    QLabel* weekday_;
    QPushButton* showInCalendar_;
    QToolButton* copy_;
    QLabel* outOfRange_;
};

} // namespace tirak
