#pragma once

// The scrolling list of a lane's cards. Only the cards in view, and one on
// either side of it (a drop at the edge finds its neighbour), are widgets;
// every other card is a height. Heights are measured as cards come into view
// and, once the list has painted, a few at a time while nothing else runs, so
// a lane of thousands opens at once and its scroll range settles as it learns
// them.

#ifndef Q_MOC_RUN
#include "TirakCore/tasks/BoardTask.h"
#endif

#include <QAbstractScrollArea>
#include <QPointer>

#include <functional>
#include <unordered_map>
#include <vector>

namespace tirak {

class TaskTile;

class CardList : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Makes the widget of one card, a child of `parent`.
    using MakeTile = std::function<TaskTile*(const BoardTask&, QWidget* parent)>;

    CardList(bool compact, bool fa, MakeTile make, QWidget* parent = nullptr);

    // The lane's cards in order; cards whose task is unchanged keep their widget.
    void setCards(std::vector<BoardTask> cards);
    const std::vector<BoardTask>& cards() const { return cards_; }
    // Shown centred at the top while the list has no card; owned by the list.
    void setEmptyWidget(QWidget* widget);
    void setEmptyWidgetShown(bool shown);

    // The cards' widgets there are, in lane order.
    std::vector<TaskTile*> tiles() const;
    // The height of every card measured so far; for tests.
    std::size_t measuredCount() const { return heights_.size(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    int pad() const { return compact_ ? 6 : 9; }
    int tileWidth() const;
    int heightOf(std::size_t index) const;
    int estimate(const BoardTask& task) const;
    int measure(const BoardTask& task) const;
    // Offsets of every card from the list's top, from the heights known.
    void place();
    void layoutTiles();
    void measureSome();
    void scheduleMeasuring();
    std::size_t firstAt(int y) const;

    bool compact_;
    bool fa_;
    MakeTile make_;
    std::vector<BoardTask> cards_;
    std::vector<int> tops_;
    int contentHeight_ = 0;
    // Measured heights at measuredWidth_, by card, with the look measured.
    struct Measured {
        int height;
        std::size_t look;
    };
    std::unordered_map<Uuid, Measured> heights_;
    int measuredWidth_ = -1;
    int oneLine_ = 0;
    int oneLineDue_ = 0;
    std::size_t nextToMeasure_ = 0;
    bool measuring_ = false;
    bool painted_ = false;
    std::unordered_map<Uuid, QPointer<TaskTile>> built_;
    QPointer<QWidget> empty_;
    bool emptyShown_ = false;
    bool laying_ = false;
    bool placing_ = false;
    bool placeAgain_ = false;
};

} // namespace tirak
