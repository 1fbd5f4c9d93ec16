// The application's two windows: the first-run language choice in the main
// window and in the status panel.

#include "tools/screenshots/Scene.h"

#include "TirakApp/shell/WelcomeView.h"
#include "TirakApp/style/DesktopSurfaces.h"
#include "TirakApp/style/LayeredView.h"

namespace tirak::screenshots {
namespace {

// Before a language is chosen the windows are English and left to right,
// whatever the language of the scene.
std::unique_ptr<QWidget> welcome(bool compact)
{
    auto outer = std::make_unique<QWidget>();
    auto* root = new LayeredView(outer.get());
    root->setLayoutDirection(Qt::LeftToRight);
    root->setLocale(QLocale(QStringLiteral("en_US")));
    root->addLayer(new WorkspaceBackdrop(compact));
    if (!compact)
        root->addLayer(new SceneryView(IranScene::damavand, false));
    root->addLayer(new WelcomeView(compact));
    root->resize(compact ? QSize(520, 315) : QSize(900, 550));
    return outer;
}

const SceneRegistrar welcomeFull{{"shell-welcome", {900, 550}, [](const SceneContext&) { return welcome(false); }}};
const SceneRegistrar welcomeCompact{
    {"shell-welcome-compact", {520, 315}, [](const SceneContext&) { return welcome(true); }}};

} // namespace
} // namespace tirak::screenshots
