// tirak-screenshots: renders every registered scene, in Persian and English,
// light and dark, into PNG files. Offscreen, with only the bundled fonts, a
// fixed clock, a fixed time zone and empty user folders, so the images are the
// same on every machine. With --screen, each scene is shown instead as a real
// window on the X display in $DISPLAY and grabbed from the screen, so what
// only a real window does (painters, popups, the application's direction)
// shows as the user sees it.
//
//   tirak-screenshots [--out DIR] [--screen] [--list] [--size] [SCENE...]
//
// --size prints the width and height ("1200x1400") that hold the largest of
// the chosen scenes, so that the screen they are shown on is never smaller.

#include "tools/screenshots/Scene.h"

#include "TirakApp/entry/ApplicationLook.h"
#include "TirakApp/style/ControlStyle.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>
#include <string>

using namespace tirak;
using namespace tirak::screenshots;

namespace {

QImage renderScene(const Scene& scene, const SceneContext& context)
{
    QImage image(scene.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(AppColorScheme::palette(context.dark()).color(QPalette::Window));
    if (scene.widget) {
        std::unique_ptr<QWidget> widget = scene.widget(context);
        if (!widget)
            return {};
        widget->setLocale(context.locale());
        widget->setLayoutDirection(context.direction());
        widget->setAttribute(Qt::WA_DontShowOnScreen);
        widget->resize(scene.size);
        widget->show();
        QApplication::processEvents();
        widget->render(&image);
    } else if (scene.paint) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setLayoutDirection(context.direction());
        scene.paint(painter, QRect(QPoint(), scene.size), context);
    }
    return image;
}

// A painted scene as a widget of its own, for the screen.
class PaintedScene final : public QWidget {
public:
    PaintedScene(const Scene& scene, const SceneContext& context) : scene_(scene), context_(context) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppColorScheme::palette(context_.dark()).color(QPalette::Window));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        scene_.paint(painter, rect(), context_);
    }

private:
    const Scene& scene_;
    const SceneContext& context_;
};

// Lets the window system and the event loop settle for a while.
void settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// Shows the scene as a top-level window at the screen's corner, with nothing
// set on it but what the application sets for every window, and grabs the
// screen under it.
QImage grabScene(const Scene& scene, const SceneContext& context)
{
    std::unique_ptr<QWidget> widget;
    if (scene.widget)
        widget = scene.widget(context);
    else if (scene.paint)
        widget = std::make_unique<PaintedScene>(scene, context);
    if (!widget)
        return {};
    // A scene that loads its data when shown is already on screen.
    if (!widget->isVisible())
        presentScene(*widget, scene.size);
    widget->setFixedSize(scene.size);
    QElapsedTimer timer;
    timer.start();
    while (!(widget->windowHandle() && widget->windowHandle()->isExposed()) && timer.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    settle(250);
    QScreen* screen = widget->screen();
    const QImage image = screen->grabWindow(0, widget->x(), widget->y(), scene.size.width(), scene.size.height()).toImage();
    widget->hide();
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QString out = "build/screenshots";
    std::set<QString> only;
    bool list = false;
    bool size = false;
    bool onScreen = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            out = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--screen") == 0)
            onScreen = true;
        else if (std::strcmp(argv[i], "--list") == 0)
            list = true;
        else if (std::strcmp(argv[i], "--size") == 0)
            size = true;
        else if (argv[i][0] == '-') {
            std::cerr << "usage: tirak-screenshots [--out DIR] [--screen] [--list] [--size] [SCENE...]\n";
            return 2;
        } else
            only.insert(QString::fromLocal8Bit(argv[i]));
    }

    // Nothing of the machine may reach the images: no user files, no desktop
    // settings, no system fonts, one time zone.
    QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString folder = home.path() + "/" + name;
        QDir().mkpath(folder);
        ::setenv(name, folder.toLocal8Bit().constData(), 1);
    }
    ::setenv("TZ", "Asia/Tehran", 1);
    ::tzset();
    if (onScreen && !std::getenv("DISPLAY")) {
        std::cerr << "tirak-screenshots: --screen needs an X display in DISPLAY (scripts/screenshots --screen starts one)\n";
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", onScreen ? "xcb" : "offscreen", 1);
    setScenesOnScreen(onScreen);
    ::setenv("QT_SCALE_FACTOR", "1", 1);
    ::unsetenv("QT_QPA_PLATFORMTHEME");
    TirakFonts::useBundledFontsOnly();

    QApplication app(argc, argv);
    QApplication::setApplicationName("tirak-screenshots");
    applyControlStyle();
    if (!TirakFonts::registerFonts())
        std::cerr << "tirak-screenshots: the bundled fonts are missing (run scripts/setup)\n";

    const std::vector<Scene> all = scenes();
    if (list) {
        for (const auto& scene : all)
            std::cout << scene.name.toStdString() << '\n';
        return 0;
    }
    for (const auto& name : only) {
        if (std::none_of(all.begin(), all.end(), [&](const Scene& s) { return s.name == name; })) {
            std::cerr << "tirak-screenshots: no scene named " << name.toStdString() << '\n';
            return 2;
        }
    }
    if (size) {
        QSize largest(1, 1);
        for (const auto& scene : all)
            if (only.empty() || only.count(scene.name)) largest = largest.expandedTo(scene.size);
        std::cout << largest.width() << 'x' << largest.height() << '\n';
        return 0;
    }
    if (!QDir().mkpath(out)) {
        std::cerr << "tirak-screenshots: cannot create " << out.toStdString() << '\n';
        return 1;
    }

    const Date fixed = dateFromSecondsSince1970(1778563800); // 2026-05-12 09:30 Asia/Tehran
    int failures = 0;
    int written = 0;
    for (const auto& scene : all) {
        if (!only.empty() && !only.count(scene.name))
            continue;
        for (const Language language : {Language::persian, Language::english}) {
            for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
                SceneContext context;
                context.language = language;
                context.appearance = appearance;
                context.now = fixed;
                context.clock = std::make_shared<ManualClock>(fixed);
                QLocale::setDefault(context.locale());
                applyApplicationDirection(context.persian());
                AppColorScheme::applyToApplication(context.dark());
                QApplication::setFont(TirakFonts::font(TextStyle::body, context.persian()));

                const QString file = QStringLiteral("%1/%2-%3-%4.png")
                                         .arg(out, scene.name, context.persian() ? "fa" : "en",
                                              context.dark() ? "dark" : "light");
                const QImage image = onScreen ? grabScene(scene, context) : renderScene(scene, context);
                if (image.isNull() || !image.save(file, "PNG")) {
                    std::cerr << "tirak-screenshots: failed " << file.toStdString() << '\n';
                    ++failures;
                } else {
                    ++written;
                }
            }
        }
    }
    std::cout << "tirak-screenshots: " << written << " images in " << out.toStdString() << '\n';
    return failures == 0 && written > 0 ? 0 : 1;
}
