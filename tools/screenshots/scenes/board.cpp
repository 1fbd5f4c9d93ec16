// The task board with cards in every lane, a long title and due days: the
// main window's wide board, the panel's compact board and the task editor.
// Also the cards alone, wide and compact.

#include "tools/screenshots/Scene.h"
#include "tools/screenshots/SceneState.h"
#include "tools/screenshots/SceneStandIns.h"

#include "TirakApp/board/KanbanBoard.h"
#include "TirakApp/board/TaskEditor.h"
#include "TirakApp/board/TaskTile.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/style/DesktopSurfaces.h"
#include "TirakApp/style/LayeredView.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QVBoxLayout>

namespace tirak::screenshots {
namespace {

// A sample card before it becomes a task; an empty `due` means no due day.
struct Card {
    TaskColumn column;
    QString title;
    std::optional<CivilDay> due;
};

// The same five cards in either language: two to do, two in progress and one done. The ampersand
// in "R&D" is worth keeping, as Qt's labels and buttons can take that sign for a shortcut mark.
std::vector<Card> sampleCards(bool fa)
{
    return {
        {TaskColumn::todo, fa ? QStringLiteral("تمدید بیمهٔ خودرو") : QStringLiteral("Renew the car insurance"),
         CivilDay::validated(1405, 2, 28)},
        {TaskColumn::todo,
         fa ? QStringLiteral("آماده کردن گزارش فصلی فروش برای جلسهٔ هیئت\u200cمدیره با نمودارهای مقایسه\u200cای سال گذشته و "
                             "پیش\u200cبینی سه ماه آینده")
            : QStringLiteral("Prepare the quarterly sales report for the board meeting with comparison charts of "
                             "last year and a forecast for the next three months"),
         std::nullopt},
        {TaskColumn::inProgress, fa ? QStringLiteral("خرید هدیهٔ تولد") : QStringLiteral("Buy a birthday present"),
         CivilDay::validated(1405, 3, 4)},
        {TaskColumn::inProgress,
         fa ? QStringLiteral("تماس با بانک دربارهٔ بودجهٔ R&D") : QStringLiteral("Call the bank about the R&D budget"),
         std::nullopt},
        {TaskColumn::done, fa ? QStringLiteral("پرداخت قبض برق") : QStringLiteral("Pay the electricity bill"),
         std::nullopt},
    };
}

// The state of the pictures over a board of the sample cards, owned by `owner`.
AppState& sampleState(const SceneContext& c, QWidget& owner, std::optional<TaskColumn> emptyLane = std::nullopt)
{
    SceneStateOptions options;
    // makeSceneState calls this before it returns, so holding `c` by reference is enough. Without
    // an emptyLane the comparison below is true for every card, and none is left out.
    options.tasks = [&c, emptyLane](TaskBoardStore& board) {
        for (const Card& card : sampleCards(c.persian()))
            if (card.column != emptyLane) board.add(card.title.toStdString(), card.column, card.due);
    };
    // Without a store here the state would build its own.
    options.events = std::make_shared<NoEvents>();
    return *makeSceneState(c, owner, options).state;
}

// Handling one event can post others, such as a layout after a resize, so several rounds run
// before the picture is taken.
void settle(const SceneContext& c, QWidget& outer, QSize size)
{
    showScene(c, outer, size);
    for (int turn = 0; turn < 5; ++turn)
        QApplication::processEvents();
}

// Builds a board scene around a state that is made first, because the board takes a reference to
// it; `outer` owns both. `editing` opens the editor only after a first showing. `emptyLane` leaves
// out that lane's cards and also keeps the wide board's composer closed.
std::unique_ptr<QWidget> kanban(const SceneContext& c, bool compact, QSize size, bool editing = false,
                                std::optional<TaskColumn> emptyLane = std::nullopt)
{
    auto outer = std::make_unique<QWidget>();
    AppState& state = sampleState(c, *outer, emptyLane);
    auto* root = new LayeredView(outer.get());
    root->addLayer(new WorkspaceBackdrop(compact));
    if (!compact)
        root->addLayer(new SceneryView(IranScene::persepolis, false));
    auto* board = new KanbanBoard(state, compact);
    root->addLayer(board);
    root->resize(size);
    // The wide board with a composer open under the done lane's header.
    if (!compact && !emptyLane)
        board->setComposing(TaskColumn::done);
    settle(c, *outer, size);
    // The panel shows the editor in place of the lanes.
    if (editing) {
        // front() needs at least one task, which holds because the editing scene leaves no lane
        // out.
        board->setEditing(state.tasks().front());
        // Shown again so that the editor is laid out before the grab.
        settle(c, *outer, size);
    }
    return outer;
}

// Puts the task editor alone over the backdrop, editing the first task of the same sample board
// the lanes use.
std::unique_ptr<QWidget> editor(const SceneContext& c)
{
    auto outer = std::make_unique<QWidget>();
    AppState& state = sampleState(c, *outer);
    auto* root = new LayeredView(outer.get());
    root->addLayer(new WorkspaceBackdrop(false));
    // As its sheet shows it: in the language's direction, at its own height.
    auto* sheet = new QWidget;
    sheet->setLayoutDirection(c.direction());
    sheet->setLocale(c.locale());
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TaskEditor(state, state.tasks().front(), false, {}));
    // The stretch takes the spare height, so the editor is not pulled taller than it wants to be.
    layout->addStretch(1);
    root->addLayer(sheet);
    // The same size as in the settle call and in editorScene below; change all three together.
    root->resize(378, 330);
    settle(c, *outer, {378, 330});
    return outer;
}

// Lays out the sample cards as tiles without an AppState or a stored board: each task is filled
// straight from its Card. The widget is returned unshown, and main.cpp sizes and shows it.
std::unique_ptr<QWidget> cards(const SceneContext& c, bool compact)
{
    const bool fa = c.persian();
    const QSize size = compact ? QSize(340, 460) : QSize(420, 500);
    auto outer = std::make_unique<QWidget>();
    auto* root = new LayeredView(outer.get());
    root->setLayoutDirection(c.direction());
    root->setLocale(c.locale());
    root->addLayer(new WorkspaceBackdrop(compact));
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(compact ? 6 : 8);
    for (const auto& card : sampleCards(fa)) {
        // Fields not set here keep BoardTask's defaults.
        BoardTask task;
        task.title = card.title.toStdString();
        task.column = card.column;
        task.dueDate = card.due;
        layout->addWidget(new TaskTile(task, compact, fa, {}));
    }
    layout->addStretch(1);
    root->addLayer(column);
    root->resize(size);
    return outer;
}

// Constructing these constants registers the scenes before main runs; the makers run later, once
// for each language and appearance, when a QApplication exists. The name becomes part of the file
// name, as in board-fa-light.png. The size stands twice, for the picture and for the widget, and
// the two must agree.
const SceneRegistrar wideBoard{
    {"board", {960, 640}, [](const SceneContext& c) { return kanban(c, false, {960, 640}); }}};
const SceneRegistrar compactBoard{
    {"board-compact", {520, 600}, [](const SceneContext& c) { return kanban(c, true, {520, 600}); }}};
// A lane without cards offers its "Add task" button.
const SceneRegistrar emptyLaneBoard{{"board-empty-lane", {960, 640}, [](const SceneContext& c) {
                                         // The done lane has a single sample card, so leaving it
                                         // out empties the lane.
                                         return kanban(c, false, {960, 640}, false, TaskColumn::done);
                                     }}};
const SceneRegistrar compactEditing{
    {"board-compact-editing", {520, 600}, [](const SceneContext& c) { return kanban(c, true, {520, 600}, true); }}};
const SceneRegistrar editorScene{{"board-editor", {378, 330}, [](const SceneContext& c) { return editor(c); }}};
const SceneRegistrar wideCards{{"board-cards", {420, 500}, [](const SceneContext& c) { return cards(c, false); }}};
const SceneRegistrar compactCards{
    {"board-cards-compact", {340, 460}, [](const SceneContext& c) { return cards(c, true); }}};

} // namespace
} // namespace tirak::screenshots
