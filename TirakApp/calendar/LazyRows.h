#pragma once

// A column of rows made as they come into view, so that a day with hundreds
// of events costs the rows on screen, not a widget each. The rows that fill
// the height the column can be seen in are made at once (again once it is
// placed, should it have been made elsewhere); the next view's worth when
// the column's end is painted (it scrolled into view) or the keyboard
// reaches it. Rows made later take their place in the tab order, right
// after the rows above them.

#include <QWidget>

#include <functional>
#include <vector>

class QVBoxLayout;

namespace tirak {

class LazyRows : public QWidget {
    Q_OBJECT
public:
    using MakeRow = std::function<QWidget*(QWidget* parent)>;

    // Rows made past those that fill the view, for the next scroll.
    static constexpr int margin = 2;

    explicit LazyRows(QWidget* parent = nullptr);

    // Adds a row after the others, `gap` pixels below the one above it, that
    // takes at least `least` pixels (its first line). Rows are made from
    // start() on.
    void add(MakeRow make, int gap, int least);
    // Makes the first rows: those that fill the height the column can be
    // seen in, and at least `made`.
    void start(int made = 0);

    int count() const { return static_cast<int>(rows_.size()); }
    int made() const { return made_; }
    // Makes the rows up to `count` (all of them when it is larger).
    void makeUpTo(int count);
    // The made row at `index`; null when not made yet.
    QWidget* row(int index) const;
protected:
    bool event(QEvent* event) override;

private:
    class Edge;

    // The height the column can be seen in: its scroll area's, else its
    // window's once sized, else its screen's.
    int viewHeight() const;

    struct Row {
        MakeRow make;
        int gap;
        int least;
        QWidget* widget = nullptr;
    };

    // The end of the rows from `from` on that fill `height` at their least, with the margin.
    int filling(int from, int height) const;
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
