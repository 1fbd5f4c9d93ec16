#pragma once

// Shown instead of an agenda when no day of the visible month is selected.

#include <QLabel>

namespace tirak {

class DaySelectionPrompt : public QLabel {
    Q_OBJECT
public:
    explicit DaySelectionPrompt(bool persian, QWidget* parent = nullptr);
};

} // namespace tirak
