#include "TirakApp/board/CardList.h"

#include "TirakApp/board/TaskTile.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace tirak {

namespace {

// How long one idle turn may spend measuring cards out of view.
constexpr qint64 measuringBudgetMs = 6;

bool sameLook(const BoardTask& a, const BoardTask& b)
{
    return a.title == b.title && a.dueDate == b.dueDate;
}

// What a card's height depends on, as a number kept beside the height.
std::size_t lookOf(const BoardTask& task)
{
    std::size_t look = std::hash<std::string>{}(task.title);
    const std::size_t due =
        task.dueDate ? std::size_t((task.dueDate->year() * 13 + task.dueDate->month()) * 32 + task.dueDate->day()) : 0;
    return look ^ (due + 0x9e3779b97f4a7c15ULL + (look << 6) + (look >> 2));
}

} // namespace

CardList::CardList(bool compact, bool fa, MakeTile make, QWidget* parent)
    : QAbstractScrollArea(parent), compact_(compact), fa_(fa), make_(std::move(make))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(20);
}

QSize CardList::sizeHint() const { return {160, 200}; }

QSize CardList::minimumSizeHint() const { return {0, 0}; }

void CardList::setEmptyWidget(QWidget* widget)
{
    empty_ = widget;
    widget->setParent(viewport());
    widget->setVisible(emptyShown_ && cards_.empty());
    layoutTiles();
}

void CardList::setEmptyWidgetShown(bool shown)
{
    if (emptyShown_ == shown)
        return;
    emptyShown_ = shown;
    if (empty_) empty_->setVisible(shown && cards_.empty());
    place();
    layoutTiles();
}

std::vector<TaskTile*> CardList::tiles() const
{
    std::vector<TaskTile*> tiles;
    for (const BoardTask& card : cards_) {
        const auto it = built_.find(card.id);
        if (it != built_.end() && it->second) tiles.push_back(it->second);
    }
    return tiles;
}

void CardList::setCards(std::vector<BoardTask> cards)
{
    // A card whose words changed is measured again; the rest keep their height.
    for (const BoardTask& card : cards) {
        const auto it = heights_.find(card.id);
        if (it != heights_.end() && it->second.look != lookOf(card)) heights_.erase(it);
    }
    // The card at the top of the view stays there.
    std::optional<Uuid> anchor;
    int anchorShift = 0;
    const int scrolled = verticalScrollBar()->value();
    if (!cards_.empty() && scrolled > 0) {
        const std::size_t first = firstAt(scrolled);
        if (first < cards_.size()) {
            anchor = cards_[first].id;
            anchorShift = scrolled - tops_[first];
        }
    }
    cards_ = std::move(cards);
    if (empty_) empty_->setVisible(emptyShown_ && cards_.empty());
    nextToMeasure_ = 0;
    place();
    if (anchor) {
        const auto it = std::find_if(cards_.begin(), cards_.end(), [&](const BoardTask& c) { return c.id == *anchor; });
        if (it != cards_.end()) {
            laying_ = true;
            verticalScrollBar()->setValue(tops_[std::size_t(it - cards_.begin())] + anchorShift);
            laying_ = false;
        }
    }
    layoutTiles();
    scheduleMeasuring();
}

int CardList::tileWidth() const { return std::max(1, viewport()->width() - 2 * pad()); }

int CardList::measure(const BoardTask& task) const { return TaskTile::heightFor(task, compact_, fa_, tileWidth()); }

int CardList::estimate(const BoardTask& task) const { return task.dueDate ? oneLineDue_ : oneLine_; }

int CardList::heightOf(std::size_t index) const
{
    const auto it = heights_.find(cards_[index].id);
    return it != heights_.end() ? it->second.height : estimate(cards_[index]);
}

void CardList::place()
{
    // Showing or hiding the scroll bar resizes the viewport from within: that
    // asks for one more round here rather than a place inside a place.
    if (placing_) {
        placeAgain_ = true;
        return;
    }
    placing_ = true;
    for (int round = 0; round < 3; ++round) {
        placeAgain_ = false;
        const int width = tileWidth();
        if (width != measuredWidth_) {
            measuredWidth_ = width;
            heights_.clear();
            nextToMeasure_ = 0;
            BoardTask sample;
            sample.title = "A";
            oneLine_ = measure(sample);
            sample.dueDate = CivilDay::validated(1405, 1, 1);
            oneLineDue_ = measure(sample);
        }
        const int gap = pad();
        tops_.resize(cards_.size());
        int y = gap;
        for (std::size_t i = 0; i < cards_.size(); ++i) {
            tops_[i] = y;
            y += heightOf(i) + gap;
        }
        if (cards_.empty() && emptyShown_ && empty_)
            y = gap + std::max(empty_->sizeHint().height(), empty_->minimumHeight()) + gap;
        contentHeight_ = cards_.empty() && !(emptyShown_ && empty_) ? 0 : y;
        QScrollBar* bar = verticalScrollBar();
        const bool laying = laying_;
        laying_ = true;
        bar->setPageStep(viewport()->height());
        bar->setRange(0, std::max(0, contentHeight_ - viewport()->height()));
        laying_ = laying;
        if (!placeAgain_)
            break;
    }
    placing_ = false;
}

