/*
 * Tests argument parsing on its own, then runs whole desktop applications in both window forms.
 * DesktopFixture supplies the state and a DesktopApplication whose controller has no tray item,
 * and puts process-wide Qt settings back afterwards, since tests in one process share them. The
 * usual order is to set the language or preferences, build with desktop(), call start() and then
 * wait until FirstPaint no longer waits, because the controller starts only after that paint.
 */
#include "TirakApp/entry/DesktopApplication.h"
#include "TirakApp/entry/EntryArguments.h"
#include "TirakApp/commands/TirakCommands.h"
#include "TirakApp/shell/FirstPaint.h"
#include "TirakApp/shell/MainWindow.h"
#include "TirakApp/shell/StatusMenuPanel.h"
#include "TirakApp/testing/AppStateFixture.h"
#include "TirakCore/kit/TirakTheme.h"
#include "TirakCore/testing/DesktopTesting.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/AppearanceSettings.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QLabel>
#include <QPainter>

#include <QApplication>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

namespace tirak {
namespace {

// Each row is one command line with the value of TIRAK_LEGACY. The rows check legacy, link and
// refused only; version and the choice of mode are checked after the loop.
TEST(EntryArguments, ReadsOptionsAndOneLink)
{
    struct Case {
        QStringList arguments;
        const char* legacyVariable;
        bool legacy;
        std::optional<QString> link;
        std::optional<QString> refused;
    };
    const Case cases[] = {
        {{"lomarin"}, "", false, {}, {}},
        {{"lomarin"}, "1", true, {}, {}},
        {{"lomarin"}, "0", false, {}, {}},
        {{"lomarin", "--legacy"}, "", true, {}, {}},
        {{"lomarin", "lomarin://board"}, "", false, "lomarin://board", {}},
        {{"lomarin", "--legacy", "TIRAK://date/2025-03-21"}, "", true, "TIRAK://date/2025-03-21", {}},
        {{"lomarin", "https://example.com"}, "", false, {}, "https://example.com"},
        {{"lomarin", "lomarin://a", "lomarin://b"}, "", false, "lomarin://a", "lomarin://b"},
        {{"lomarin", "--frobnicate"}, "", false, {}, "--frobnicate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const auto parsed = EntryArguments::parse(c.arguments, QString::fromLatin1(c.legacyVariable));
        EXPECT_EQ(parsed.legacy, c.legacy);
        EXPECT_EQ(parsed.link, c.link);
        EXPECT_EQ(parsed.refused, c.refused);
    }
    EXPECT_TRUE(EntryArguments::parse({"lomarin", "--version"}, {}).version);
    EXPECT_FALSE(useCompatibilityMode(false, true));
    EXPECT_TRUE(useCompatibilityMode(true, true));
    EXPECT_TRUE(useCompatibilityMode(false, false));
}

// A base class listed before AppStateFixture, so its constructor has the QApplication in place
// before the state and any widget is made.
struct ViewsApplication {
    ViewsApplication() { viewtesting::application(); }
};

struct DesktopFixture : ViewsApplication, testing::AppStateFixture {
    DesktopFixture() : state(make()) {}

    // Call this once per fixture: a second call would build the new application before destroying
    // the old one, whose destructor then clears the activateApplication callback the new one has
    // just set in state.
    DesktopApplication& desktop(bool legacy, std::function<void()> applyColorMode = [] {},
                                std::function<void(bool)> reportActivity = [](bool) {})
    {
        DesktopApplication::Options options;
        options.legacy = legacy;
        // With no tray item, the step after the first paint makes closing the last window quit the
        // application.
        options.controller.trayItem = false;
        options.controller.watchSystem = false;
        options.controller.applyColorMode = std::move(applyColorMode);
        options.controller.reportActivity = std::move(reportActivity);
        options.controller.applicationPreferences = std::make_shared<Preferences>(folder / "app.json");
        options.controller.reloadAllWidgets = [](std::function<void(bool)> done) { done(false); };
        made = std::make_unique<DesktopApplication>(state, options);
        return *made;
    }

    ~DesktopFixture()
    {
        // The application's destructor still shuts down the controller and clears a callback in
        // state, so it must run before the base fixture is torn down.
        made.reset();
        // These settings belong to the process, and the next test would otherwise start with the
        // ones left here, such as right-to-left after a Persian run.
        QApplication::setQuitOnLastWindowClosed(true);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        AppColorScheme::applyToApplication(false);
    }

    AppState& state;
    std::unique_ptr<DesktopApplication> made;
};

TEST(DesktopApplication, LinkDuringTheLaunchAnimationEndsItAndShowsThePage)
{
    DesktopFixture f;
    f.state.setLanguage(QStringLiteral("en"));
    DesktopApplication& desktop = f.desktop(false);
    desktop.start();
    ASSERT_TRUE(desktop.window()->isVisible());
    ASSERT_TRUE(desktop.launchOverlay());
    EXPECT_EQ(desktop.window()->objectName(), QStringLiteral("main"));
    EXPECT_TRUE(desktop.window()->menuBar()->findChild<QMenu*>(QStringLiteral("menu.tasks")));

    // Hidden on purpose, so the visibility check further down can pass only if opening the link
    // shows the window again.
    desktop.window()->hide();
    desktop.open(QStringLiteral("lomarin://board"));
    EXPECT_FALSE(desktop.launchOverlay());
    EXPECT_EQ(f.state.screen(), Destination::board);
    // Nothing covers the window: its page is there at once.
    EXPECT_TRUE(qobject_cast<MainWindow*>(desktop.window())->root()->currentPage());
    EXPECT_TRUE(desktop.window()->isVisible());

    // Garbage moves nothing.
    desktop.open(QStringLiteral("javascript:alert(1)"));
    EXPECT_EQ(f.state.screen(), Destination::board);
}

// Under the launch animation the first frame shows the window alone: its
// page and the controller (activity report, tray item, prices) follow once
// that frame is painted.
TEST(DesktopApplication, PageAndControllerStartAfterTheFirstPaint)
{
    std::vector<bool> reported; // outlives the application, which reports its end
    DesktopFixture f;
    f.state.setLanguage(QStringLiteral("en"));
    DesktopApplication& desktop = f.desktop(false, [] {}, [&reported](bool active) { reported.push_back(active); });
    auto* window = qobject_cast<MainWindow*>(desktop.window());
    ASSERT_TRUE(window);
    desktop.start();
    EXPECT_TRUE(window->isVisible());
    // The constructor held the page back with FirstPaint::hold(), so after start() the window is
    // on screen with no page yet.
    EXPECT_FALSE(window->root()->currentPage());
    EXPECT_TRUE(reported.empty());

    ASSERT_TRUE(QTest::qWaitFor([] { return !FirstPaint::waiting(); }));
    EXPECT_TRUE(window->root()->currentPage());
    EXPECT_EQ(reported, std::vector<bool>{true});
}

TEST(DesktopApplication, CompatibilityModeShowsItsWindowWithoutPanelOrAnimation)
{
    DesktopFixture f;
    DesktopApplication& desktop = f.desktop(true);
    // Set to the opposite first, so the true seen later must come from the step start() runs after
    // the first paint.
    QApplication::setQuitOnLastWindowClosed(false);
    desktop.start();
    EXPECT_TRUE(desktop.window()->isVisible());
    EXPECT_FALSE(desktop.launchOverlay());
    // Without a tray item, closing the window ends the application.
    ASSERT_TRUE(QTest::qWaitFor([] { return !FirstPaint::waiting(); }));
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());

    // Closing must only hide the window, not delete it, because activate() shows the same one
    // again.
    desktop.window()->close();
    EXPECT_FALSE(desktop.window()->isVisible());
    desktop.activate();
    EXPECT_TRUE(desktop.window()->isVisible());
    desktop.controller().toggle();
    EXPECT_FALSE(desktop.controller().menuPanel().isOpen());
}

// Ctrl+Q quits from the panel as it does from the window, through the same quit.
TEST(DesktopApplication, QuitShortcutQuitsFromThePanelAsFromTheWindow)
{
    DesktopFixture f;
    f.state.setLanguage(QStringLiteral("en"));
    DesktopApplication& desktop = f.desktop(false);
    int quits = 0;
    // Counts instead of quitting, so the process survives the first shortcut and the total can go
    // from 1 to 2.
    desktop.commands().quit = [&quits] { ++quits; };
    desktop.start();
    ASSERT_TRUE(QTest::qWaitFor([] { return !FirstPaint::waiting(); }));
    const QKeySequence quit = TirakCommands::shortcut(TirakCommands::Command::quit);

    StatusMenuPanel& panel = desktop.controller().menuPanel();
    desktop.controller().toggle();
    ASSERT_TRUE(panel.isOpen());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    QWidget* focus = QApplication::focusWidget();
    // Without this check the key could go to the main window, and the count of 1 would prove
    // nothing about the panel.
    ASSERT_TRUE(focus && focus->window() == &panel);
    QTest::keySequence(focus, quit);
    EXPECT_EQ(quits, 1);

    // The panel is closed and the main window active before the second key, so only the window's
    // own shortcut can raise the count to 2.
    panel.dismiss();
    desktop.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(desktop.window()));
    QTest::keySequence(desktop.window(), quit);
    EXPECT_EQ(quits, 2);
}

} // namespace
} // namespace tirak

