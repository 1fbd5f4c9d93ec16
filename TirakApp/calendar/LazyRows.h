#pragma once

// A column of rows made as they come into view, so that a day with hundreds
// of events costs the rows on screen, not a widget each. The first rows are
// made at once; the next ones when the column's end is painted (it scrolled
// into view) or the keyboard reaches it. Rows made later take their place
// in the tab order, right after the rows above them.

#include <QWidget>

#include <functional>
#include <vector>

class QVBoxLayout;

namespace tirak {

class LazyRows : public QWidget {
    Q_OBJECT
public:
    using MakeRow = std::function<QWidget*(QWidget* parent)>;

    // Rows made at a time.
    static constexpr int batch = 30;

    explicit LazyRows(QWidget* parent = nullptr);

    // Adds a row after the others, `gap` pixels below the one above it. Rows
    // are made from start() on.
    void add(MakeRow make, int gap);
    // Makes the first rows: at least one batch, and at least `made`.
    void start(int made = 0);

    int count() const { return static_cast<int>(rows_.size()); }
    int made() const { return made_; }
    // Makes the rows up to `count` (all of them when it is larger).
    void makeUpTo(int count);
    // The made row at `index`; null when not made yet.
    QWidget* row(int index) const;

private:
    class Edge;

    struct Row {
        MakeRow make;
        int gap;
        QWidget* widget = nullptr;
    };

    // The column's end came into view.
    void edgeShown();
    // The keyboard reached the column's end.
    void edgeFocused(Qt::FocusReason reason);
    // Puts `widget`'s focusable widgets before the edge in the tab order; the first of them.
    QWidget* chainBeforeEdge(QWidget* widget);

    QVBoxLayout* column_;
    std::vector<Row> rows_;
    int made_ = 0;
    Edge* edge_ = nullptr;
    bool pending_ = false;
};

} // namespace tirak
