// Task cards of the board: one in every stage, a long title and a due day,
// as the main window (wide) and the status panel (compact) show them.

#include "tools/screenshots/Scene.h"

#include "TirakApp/board/TaskTile.h"
#include "TirakApp/style/DesktopSurfaces.h"
#include "TirakApp/style/LayeredView.h"

#include <QVBoxLayout>

namespace tirak::screenshots {
namespace {

std::unique_ptr<QWidget> cards(const SceneContext& c, bool compact)
{
    const bool fa = c.persian();
    struct Card {
        TaskColumn column;
        QString title;
        std::optional<CivilDay> due;
    };
    const std::vector<Card> list = {
        {TaskColumn::todo, fa ? QStringLiteral("تمدید بیمهٔ خودرو") : QStringLiteral("Renew the car insurance"),
         CivilDay::validated(1405, 2, 28)},
        {TaskColumn::todo,
         fa ? QStringLiteral("آماده کردن گزارش فصلی فروش برای جلسهٔ هیئت‌مدیره با نمودارهای مقایسه‌ای سال گذشته و "
                             "پیش‌بینی سه ماه آینده")
            : QStringLiteral("Prepare the quarterly sales report for the board meeting with comparison charts of "
                             "last year and a forecast for the next three months"),
         std::nullopt},
        {TaskColumn::inProgress, fa ? QStringLiteral("خرید هدیهٔ تولد") : QStringLiteral("Buy a birthday present"),
         CivilDay::validated(1405, 3, 4)},
        {TaskColumn::done, fa ? QStringLiteral("پرداخت قبض برق") : QStringLiteral("Pay the electricity bill"),
         std::nullopt},
    };
    const QSize size = compact ? QSize(340, 420) : QSize(420, 460);
    auto outer = std::make_unique<QWidget>();
    auto* root = new LayeredView(outer.get());
    root->setLayoutDirection(c.direction());
    root->setLocale(c.locale());
    root->addLayer(new WorkspaceBackdrop(compact));
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(compact ? 6 : 8);
    for (const auto& card : list) {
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

const SceneRegistrar wide{{"board-cards", {420, 460}, [](const SceneContext& c) { return cards(c, false); }}};
const SceneRegistrar compact{
    {"board-cards-compact", {340, 420}, [](const SceneContext& c) { return cards(c, true); }}};

} // namespace
} // namespace tirak::screenshots