namespace tirak {
namespace {

// The stored dark mode is in place before the first page is built: every
// text of that page is readable on the dark surfaces, in both windows.
TEST(DesktopApplication, StoredDarkModeReachesTheFirstPage)
{
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "compatibility window" : "main window");
        DesktopFixture f;
        // Starts light, so a dark result can come only from the stored preference.
        AppColorScheme::applyToApplication(false);
        f.state.setLanguage(QStringLiteral("en"));
        // Must be stored before the application is built, whose constructor applies the colour
        // mode ahead of creating the window.
        f.preferences->set(std::string(TirakAppearance::colorModeKey), std::string("dark"));
        AppearanceSettings appearance(*f.preferences, {QStringLiteral("org.example.NoPortal"), QStringLiteral("/none")});
        DesktopApplication& desktop = f.desktop(legacy, [&appearance] { appearance.applyToApplication(); });
        desktop.start();
        ASSERT_TRUE(AppColorScheme::isDark());

        // The texts on show; the page comes once the first frame is painted.
        const auto shownLabels = [&] {
            // Texts that start with < are left out, since markup can carry colours of its own that
            // the palette does not show.
            std::vector<const QLabel*> shown;
            for (const QLabel* label : desktop.window()->findChildren<QLabel*>())
                if (label->isVisibleTo(desktop.window()) && !label->text().isEmpty() && !label->text().startsWith(u'<'))
                    shown.push_back(label);
            return shown;
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownLabels().size() > 3; }));
        int checked = 0;
        for (const QLabel* label : shownLabels()) {
            SCOPED_TRACE(label->text().toStdString());
            // foregroundRole() picks the palette entry this label draws with, so one set to
            // another role is measured by its real colour.
            const QColor text = label->palette().color(label->foregroundRole());
            EXPECT_GE(testing::contrastRatio(text, TirakColors::card(true)), 3.0);
            ++checked;
        }
        // Guards against a pass with too few labels: with none on show, the loop would check
        // nothing and still succeed.
        EXPECT_GT(checked, 3);
    }
}

