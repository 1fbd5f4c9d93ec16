/*
 * Fills the entry that the widget faces draw from and copies it to other dates. Boards and event
 * lists are cut down to what the faces show, while the lane sizes still count the whole board. An
 * entry begins with empty snapshots; starting adds the language and favourites, and sample adds
 * preview prices, an event and three cards. Copies made by at keep all of this and change just the
 * date and its day.
 */
#include "TirakWidgets/timelines/TirakEntry.h"

#include "TirakCore/market/MarketFavorites.h"
#include "TirakWidgets/timelines/WidgetWorld.h"

#include <algorithm>

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

namespace tirak::widgets {

namespace {

// 10:00 today in the zone; a skipped hour moves forward, a zone Qt cannot
// read gives `fallback`.
Date tenOClock(const CivilDay& day, const TimeZoneID& zone, Date fallback)
{
    const auto gregorian = day.gregorian();
    const QDate date(static_cast<int>(gregorian.year), static_cast<int>(gregorian.month),
                     static_cast<int>(gregorian.day));
    const QTimeZone qtZone(QByteArray::fromStdString(zone.id));
    const QDateTime at(date, QTime(10, 0), qtZone.isValid() ? qtZone : QTimeZone::utc());
    if (!at.isValid()) return fallback;
    return Date(std::chrono::milliseconds(at.toMSecsSinceEpoch()));
}

// The board's order of lanes is the order of the enumeration.
std::size_t laneIndex(TaskColumn column) { return static_cast<std::size_t>(column); }

} // namespace

// Several rules can pick the same task, so they mark it in `kept` and one pass at the end copies
// the marked tasks. Each task thus appears once and the cards stay in board order. The entry's day
// must be set before the call, because the due rule compares with it.
void TirakEntry::takeTasks(const std::vector<BoardTask>& board)
{
    std::array<std::size_t, 3> sizes{};
    std::vector<bool> kept(board.size(), false);
    std::vector<std::size_t> todo;
    std::size_t due = 0;
    for (std::size_t i = 0; i < board.size(); ++i) {
        const BoardTask& task = board[i];
        std::size_t& lane = sizes[laneIndex(task.column)];
        // `lane` counts the tasks of this lane seen so far, so it is tested before it is raised;
        // `i` counts across the whole board, whatever the lane.
        if (lane < cardsPerLane || i < leadingShown) kept[i] = true;
        ++lane;
        if (task.column == TaskColumn::todo) todo.push_back(i);
        // Tasks that another rule already kept use up the due limit too, so it covers the first
        // dueShown due tasks in board order.
        if (task.column != TaskColumn::done && task.dueDate == day && due < dueShown) {
            kept[i] = true;
            ++due;
        }
    }
    // The medium list's first to-do tasks, ties in board order. In progress
    // tasks come before them in board order, and the lanes' first cards
    // already hold them.
    const std::size_t firstTodo = std::min(openShown, todo.size());
    // Just the first few places need sorting. std::partial_sort does not preserve the order of
    // equal elements, so the board index settles ties.
    std::partial_sort(todo.begin(), todo.begin() + static_cast<std::ptrdiff_t>(firstTodo), todo.end(),
                      [&](std::size_t a, std::size_t b) {
                          if (listedBefore(board[a], board[b])) return true;
                          return !listedBefore(board[b], board[a]) && a < b;
                      });
    for (std::size_t i = 0; i < firstTodo; ++i) kept[todo[i]] = true;

    cards.clear();
    for (std::size_t i = 0; i < board.size(); ++i)
        if (kept[i]) cards.push_back(board[i]);
    laneSizes = sizes;
}

bool TirakEntry::listedBefore(const BoardTask& a, const BoardTask& b)
{
    // Dated tasks come before undated ones: one due on 3 May at position 9 precedes an undated one
    // at position 0. Past this line both tasks have a date or neither has, so reading b's date
    // below is valid.
    if (a.dueDate.has_value() != b.dueDate.has_value()) return a.dueDate.has_value();
    if (a.dueDate && *a.dueDate != *b.dueDate) return *a.dueDate < *b.dueDate;
    return a.position < b.position;
}

void TirakEntry::takeEvents(std::vector<SharedEvent> dayEvents)
{
    // Keeps the leading events without sorting them, so the caller's order decides which ones
    // remain.
    if (dayEvents.size() > eventsShown) dayEvents.erase(dayEvents.begin() + eventsShown, dayEvents.end());
    events = std::move(dayEvents);
}

std::size_t TirakEntry::laneSize(TaskColumn column) const
{
    // The stored sizes include tasks that were not kept as cards. Entries that never went through
    // takeTasks, such as the sample, have none, and their cards are counted instead.
    if (laneSizes) return (*laneSizes)[laneIndex(column)];
    return static_cast<std::size_t>(
        std::count_if(cards.begin(), cards.end(), [column](const BoardTask& task) { return task.column == column; }));
}

std::size_t TirakEntry::taskCount() const
{
    if (laneSizes) return (*laneSizes)[0] + (*laneSizes)[1] + (*laneSizes)[2];
    return cards.size();
}

// Nothing checks that `day` matches `date`; starting and at keep them in step by deriving the day
// from the date.
TirakEntry::TirakEntry(Date date, CivilDay day)
    : when(date)
    , day(day)
    , market(MarketSnapshot::empty())
    , fiat(FiatSnapshot::empty())
    , favorites(MarketFavorites::initial().items)
    , selectedPrices({MarketInstrument::fiat(FiatCurrency::usd), MarketInstrument::fiat(FiatCurrency::eur),
                      MarketInstrument::fiat(FiatCurrency::aed)})
    , instrument(MarketInstrument::crypto(CryptoAsset::usdt))
{
}

TirakEntry TirakEntry::starting(const WidgetWorld& world, Date date)
{
    TirakEntry entry(date, world.dayOf(date));
    entry.persian = world.isPersian();
    entry.favorites = world.favorites();
    return entry;
}

TirakEntry TirakEntry::sample(const WidgetWorld& world, const MarketInstrument& instrument)
{
    // One reading of the clock serves the day, both price previews and the event, so they cannot
    // fall on different sides of midnight.
    const Date now = world.now();
    const TimeZoneID zone = world.zone();
    TirakEntry entry = starting(world, now);
    entry.market = MarketSnapshot::preview(now);
    entry.fiat = FiatSnapshot::preview(now);
    entry.instrument = instrument;
    const bool fa = entry.persian;

    const Date start = tenOClock(entry.day, zone, now);
    // Lasts 1800 s, normally from 10:00 to 10:30.
    entry.events.emplace_back("gallery-event", fa ? "جلسهٔ طراحی" : "Design review", start, start + std::chrono::seconds(1800),
                              false, "177C70", std::nullopt, zone);

    const auto card = [&](const char* english, const char* persian, TaskColumn column, std::optional<CivilDay> due) {
        BoardTask task;
        task.id = Uuid::random();
        task.title = fa ? persian : english;
        task.column = column;
        task.dueDate = due;
        task.position = 0;
        // Added directly and not through takeTasks, so laneSizes stays unset and each lane counts
        // one card.
        entry.cards.push_back(std::move(task));
    };
    card("Prepare weekly report", "آماده\u200cکردن گزارش هفتگی", TaskColumn::inProgress, std::nullopt);
    card("Plan the weekend", "برنامه\u200cریزی سفر", TaskColumn::todo, entry.day);
    card("Book tickets", "رزرو بلیت", TaskColumn::done, std::nullopt);
    return entry;
}

TirakEntry TirakEntry::at(const WidgetWorld& world, Date date) const
{
    TirakEntry copy = *this;
    copy.when = date;
    // The day must follow the date: a copy dated at midnight belongs to the next day. Cards and
    // events are not chosen anew and remain those of the original entry.
    copy.day = world.dayOf(date);
    return copy;
}

} // namespace tirak::widgets
