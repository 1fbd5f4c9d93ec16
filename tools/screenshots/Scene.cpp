/*
 * Collects the scenes that registrars add during static initialization, hands them out sorted, and
 * shows a scene's widget in the mode set beforehand.
 */
#include "tools/screenshots/Scene.h"

#include <QTimeZone>

#include <algorithm>

namespace tirak::screenshots {

namespace {

std::vector<Scene>& registry()
{
    // Built on first call, so a registrar in another file can run before this file's own statics
    // are initialized.
    static std::vector<Scene> all;
    return all;
}

} // namespace

QDateTime SceneContext::dateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count(),
        QTimeZone("Asia/Tehran"));
}

SceneRegistrar::SceneRegistrar(Scene scene)
{
    registry().push_back(std::move(scene));
}

namespace {
bool onScreen = false;
}

void setScenesOnScreen(bool value) { onScreen = value; }
bool scenesOnScreen() { return onScreen; }

void presentScene(QWidget& widget, QSize size)
{
    // Flags and attributes go on before show(), which acts on them.
    if (onScreen) {
        widget.setWindowFlag(Qt::FramelessWindowHint);
        widget.move(0, 0);
    } else {
        widget.setAttribute(Qt::WA_DontShowOnScreen);
    }
    widget.resize(size);
    widget.show();
}

std::vector<Scene> scenes()
{
    // Sorts a copy, since registration order across files is unspecified.
    std::vector<Scene> sorted = registry();
    std::sort(sorted.begin(), sorted.end(), [](const Scene& a, const Scene& b) { return a.name < b.name; });
    return sorted;
}

} // namespace tirak::screenshots
