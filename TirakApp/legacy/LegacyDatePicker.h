#pragma once

// A date-only picker in one calendar: day, month and year. The Solar Hijri
// picker always reads in Persian (Persian month names and digits), the
// Gregorian one in English, whatever the window's language.

#include "TirakCore/calendar/CivilDay.h"

#include <QWidget>

class QComboBox;
class QSpinBox;

namespace tirak {

class LegacyDatePicker : public QWidget {
    Q_OBJECT
public:
    enum class Calendar { persian, gregorian };

    LegacyDatePicker(Calendar calendar, QWidget* parent = nullptr);

    // The days both pickers offer; a day outside is taken as the nearer end.
    static const CivilDay& firstDay();
    static const CivilDay& lastDay();

    Calendar calendar() const { return calendar_; }
    CivilDay day() const { return day_; }
    // Shows the day without reporting a pick.
    void setDay(const CivilDay& day);

    QSpinBox* dayField() const { return dayField_; }
    QComboBox* monthField() const { return monthField_; }
    QSpinBox* yearField() const { return yearField_; }

Q_SIGNALS:
    // The user picked another day.
    void picked(const tirak::CivilDay& day);

private:
    void edited();
    void show(const CivilDay& day);

    Calendar calendar_;
    CivilDay day_;
    QSpinBox* dayField_;
    QComboBox* monthField_;
    QSpinBox* yearField_;
    bool filling_ = false;
};

} // namespace tirak
