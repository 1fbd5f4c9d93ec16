#pragma once

// Shows the first of several arrangements whose ideal width fits its own
// width, the last one when none fits. Each arrangement is a widget; the box
// owns them and shows exactly one.

#include <QWidget>

#include <vector>

namespace tirak {

class ArrangementBox : public QWidget {
    Q_OBJECT
public:
    explicit ArrangementBox(QWidget* parent = nullptr);

    // In order of preference.
    void addArrangement(QWidget* arrangement);
    int arrangementCount() const { return int(arrangements_.size()); }
    QWidget* arrangement(int index) const { return arrangements_.at(std::size_t(index)); }

    // The index chosen for a width: first whose ideal width fits, else the last.
    int chosenFor(int width) const;
    int chosen() const { return chosen_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void arrangementChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void choose();

    std::vector<QWidget*> arrangements_;
    int chosen_ = -1;
};

} // namespace tirak
