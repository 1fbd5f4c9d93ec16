// The application's two windows: the main window on each page and the status
// panel on each tab, and both before a language is chosen.

#include "tools/screenshots/Scene.h"

#include "TirakApp/shell/MainWindow.h"
#include "TirakApp/shell/PopoverShell.h"
#include "TirakApp/state/AppState.h"
#include "TirakCore/platform/Preferences.h"

#include <QDir>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace tirak::screenshots {
namespace {

// A widget holding its own AppState (language as asked, nothing running)
// over preferences of its own in the scene's empty home.
class StateHolder : public QWidget {
public:
    explicit StateHolder(const char* language)
    {
        static int counter = 0;
        const QString folder = QDir::homePath() + QStringLiteral("/scene-%1").arg(++counter);
        QDir().mkpath(folder);
        preferences_ = std::make_unique<Preferences>((folder + "/shared.json").toStdString());
        if (language)
            preferences_->set("language", language);
        AppState::Dependencies dependencies = AppState::Dependencies::production(false);
        dependencies.preferences = preferences_.get();
        dependencies.followTaskChanges = false;
        state = new AppState(std::move(dependencies), this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    void hold(QWidget* content) { layout()->addWidget(content); }

    AppState* state = nullptr;

private:
    std::unique_ptr<Preferences> preferences_;
};

const char* languageOf(const SceneContext& c) { return c.persian() ? "fa" : "en"; }

std::unique_ptr<QWidget> window(const char* language, Destination page)
{
    auto holder = std::make_unique<StateHolder>(language);
    holder->state->navigate(page, false);
    holder->hold(new WindowRoot(*holder->state));
    return holder;
}

std::unique_ptr<QWidget> panel(const char* language, MenuTab tab)
{
    auto holder = std::make_unique<StateHolder>(language);
    holder->state->setMenuTab(tab);
    auto* shell = new PopoverShell(*holder->state, PopoverShell::Options{false});
    holder->hold(shell);
    return holder;
}

QSize panelSize(MenuTab tab)
{
    return {520, preferredPanelHeight(tab)};
}

const SceneRegistrar welcomeFull{
    {"shell-welcome", {900, 550}, [](const SceneContext&) { return window(nullptr, Destination::calendar); }}};
const SceneRegistrar welcomeCompact{
    {"shell-welcome-compact", {520, 315}, [](const SceneContext&) { return panel(nullptr, MenuTab::calendar); }}};

#define WINDOW_SCENE(name, page)                                                                                  \
    const SceneRegistrar window_##name{{"shell-window-" #name, {1000, 640},                                        \
                                        [](const SceneContext& c) { return window(languageOf(c), page); }}};
WINDOW_SCENE(calendar, Destination::calendar)
WINDOW_SCENE(board, Destination::board)
WINDOW_SCENE(prices, Destination::prices)
WINDOW_SCENE(converter, Destination::converter)
WINDOW_SCENE(tools, Destination::tools)

#define PANEL_SCENE(name, tab)                                                                                    \
    const SceneRegistrar panel_##name{                                                                            \
        {"shell-panel-" #name, panelSize(tab), [](const SceneContext& c) { return panel(languageOf(c), tab); }}};
PANEL_SCENE(calendar, MenuTab::calendar)
PANEL_SCENE(prices, MenuTab::prices)
PANEL_SCENE(board, MenuTab::board)
PANEL_SCENE(calculator, MenuTab::calculator)
PANEL_SCENE(note, MenuTab::note)

} // namespace
} // namespace tirak::screenshots
