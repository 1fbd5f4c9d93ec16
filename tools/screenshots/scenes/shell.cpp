// The application's two windows: the main window on each page and the status
// panel on each tab, and both before a language is chosen.

#include "tools/screenshots/Scene.h"
#include "tools/screenshots/SceneStandIns.h"

#include "TirakApp/calendar/DayPricesSlot.h"
#include "TirakApp/shell/MainWindow.h"
#include "TirakApp/shell/PopoverShell.h"
#include "TirakApp/state/AppState.h"
#include "TirakCore/platform/Preferences.h"
#include "TirakApp/tasks/TaskBoardStore.h"
#include "TirakCore/views/prices/PriceFixture.h"

#include <QDir>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>

namespace tirak::screenshots {
namespace {

// A widget holding its own AppState (language as asked, nothing running)
// over preferences and a board of its own in the scene's empty home, at the
// scenes' fixed instant.
class StateHolder : public QWidget {
public:
    StateHolder(const char* language, Date now)
    {
        static int counter = 0;
        const QString folder = QDir::homePath() + QStringLiteral("/scene-%1").arg(++counter);
        QDir().mkpath(folder);
        preferences_ = std::make_unique<Preferences>((folder + "/shared.json").toStdString());
        if (language)
            preferences_->set("language", language);
        auto board = std::make_shared<SqliteTaskBoard>(TaskStore((folder + "/tasks.sqlite").toStdString()));
        // The fixture's prices, and the day's averages beside them, so the
        // favourite cards and the day's prices show one market.
        state = new AppState(quietDependencies(preferences_.get(), std::move(board), now, pricefixture::snapshots(now)), this);
        CalendarMarketSummaryModel::Options dayPrices;
        dayPrices.clock = std::make_shared<ManualClock>(now);
        dayPrices.fetch = [](const CivilDay&, const std::vector<MarketInstrument>& items, std::stop_token) {
            using Value = CalendarMarketPrices::Value;
            const std::map<std::string, Value> sample{
                {"USD", Value{*Decimal::parse("100850"), "IRT", Value::Method::average}},
                {"EUR", Value{*Decimal::parse("118100"), "IRT", Value::Method::average}},
                {"AED", Value{*Decimal::parse("27480"), "IRT", Value::Method::average}},
                {"USDT", Value{*Decimal::parse("100950"), "IRT", Value::Method::average}},
                {"BTC", Value{*Decimal::parse("100120.5"), "USDT", Value::Method::average}},
                {"ETH", Value{*Decimal::parse("3861.4"), "USDT", Value::Method::average}},
                {"GOLD18K", Value{*Decimal::parse("8390000"), "IRT", Value::Method::average}},
                {"EMAMI", Value{*Decimal::parse("84100000"), "IRT", Value::Method::average}},
                {"XAU", Value{*Decimal::parse("2641.35"), "USD", Value::Method::observation}},
            };
            CalendarMarketPrices::Prices found;
            for (const MarketInstrument& item : items)
                if (const auto it = sample.find(item.id()); it != sample.end()) found.emplace(item, it->second);
            return found;
        };
        DayPricesSlot::options() = dayPrices;
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    void hold(QWidget* content) { layout()->addWidget(content); }

    AppState* state = nullptr;

private:
    std::unique_ptr<Preferences> preferences_;
};

const char* languageOf(const SceneContext& c) { return c.persian() ? "fa" : "en"; }

// The panel at the width most trays give it (the icon away from the screen's edges).
QSize panelSize(MenuTab tab)
{
    return {440, preferredPanelHeight(tab)};
}

std::unique_ptr<QWidget> window(const SceneContext& c, const char* language, Destination page)
{
    auto holder = std::make_unique<StateHolder>(language, c.now);
    holder->state->navigate(page, false);
    holder->hold(new WindowRoot(*holder->state));
    return holder;
}

std::unique_ptr<QWidget> panel(const SceneContext& c, const char* language, MenuTab tab)
{
    auto holder = std::make_unique<StateHolder>(language, c.now);
    holder->state->setMenuTab(tab);
    holder->state->setMenuPanelSize(panelSize(tab));
    // Translucent as the panel's window is, so the rounded corners show.
    holder->setAttribute(Qt::WA_TranslucentBackground);
    auto* shell = new PopoverShell(*holder->state, PopoverShell::Options{false});
    holder->hold(shell);
    return holder;
}


const SceneRegistrar welcomeFull{
    {"shell-welcome", {900, 550}, [](const SceneContext& c) { return window(c, nullptr, Destination::calendar); }}};
const SceneRegistrar welcomeCompact{
    {"shell-welcome-compact", {440, 315}, [](const SceneContext& c) { return panel(c, nullptr, MenuTab::calendar); }}};

#define WINDOW_SCENE(name, page)                                                                                  \
    const SceneRegistrar window_##name{{"shell-window-" #name, {1140, 740},                                        \
                                        [](const SceneContext& c) { return window(c, languageOf(c), page); }}};
WINDOW_SCENE(calendar, Destination::calendar)
WINDOW_SCENE(board, Destination::board)
WINDOW_SCENE(prices, Destination::prices)
WINDOW_SCENE(converter, Destination::converter)
WINDOW_SCENE(tools, Destination::tools)

// The settings with the calendar sources folded out, once the page is shown.
const SceneRegistrar window_toolsSources{
    {"shell-window-tools-sources", {1140, 740}, [](const SceneContext& c) {
         auto holder = window(c, languageOf(c), Destination::tools);
         QMetaObject::invokeMethod(
             holder.get(),
             [root = holder.get()] {
                 if (auto* sources = root->findChild<QToolButton*>(QStringLiteral("settings.sources")))
                     sources->setChecked(true);
             },
             Qt::QueuedConnection);
         return holder;
     }}};

#define PANEL_SCENE(name, tab)                                                                                    \
    const SceneRegistrar panel_##name{                                                                            \
        {"shell-panel-" #name, panelSize(tab), [](const SceneContext& c) { return panel(c, languageOf(c), tab); }}};
PANEL_SCENE(calendar, MenuTab::calendar)
PANEL_SCENE(prices, MenuTab::prices)
PANEL_SCENE(board, MenuTab::board)
PANEL_SCENE(calculator, MenuTab::calculator)
PANEL_SCENE(note, MenuTab::note)

} // namespace
} // namespace tirak::screenshots
