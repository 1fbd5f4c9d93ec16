#pragma once

// Pieces both day agendas are built from: plain labels, an occasion's title
// with its "View source" menu, an event's colour bar and a task's done toggle.

#include "TirakApp/calendar/CalendarSymbols.h"
#include "TirakCore/calendar/Occasion.h"
#include "TirakCore/tasks/BoardTask.h"

#include <QLabel>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

class QVBoxLayout;

namespace tirak {

// A label that measures its wrapped text once for each width a layout asks
// about, not at every pass: shaping the text is what a row costs most. Its
// text keeps to the leading edge of its layout direction, whatever its script.
class MeasuredLabel : public QLabel {
    Q_OBJECT
public:
    explicit MeasuredLabel(QWidget* parent = nullptr);

    int heightForWidth(int width) const override;

protected:
    // The height of the text at `width`, as it would be measured without the cache.
    virtual int measureHeight(int width) const;
    // What a measure depends on besides the width and the font.
    virtual QString measuredText() const { return text(); }
    // Forgets the heights measured.
    void forgetHeights() const;

    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void keepToLeadingEdge();

    mutable QString text_;
    mutable std::vector<std::pair<int, int>> heights_; // width, height
};

// A plain-text label in the font and colour given.
QLabel* agendaLabel(const QString& text, const QFont& font, const QColor& color, bool wrap, QWidget* parent);

// Sets the colour `widget` writes its text in.
void setTextColor(QWidget* widget, const QColor& color);

// A column on `owner` without margins.
QVBoxLayout* agendaColumn(QWidget* owner, int spacing);

// `text` wrapped at `width` in `font`; when it takes more than `lines` lines,
// the first lines as they wrap and the last one cut with an ellipsis, joined
// by line breaks.
QString clampToLines(const QString& text, const QFont& font, qreal width, int lines);

// A wrapping plain-text label that shows at most `lines` lines of its text,
// the last one cut with an ellipsis when the text is longer.
class LineClampLabel : public MeasuredLabel {
    Q_OBJECT
public:
    LineClampLabel(const QString& text, int lines, QWidget* parent = nullptr);

    const QString& fullText() const { return full_; }
    bool hasHeightForWidth() const override { return true; }
    QSize minimumSizeHint() const override;

protected:
    int measureHeight(int width) const override;
    QString measuredText() const override { return full_; }
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString shown(int width) const;

    static constexpr int unmeasured = std::numeric_limits<int>::min();

    QString full_;
    int lines_;
    mutable int shownRoom_ = unmeasured;
    mutable QString shownText_;
};

// An occasion's title; its context menu offers the entry's source page, which
// opens in the desktop's browser (web pages only).
class OccasionTitle : public MeasuredLabel {
    Q_OBJECT
public:
    OccasionTitle(const Occasion& occasion, bool persian, bool selectable, QWidget* parent = nullptr);

    // The source page when it may be opened.
    std::optional<QUrl> source() const { return source_; }
    // Opens the source page; tests swap the opener.
    void openSource() const;
    static std::function<void(const QUrl&)>& opener();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool persian_;
    std::optional<QUrl> source_;
};

// A hairline divider in the outline colour, across (horizontal) or down.
class Rule : public QWidget {
    Q_OBJECT
public:
    explicit Rule(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation orientation_;
};

// A capsule of a fixed size filled with one colour.
class ColorBar : public QWidget {
    Q_OBJECT
public:
    ColorBar(QSizeF size, const QColor& color, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSizeF size_;
    QColor color_;
};

// A fixed-width box holding one symbol, aligned with the first text line.
class SymbolBox : public QWidget {
    Q_OBJECT
public:
    SymbolBox(CalendarSymbol symbol, const QColor& color, qreal symbolSize, qreal width, qreal lineHeight,
              QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CalendarSymbol symbol_;
    QColor color_;
    qreal symbolSize_;
    qreal width_;
    qreal lineHeight_;
};

// A task's row that toggles it done: the symbol and the title (struck
// through when done). Clicks anywhere on the row, or Space, toggle it.
class TaskToggleRow : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QFont font;
        QColor text;
        QColor openSymbol;
        QColor doneSymbol;
        qreal symbolSize = 13;
        qreal symbolWidth = 13;
        int spacing = 6;
    };

    TaskToggleRow(const BoardTask& task, bool persian, const Look& look, QWidget* parent = nullptr);
    const BoardTask& task() const { return task_; }
    bool done() const { return task_.column == TaskColumn::done; }

Q_SIGNALS:
    void toggleRequested(const tirak::BoardTask& task);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    BoardTask task_;
};

} // namespace tirak