// Both windows take the name in the language on show, and so does the
// application: the desktop appends the application's name to a window title
// that does not hold it.
TEST(DesktopApplication, WindowTitleAndApplicationNameFollowTheLanguage)
{
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "compatibility window" : "main window");
        DesktopFixture f;
        f.state.setLanguage(QStringLiteral("fa"));
        DesktopApplication& desktop = f.desktop(legacy);
        desktop.start();
        // The first fa repeats the language already set; the later entries switch to English, back
        // and again, so both directions of change are covered.
        for (const char* language : {"fa", "en", "fa", "en"}) {
            SCOPED_TRACE(language);
            f.state.setLanguage(QString::fromLatin1(language));
            QCoreApplication::processEvents();
            const QString name = std::string_view(language) == "fa" ? QStringLiteral("لومارین!") : QStringLiteral("Lomarin!");
            EXPECT_EQ(desktop.window()->windowTitle(), name);
            EXPECT_EQ(QGuiApplication::applicationDisplayName(), name);
        }
    }
}

// Paints on the real window (not through QWidget::render) and remembers the
// direction its painter started with.
class PainterProbe : public QWidget {
public:
    using QWidget::QWidget;
    // Empty until the first paint event, which lets a test wait for it.
    std::optional<Qt::LayoutDirection> painted;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painted = painter.layoutDirection();
    }
};

// Every window, popup and painter starts from the language's direction, and
// follows a switch of the language.
TEST(DesktopApplication, LanguageSetsTheDirectionOfTheWholeApplication)
{
    DesktopFixture f;
    f.state.setLanguage(QStringLiteral("fa"));
    DesktopApplication& desktop = f.desktop(false);
    desktop.start();
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    QMenu popup;
    EXPECT_EQ(popup.layoutDirection(), Qt::RightToLeft);

    for (const char* language : {"fa", "en"}) {
        SCOPED_TRACE(language);
        f.state.setLanguage(QString::fromLatin1(language));
        // Made anew for each language, so a direction recorded in the previous round cannot
        // satisfy the wait.
        PainterProbe probe;
        probe.resize(40, 20);
        probe.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&probe));
        ASSERT_TRUE(QTest::qWaitFor([&] { return probe.painted.has_value(); }));
        EXPECT_EQ(*probe.painted, std::string_view(language) == "fa" ? Qt::RightToLeft : Qt::LeftToRight);
    }
}

} // namespace
} // namespace tirak
