#pragma once

// The status panel's tab bar: a segmented control of the five tabs. It is
// always laid out left to right; in Persian the segments run in reverse, so
// the calendar sits at the right end where a right-to-left reader starts.

#include "TirakApp/state/Destination.h"

#include <QWidget>

#include <array>

class QButtonGroup;
class QToolButton;

namespace tirak {

class MenuTabPicker : public QWidget {
    Q_OBJECT
public:
    explicit MenuTabPicker(QWidget* parent = nullptr);

    // Re-labels and re-orders the segments; the selected tab stays.
    void setPersian(bool persian);
    void setSelection(MenuTab tab);
    MenuTab selection() const { return selection_; }
    // The segment at a position, left to right.
    QToolButton* segment(int position) const { return segments_[std::size_t(position)]; }
    QSize sizeHint() const override { return {360, 28}; }

Q_SIGNALS:
    void tabSelected(MenuTab tab);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void update();
    void selectSegment(int position);

    bool persian_ = false;
    MenuTab selection_ = MenuTab::calendar;
    std::array<QToolButton*, 5> segments_{};
    QButtonGroup* group_ = nullptr;
};

} // namespace tirak
