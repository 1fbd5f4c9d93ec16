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
#include <optional>

namespace tirak {

// A plain-text label in the font and colour given.
QLabel* agendaLabel(const QString& text, const QFont& font, const QColor& color, bool wrap, QWidget* parent);

// An occasion's title; its context menu offers the entry's source page, which
// opens in the desktop's browser (web pages only).
class OccasionTitle : public QLabel {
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
