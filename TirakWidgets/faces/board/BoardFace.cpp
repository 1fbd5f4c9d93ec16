/*
 * Builds the node tree of the task-board widget from a timeline entry. boardFace picks one body: a
 * message, three lanes for the large family, or a short list of open tasks, and puts the same
 * header above it. Lanes and rows share the look table for titles, glyphs and colours, and
 * dueLabel and advance for the date and the stage button. Nothing is stored between calls. The
 * words come partly from entry.persian and partly from context.persian, so the two must agree or
 * the languages mix.
 */
#include "TirakWidgets/faces/board/BoardFace.h"

#include "TirakWidgets/faces/chrome/Numeral.h"
#include "TirakWidgets/faces/chrome/WidgetChrome.h"
#include "TirakWidgets/intents/WidgetIntents.h"

#include <algorithm>

namespace tirak::widgets::face {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

// How one column is drawn. `symbol` marks rows of the medium list, `jade` picks the accent ink
// over the muted one, and `ruleOpacity` is the alpha of the line under a lane's heading.
struct ColumnLook {
    TaskColumn column;
    const char* english;
    const char* persian;
    const char* symbol;
    bool jade;
    qreal ruleOpacity;
};

// One row for each stage. The escape in the last title is a zero-width non-joiner, which keeps the
// two parts of the Persian word from joining. The first row doubles as the fallback in look().
constexpr ColumnLook columnLooks[] = {
    {TaskColumn::todo, "To Do", "برای انجام", "circle", false, 0.28},
    {TaskColumn::inProgress, "In Progress", "در حال انجام", "circle.lefthalf.filled", true, 0.75},
    {TaskColumn::done, "Done", "انجام\u200cشده", "checkmark.circle", false, 0.28},
};

// Returns a reference into the static table, so callers may hold on to it. A column without a row
// gets the to-do look.
const ColumnLook& look(TaskColumn column)
{
    for (const auto& entry : columnLooks)
        if (entry.column == column) return entry;
    return columnLooks[0];
}

QString columnTitle(TaskColumn column, bool persian)
{
    const auto& l = look(column);
    return QString::fromUtf8(persian ? l.persian : l.english);
}

// Full-strength ink for the row glyphs; lane() lowers its alpha for the rule.
QColor columnInk(TaskColumn column, const FaceContext& context)
{
    return look(column).jade ? context.jade() : context.widgetMuted();
}

// The task's id as text, appended to tags so that each card, date and button can be told apart.
QString taskKey(const BoardTask& task) { return qt(task.id.toString()); }

// Stands in for the lanes or the list. The frame is unbounded both ways, so the words sit in the
// middle of the space the header leaves.
NodePtr message(const QString& words, const QString& glyph, const FaceContext& context)
{
    return frame(vstack(HAlign::center, 6,
                        {symbol(glyph, 20, context.widgetMuted(), QStringLiteral("board.message.symbol")),
                         text(words, {.font = context.font(tirak::TextStyle::callout), .color = context.widgetMuted(),
                                      .lineLimit = 0, .lineAlignment = HAlign::center, .tag = QStringLiteral("board.message")})}),
                 {.maxWidth = unbounded, .maxHeight = unbounded});
}

// Drawn above every body, messages included, so the links to the board and to a new task stay
// reachable when the tasks could not be read.
NodePtr header(const FaceContext& context)
{
    const bool fa = context.persian;
    const QString title = fa ? QStringLiteral("کارها") : QStringLiteral("Task board");
    const QString newTask = fa ? QStringLiteral("کار جدید") : QStringLiteral("New task");
    ShapeItem capsule;
    capsule.kind = ShapeItem::Kind::capsule;
    // A copy, so lowering its alpha tints the capsule and leaves the label's own jade at full
    // strength.
    QColor tint = context.jade();
    tint.setAlphaF(0.1f);
    capsule.fill = tint;
    const NodePtr newLabel = background(
        frame(padding(hstack(VAlign::center, 4,
                             {symbol(QStringLiteral("plus"), 10, context.jade()),
                              text(newTask, {.font = context.font(tirak::TextStyle::caption, QFont::DemiBold),
                                             .color = context.jade(), .tag = QStringLiteral("board.newTask")})}),
                      QMarginsF(9, 0, 9, 0)),
              {.minHeight = 25}),
        shape(capsule));
    return hstack(VAlign::center, 8,
                  {link(text(title, {.font = context.font(18, QFont::DemiBold), .color = context.primary(),
                                     .tag = QStringLiteral("board.title")}),
                        boardURL(), title, QStringLiteral("board.title")),
                   spacer(4), link(newLabel, newTaskURL(), newTask, QStringLiteral("board.newTask"))});
}

// Gives null for an undated task. Callers put that null straight among a stack's children, so the
// stacks have to accept null nodes.
NodePtr dueLabel(const BoardTask& task, const TirakEntry& entry, const FaceContext& context)
{
    if (!task.dueDate) return nullptr;
    return text(dueText(*task.dueDate, entry.day, entry.persian),
                {.font = context.font(tirak::TextStyle::caption2, QFont::Medium), .color = context.widgetMuted(),
                 .minimumScale = 0.85, .tag = QStringLiteral("board.due.") + taskKey(task)});
}

// The button that moves a task on. Anything that is not to-do gets the finishing words and check
// mark, so callers must leave done tasks out: card() tests for them and openTasks() drops them.
NodePtr advance(const BoardTask& task, bool labeled, const FaceContext& context)
{
    const bool fa = context.persian;
    const bool todo = task.column == TaskColumn::todo;
    const QString words = todo ? (fa ? QStringLiteral("شروع") : QStringLiteral("Start"))
                               : (fa ? QStringLiteral("پایان") : QStringLiteral("Done"));
    const QColor tint = task.column == TaskColumn::inProgress ? context.jade() : context.widgetMuted();
    Nodes label{todo ? symbol(QStringLiteral("play.fill"), 8, tint, QStringLiteral("board.advance.symbol"))
                     : symbol(QStringLiteral("checkmark"), 10, tint, QStringLiteral("board.advance.symbol"))};
    // Without the label only the glyph shows. The words are still built, because the button's
    // accessible text uses them.
    if (labeled)
        label.push_back(text(words, {.font = context.font(tirak::TextStyle::caption, QFont::DemiBold), .color = tint,
                                     .tag = QStringLiteral("board.advance.") + taskKey(task)}));
    ShapeItem capsule;
    capsule.kind = ShapeItem::Kind::capsule;
    QColor fill = tint;
    fill.setAlphaF(0.1f);
    capsule.fill = fill;
    capsule.tag = QStringLiteral("board.advance.capsule");
    // Minimum sizes keep the target large enough to hit: 46 wide with words, 23 by 23 for the
    // glyph alone, which therefore needs no side padding.
    const NodePtr body = background(
        frame(padding(hstack(VAlign::center, 3, std::move(label)), QMarginsF(labeled ? 6 : 0, 0, labeled ? 6 : 0, 0)),
              {.minWidth = labeled ? 46.0 : 23.0, .minHeight = 23}),
        shape(capsule));
    // The accessible text names the action and the task, such as "Start · Buy milk", since many
    // buttons on one board carry the same word.
    return button(body, AdvanceTask(task).intent(), words + QStringLiteral(" · ") + qt(task.title),
                  QStringLiteral("board.advance.") + taskKey(task));
}

// One task in a lane: its title on up to two lines, then a row with the due date and the button. A
// done task is dimmed and has no button.
NodePtr card(const BoardTask& task, const TirakEntry& entry, const FaceContext& context)
{
    const bool done = task.column == TaskColumn::done;
    Nodes parts{text(qt(task.title), {.font = context.font(12, QFont::Medium), .color = done ? context.secondary() : context.primary(),
                                      .lineLimit = 2, .minimumScale = 0.85, .tag = QStringLiteral("board.card.") + taskKey(task)})};
    // A done task without a date would have an empty row, so it gets none.
    if (!done || task.dueDate) {
        // Builds the one-line row. For an undated task the label is null and the spacer alone
        // pushes the button to the trailing edge.
        const auto line = [&] {
            Nodes line{dueLabel(task, entry, context), spacer(0)};
            if (!done) line.push_back(advance(task, false, context));
            return hstack(VAlign::center, 2, std::move(line));
        };
        // A due date too long for the row beside the button takes a line of
        // its own rather than lose the end of its month.
        NodePtr stacked = task.dueDate && !done
                              ? vstack(HAlign::leading, 2, {dueLabel(task, entry, context),
                                                            hstack(VAlign::center, 0, {spacer(0), advance(task, false, context)})})
                              : nullptr;
        // The one-line row is tried first and the stacked form is used when it is too wide.
        // Undated and done tasks have only the one-line form.
        parts.push_back(stacked ? firstFit(Axis::horizontal, {line(), stacked}) : line());
    }
    return background(frame(padding(vstack(HAlign::leading, 3, std::move(parts)), 7),
                            {.maxWidth = unbounded, .alignment = Alignment::leading()}),
                      cardPlate(context, ShapeItem::Kind::roundedRect, 9));
}

// `cards`: the lane's first cards; `total`: how many it holds.
NodePtr laneCards(const std::vector<const BoardTask*>& cards, std::size_t total, std::size_t limit, const TirakEntry& entry,
                  const FaceContext& context, TaskColumn column)
{
    Nodes parts;
    // The smaller bound guards lanes that hold fewer cards than the limit.
    for (std::size_t i = 0; i < std::min(limit, cards.size()); ++i) parts.push_back(card(*cards[i], entry, context));
    // Compares with the lane's full size and not with the cards at hand, since the entry may keep
    // only a few of a long lane. Five tasks at a limit of 3 give "2 more".
    if (total > limit) {
        const QString more = numeral(std::int64_t(total - limit), entry.persian)
            + (entry.persian ? QStringLiteral(" کار دیگر") : QStringLiteral(" more"));
        const QString key = QStringLiteral("board.more.") + QString::fromUtf8(rawValue(column).data(), qsizetype(rawValue(column).size()));
        parts.push_back(link(text(more, {.font = context.font(tirak::TextStyle::caption, QFont::Medium),
                                         .color = context.widgetMuted(), .tag = key}),
                             boardURL(), more, key));
    }
    // The height stays at its natural size, so firstFit in lane() can see that a candidate is too
    // tall instead of having it squeezed.
    return fixedSize(vstack(HAlign::leading, 6, std::move(parts)), false, true);
}

NodePtr lane(TaskColumn column, const std::vector<const BoardTask*>& cards, const TirakEntry& entry, const FaceContext& context)
{
    // Counted by the entry, because `cards` may be only the part of the lane that was kept. The
    // heading and the "more" link both rest on this number.
    const std::size_t total = entry.laneSize(column);
    const QString key = QString::fromUtf8(rawValue(column).data(), qsizetype(rawValue(column).size()));
    const NodePtr heading = frame(
        hstack(VAlign::center, 4,
               {text(columnTitle(column, entry.persian), {.font = context.font(12, QFont::DemiBold), .color = context.primary(),
                                                          .minimumScale = 0.85, .tag = QStringLiteral("lane.title.") + key}),
                text(numeral(std::int64_t(total), entry.persian),
                     {.font = context.font(tirak::TextStyle::caption), .color = context.widgetMuted(), .monospacedDigits = true,
                      .tag = QStringLiteral("lane.count.") + key})}),
        {.maxWidth = unbounded, .alignment = Alignment::leading()});
    ShapeItem rule;
    rule.kind = ShapeItem::Kind::capsule;
    QColor ink = columnInk(column, context);
    // Replaces the ink's alpha with the column's own, which makes the rule of the lane in progress
    // stand out.
    ink.setAlphaF(float(look(column).ruleOpacity));
    rule.fill = ink;
    rule.tag = QStringLiteral("lane.rule.") + key;
    Nodes parts{heading, frame(shape(rule), {.height = 2})};
    // Candidates go from most cards to fewest, so the lane shows as many as its height allows, and
    // each one's "more" link counts what that candidate leaves out. An empty lane keeps just its
    // heading and rule.
    if (!cards.empty())
        parts.push_back(firstFit(Axis::vertical, {laneCards(cards, total, TirakEntry::cardsPerLane, entry, context, column),
                                                  laneCards(cards, total, 2, entry, context, column),
                                                  laneCards(cards, total, 1, entry, context, column)}));
    return frame(vstack(HAlign::leading, 7, std::move(parts)),
                 {.maxWidth = unbounded, .maxHeight = unbounded, .alignment = Alignment::topLeading()});
}

// The layout for families other than large: up to openShown open tasks, one row each, with glyph,
// title, date and a labelled button.
NodePtr mediumList(const TirakEntry& entry, const FaceContext& context)
{
    const auto open = openTasks(entry.cards);
    if (open.empty())
        return message(entry.persian ? QStringLiteral("کار بازی ندارید") : QStringLiteral("No open tasks"),
                       QStringLiteral("checkmark.circle"), context);
    const std::size_t shown = std::min(TirakEntry::openShown, open.size());
    Nodes rows;
    for (std::size_t i = 0; i < shown; ++i) {
        const BoardTask& task = open[i];
        rows.push_back(frame(hstack(VAlign::center, 7,
                                    {symbol(QString::fromUtf8(look(task.column).symbol), 13, columnInk(task.column, context),
                                            QStringLiteral("row.symbol.") + taskKey(task)),
                                     frame(text(qt(task.title), {.font = context.font(13, QFont::Medium), .color = context.primary(),
                                                                 .minimumScale = 0.85, .tag = QStringLiteral("row.title")}),
                                           {.maxWidth = unbounded, .alignment = Alignment::leading()}),
                                     // The date whole first; the title shrinks, then elides, in what is left.
                                     task.dueDate ? priority(dueLabel(task, entry, context), 1) : nullptr,
                                     priority(advance(task, true, context), 1)}),
                             {.minHeight = 28, .maxHeight = unbounded}));
        // Only between rows, so three rows get two dividers.
        if (i + 1 < shown) rows.push_back(divider(Axis::horizontal, context.separator()));
    }
    // Rows can stretch, so the height is capped at 34 a row: two rows take at most 68 and stay
    // together at the top instead of spreading over the widget.
    return frame(vstack(HAlign::center, 0, std::move(rows)), {.maxHeight = 34.0 * qreal(shown), .alignment = Alignment::top()});
}

} // namespace

