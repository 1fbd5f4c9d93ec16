#pragma once

// A two-way segmented control: two exclusive, checkable segments side by
// side (list or cards, square or story), in the kit's segment look.

#include <QButtonGroup>
#include <QWidget>

class QToolButton;

namespace tirak {

class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    SegmentedControl(const QString& first, const QString& second, QWidget* parent = nullptr);

    int selected() const { return group_.checkedId(); }
    // Emits `selectedChanged` only when the selection moves.
    void setSelected(int index);
    QToolButton* segment(int index) const;
    void setSegmentToolTips(const QString& first, const QString& second);

Q_SIGNALS:
    void selectedChanged(int index);

private:
    QButtonGroup group_;
};

} // namespace tirak
