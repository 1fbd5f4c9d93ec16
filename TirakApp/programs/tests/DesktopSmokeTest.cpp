// The program as a user meets it on an X desktop with a window manager and an
// XEmbed tray: started in full mode with a stored language and the dark
// appearance, its tray icon opens the panel under it, the panel's text is
// readable on the screen, Escape closes it and SIGTERM ends the program.

#include "TirakCore/platform/Preferences.h"
#include "TirakCore/testing/BusTesting.h"
#include "TirakCore/testing/DesktopTesting.h"
#include "TirakCore/testing/ProgramTesting.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace tirak {
namespace {

using testing::TestDesktop;
using testing::waitFor;

// The program's viewable window that `is` picks.
std::optional<TestDesktop::Window> shown(const TestDesktop& desktop,
                                         const std::function<bool(const TestDesktop::Window&)>& is)
{
    for (const auto& window : desktop.windows(QStringLiteral("lomarin")))
        if (window.viewable && is(window)) return window;
    return std::nullopt;
}

// The window's pixels once they have stopped changing: the same in five
// grabs in a row (the panel fades in and its page fills in).
QImage settledGrab(const TestDesktop& desktop, const TestDesktop::Window& window)
{
    const QRect area(QPoint(0, 0), window.frame.size());
    QImage last = desktop.grab(area, window.id);
    int same = 0;
    waitFor([&] {
        QImage next = desktop.grab(area, window.id);
        same = next == last ? same + 1 : 0;
        last = std::move(next);
        return same >= 5;
    }, std::chrono::seconds(20));
    return last;
}

TEST(DesktopSmoke, DarkPersianStartOpensAReadablePanelUnderTheTrayIcon)
{
    viewtesting::application();
    const QString lomarin = testing::programBesideTests(QStringLiteral("lomarin"));
    ASSERT_TRUE(QFileInfo::exists(lomarin));
    TestDesktop desktop(TestDesktop::Session::windowManagerAndTray);
    if (!desktop.error().isEmpty()) {
        if (qEnvironmentVariableIsSet("CI")) FAIL() << desktop.error().toStdString();
        GTEST_SKIP() << desktop.error().toStdString();
    }
    testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.started()) << bus.error();

    testing::ProgramHome home;
    {
        std::filesystem::create_directories(home.sharedPreferences().parent_path());
        Preferences stored(home.sharedPreferences().string() + ".json");
        ASSERT_FALSE(stored.set("language", "fa"));
        ASSERT_FALSE(stored.set("appearance.colorMode", "dark"));
    }

    QProcess program;
    program.setProcessEnvironment(home.environment(desktop.name()));
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(lomarin, {});
    ASSERT_TRUE(program.waitForStarted(10'000));

    const auto isIcon = [](const TestDesktop::Window& window) {
        return !window.frame.isEmpty() && window.frame.width() <= 64 && window.frame.height() <= 64;
    };
    ASSERT_TRUE(waitFor([&] { return shown(desktop, isIcon).has_value(); }))
        << "no tray icon; the program is " << (program.state() == QProcess::Running ? "running" : "gone");
    const QRect icon = shown(desktop, isIcon)->frame;
    EXPECT_LE(icon.bottom(), 40) << "the icon is not in the tray along the top edge";

    // The main window opens at start too; the panel is the large window the click adds.
    const auto isLarge = [](const TestDesktop::Window& window) {
        return window.frame.width() >= 200 && window.frame.height() >= 200;
    };
    ASSERT_TRUE(waitFor([&] { return shown(desktop, isLarge).has_value(); })) << "no main window at start";
    settledGrab(desktop, *shown(desktop, isLarge)); // its opening animation is over
    std::set<unsigned> before;
    for (const auto& window : desktop.windows(QStringLiteral("lomarin")))
        if (window.viewable) before.insert(window.id);
    const auto isPanel = [&](const TestDesktop::Window& window) {
        return !before.contains(window.id) && isLarge(window);
    };
    ASSERT_TRUE(desktop.xdotool({QStringLiteral("mousemove"), QString::number(icon.center().x()),
                                 QString::number(icon.center().y()), QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(waitFor([&] { return shown(desktop, isPanel).has_value(); })) << "the click opened no panel";
    const auto opened = shown(desktop, isPanel);
    const QRect panel = opened->frame;
    EXPECT_TRUE(waitFor([&] { return desktop.activeWindow() == opened->id; }, std::chrono::seconds(10)))
        << "the panel did not take the focus";
    EXPECT_GE(panel.top(), icon.bottom() - 2) << "the panel is not under the icon";
    EXPECT_LE(panel.left(), icon.center().x()) << "the panel is not under the icon";
    EXPECT_GE(panel.right(), icon.center().x()) << "the panel is not under the icon";

    // Until its first paint a window mapped without a background of its own
    // holds a copy of what was beneath it, all opaque; the panel's first paint
    // draws the soft edge of its rounded corner, partly transparent.
    const auto softCorner = [&] {
        const QImage corner = desktop.grab(QRect(0, 0, 24, 24), opened->id);
        for (int y = 0; y < corner.height(); ++y)
            for (int x = 0; x < corner.width(); ++x)
                if (const int alpha = qAlpha(corner.pixel(x, y)); alpha > 0 && alpha < 255) return true;
        return false;
    };
    EXPECT_TRUE(waitFor(softCorner, std::chrono::seconds(30))) << "the panel never painted";
    // The first page's text against its background, as the screen shows them.
    const QImage pixels = settledGrab(desktop, *opened);
    const auto colours = testing::textColours(pixels);
    const double contrast = testing::contrastRatio(colours.ink, colours.background);
    EXPECT_LT(colours.background.lightnessF(), 0.35)
        << "not the stored dark appearance: " << colours.background.name().toStdString();
    EXPECT_GE(contrast, 4.5) << colours.ink.name().toStdString() << " text on "
                             << colours.background.name().toStdString();
    if (::testing::Test::HasFailure()) pixels.save(QStringLiteral("DesktopSmoke-panel.png"));

    ASSERT_TRUE(desktop.xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(waitFor([&] { return !shown(desktop, isPanel).has_value(); }, std::chrono::seconds(20)))
        << "Escape did not close the panel";

    EXPECT_TRUE(testing::endedPromptly(testing::terminateProgram(program), 0));
}

} // namespace
} // namespace tirak