std::size_t CardList::firstAt(int y) const
{
    // The first card whose bottom is below y.
    const auto it = std::upper_bound(tops_.begin(), tops_.end(), y);
    std::size_t index = std::size_t(it - tops_.begin());
    if (index > 0) --index;
    while (index < cards_.size() && tops_[index] + heightOf(index) < y) ++index;
    return index;
}

void CardList::layoutTiles()
{
    // A list not on show has no width of its own yet (a new one is 100 pixels
    // wide): its cards would be measured and made there for nothing. Showing
    // it lays them out.
    if (laying_ || !isVisible())
        return;
    laying_ = true;
    const int scrolled = verticalScrollBar()->value();
    const int view = viewport()->height();
    std::size_t first = 0;
    std::size_t last = 0;
    // Cards in view are measured before they are placed; a measure that
    // differs from its estimate moves those below, so look again.
    for (int round = 0; round < 4; ++round) {
        first = cards_.empty() ? 0 : firstAt(scrolled);
        last = first;
        while (last < cards_.size() && tops_[last] < scrolled + view) ++last;
        first = first > 0 ? first - 1 : 0;
        last = std::min(cards_.size(), last + 1);
        bool changed = false;
        for (std::size_t i = first; i < last; ++i) {
            if (heights_.contains(cards_[i].id))
                continue;
            const int height = measure(cards_[i]);
            heights_.emplace(cards_[i].id, Measured{height, lookOf(cards_[i])});
            changed = changed || height != estimate(cards_[i]);
        }
        if (!changed)
            break;
        place();
    }

    std::unordered_map<Uuid, QPointer<TaskTile>> keep;
    const int width = tileWidth();
    const int now = verticalScrollBar()->value();
    for (std::size_t i = first; i < last; ++i) {
        const BoardTask& card = cards_[i];
        QPointer<TaskTile> tile;
        if (const auto it = built_.find(card.id); it != built_.end() && it->second) {
            const BoardTask& shown = it->second->task();
            if (sameLook(shown, card) && shown.column == card.column) {
                tile = it->second;
                tile->setTask(card);
                built_.erase(it);
            }
        }
        if (!tile) {
            tile = make_(card, viewport());
            tile->show();
        }
        tile->setGeometry(pad(), tops_[i] - now, width, heightOf(i));
        keep.emplace(card.id, tile);
    }
    // A card leaving may be the one whose drag still runs: it goes once the
    // current event is over.
    for (auto& [id, tile] : built_) {
        if (!tile)
            continue;
        tile->hide();
        tile->deleteLater();
    }
    built_ = std::move(keep);
    if (empty_ && empty_->isVisibleTo(this)) {
        const QSize size(std::min(empty_->sizeHint().width(), tileWidth()),
                         std::max(empty_->sizeHint().height(), empty_->minimumHeight()));
        empty_->setGeometry((viewport()->width() - size.width()) / 2, pad() - now, size.width(), size.height());
    }
    laying_ = false;
}

void CardList::scheduleMeasuring()
{
    // Not before the cards in view have been painted once: the visit's turn
    // is long enough with them alone.
    if (measuring_ || !painted_ || !isVisible() || heights_.size() >= cards_.size())
        return;
    measuring_ = true;
    QTimer::singleShot(0, this, [this] {
        measuring_ = false;
        if (isVisible())
            measureSome();
    });
}

void CardList::measureSome()
{
    QElapsedTimer clock;
    clock.start();
    bool changed = false;
    while (nextToMeasure_ < cards_.size() && clock.elapsed() < measuringBudgetMs) {
        const BoardTask& card = cards_[nextToMeasure_++];
        if (heights_.contains(card.id))
            continue;
        const int height = measure(card);
        heights_.emplace(card.id, Measured{height, lookOf(card)});
        changed = changed || height != estimate(card);
    }
    if (changed) {
        // Keep the card at the top of the view where it is.
        const int scrolled = verticalScrollBar()->value();
        const std::size_t first = cards_.empty() ? 0 : firstAt(scrolled);
        const int shift = first < cards_.size() ? scrolled - tops_[first] : 0;
        place();
        if (first < cards_.size()) {
            laying_ = true;
            verticalScrollBar()->setValue(tops_[first] + shift);
            laying_ = false;
        }
        layoutTiles();
    }
    if (nextToMeasure_ < cards_.size())
        scheduleMeasuring();
}

void CardList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    place();
    layoutTiles();
    scheduleMeasuring();
}

void CardList::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    place();
    layoutTiles();
    scheduleMeasuring();
}

void CardList::scrollContentsBy(int, int) { layoutTiles(); }

bool CardList::viewportEvent(QEvent* event)
{
    // The viewport paints nothing of its own: the lane shows through.
    if (event->type() == QEvent::Paint) {
        if (!painted_) {
            painted_ = true;
            scheduleMeasuring();
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

} // namespace tirak
