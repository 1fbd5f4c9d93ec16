#pragma once

// Scenes of tirak-screenshots. A subsystem adds its views by dropping one file
// into tools/screenshots/scenes/ that registers them at start-up:
//
//   static const tirak::screenshots::SceneRegistrar calendar{{
//       "calendar-month", {720, 480},
//       [](const SceneContext& c) { return std::make_unique<MonthView>(...); }}};
//
// Each scene is rendered in Persian and English, light and dark, at its size.

#include "TirakCore/platform/Clock.h"

#include <QDateTime>
#include <QLocale>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace tirak::screenshots {

enum class Language { persian, english };
enum class Appearance { light, dark };

struct SceneContext {
    Language language = Language::persian;
    Appearance appearance = Appearance::light;
    // The fixed instant every scene shows (2026-05-12 09:30 in Tehran), also as a clock.
    Date now;
    std::shared_ptr<ManualClock> clock;

    bool persian() const { return language == Language::persian; }
    bool dark() const { return appearance == Appearance::dark; }
    QLocale locale() const { return persian() ? QLocale("fa_IR") : QLocale("en_US"); }
    Qt::LayoutDirection direction() const { return persian() ? Qt::RightToLeft : Qt::LeftToRight; }
    QDateTime dateTime() const;
};

using WidgetBuilder = std::function<std::unique_ptr<QWidget>(const SceneContext&)>;
using ScenePainter = std::function<void(QPainter&, const QRect&, const SceneContext&)>;

struct Scene {
    QString name;      // file name stem: <name>-<fa|en>-<light|dark>.png
    QSize size;        // logical pixels, rendered at 1x
    WidgetBuilder widget = {};  // either a widget to lay out and render ...
    ScenePainter paint = {};    // ... or a painting on the appearance's window colour
};

struct SceneRegistrar {
    explicit SceneRegistrar(Scene scene);
};

// Every registered scene, ordered by name.
std::vector<Scene> scenes();

// Whether scenes are shown as real windows (--screen) or painted offscreen.
void setScenesOnScreen(bool onScreen);
bool scenesOnScreen();

// Shows a scene's widget at its size before the picture is taken, so views
// that load when shown have their data: on screen as a frameless window at the
// screen's corner, which the picture then grabs; offscreen without a window.
void presentScene(QWidget& widget, QSize size);

} // namespace tirak::screenshots