QUrl boardURL() { return QUrl(QStringLiteral("lomarin://board")); }
QUrl newTaskURL() { return QUrl(QStringLiteral("lomarin://new-task")); }

// Returns copies, so the result does not depend on the lifetime of `cards`. Done tasks match
// neither test and drop out.
std::vector<BoardTask> openTasks(const std::vector<BoardTask>& cards)
{
    std::vector<BoardTask> progress;
    std::vector<BoardTask> todo;
    for (const auto& task : cards) {
        if (task.column == TaskColumn::inProgress) progress.push_back(task);
        if (task.column == TaskColumn::todo) todo.push_back(task);
    }
    // A stable sort, so to-do tasks that compare equal keep their stored order.
    std::stable_sort(todo.begin(), todo.end(), TirakEntry::listedBefore);
    progress.insert(progress.end(), todo.begin(), todo.end());
    return progress;
}

// Overdue days get no special wording, and the year is left out, so the same day of two different
// years reads alike.
QString dueText(const CivilDay& due, const CivilDay& today, bool persian)
{
    if (due == today) return persian ? QStringLiteral("امروز") : QStringLiteral("Today");
    return numeral(due.day(), persian) + QLatin1Char(' ') + qt(due.monthName(persian));
}

// The order of the branches matters. A failed read comes first, because the entry may still hold
// cards. The empty check of the large family counts tasks of all stages, so a board with only done
// tasks still draws its lanes; the medium list has its own message when nothing is open.
FaceContent boardFace(const TirakEntry& entry, const FaceContext& context)
{
    const bool large = context.family == WidgetFamily::systemLarge;
    NodePtr content;
    if (entry.taskReadFailed) {
        content = message(entry.persian ? QStringLiteral("کارها در دسترس نیستند") : QStringLiteral("Tasks are unavailable"),
                          QStringLiteral("exclamationmark.circle"), context);
    } else if (large && entry.taskCount() == 0) {
        content = message(entry.persian ? QStringLiteral("هنوز کاری ثبت نشده") : QStringLiteral("No tasks yet"),
                          QStringLiteral("rectangle.3.group"), context);
    } else if (large) {
        Nodes lanes;
        for (const auto column : {TaskColumn::todo, TaskColumn::inProgress, TaskColumn::done}) {
            // Pointers into the entry's cards, used only while the nodes are being built. The
            // cards keep their stored order; nothing here sorts a lane.
            std::vector<const BoardTask*> cards;
            for (const auto& task : entry.cards)
                if (task.column == column) cards.push_back(&task);
            lanes.push_back(lane(column, cards, entry, context));
        }
        content = hstack(VAlign::top, 8, std::move(lanes));
    } else {
        content = mediumList(entry, context);
    }
    const NodePtr body = frame(vstack(HAlign::leading, large ? 13 : 4, {header(context), content}),
                               {.maxWidth = unbounded, .maxHeight = unbounded, .alignment = Alignment::topLeading()});
    return {body, boardURL(), entry.persian ? QStringLiteral("کارها") : QStringLiteral("Task board")};
}

} // namespace tirak::widgets::face
