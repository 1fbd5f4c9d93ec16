#pragma once

// The workspace's date converter: one date in a Solar Hijri and a Gregorian
// picker at once, with the day named in words in both calendars. Both
// pickers edit the workspace's conversion date, so each follows the other.

#include <QWidget>

class QLabel;

namespace tirak {

class LegacyDatePicker;
class LegacyWorkspace;

class LegacyConverterPage : public QWidget {
    Q_OBJECT
public:
    explicit LegacyConverterPage(LegacyWorkspace& workspace, QWidget* parent = nullptr);

    LegacyDatePicker* persianPicker() const { return persian_; }
    LegacyDatePicker* gregorianPicker() const { return gregorian_; }
    QLabel* agendaLabel() const { return agenda_; }
    QLabel* gregorianLabel() const { return gregorianText_; }

private:
    void refresh();

    LegacyWorkspace& workspace_;
    LegacyDatePicker* persian_;
    LegacyDatePicker* gregorian_;
    QLabel* agenda_;
    QLabel* gregorianText_;
};

} // namespace tirak
