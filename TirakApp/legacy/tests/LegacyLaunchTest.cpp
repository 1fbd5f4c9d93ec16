// The real program in compatibility mode on a display without a system tray:
// it opens the legacy window, and a second start hands its link to it.

#include "TirakCore/testing/BusTesting.h"
#include "TirakCore/testing/DesktopTesting.h"
#include "TirakCore/testing/ProgramTesting.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace tirak {
namespace {

using testing::endedPromptly;
using testing::runProgram;

TEST(LegacyLaunchTest, OpensTheLegacyWindowWithoutATrayAndTakesLinks)
{
    viewtesting::application();
    const QString lomarin = testing::programBesideTests(QStringLiteral("lomarin"));
    const QString xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
    if (!QFileInfo::exists(lomarin) || xwininfo.isEmpty())
        GTEST_SKIP() << "needs the lomarin program and xwininfo (scripts/setup installs them)";

    testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.started()) << bus.error();
    // A display of its own, with no tray on it.
    testing::TestDesktop desktop;
    if (!desktop.error().isEmpty()) GTEST_SKIP() << desktop.error().toStdString();
    testing::ProgramHome home;
    const QProcessEnvironment environment = home.environment(desktop.name());

    QProcess first;
    first.setProcessEnvironment(environment);
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(lomarin, {QStringLiteral("--legacy")});
    ASSERT_TRUE(first.waitForStarted(10'000));

    // The legacy window is on the display, at its own size (the main window
    // would be at least 900 wide).
    const QRegularExpression legacyWindow(QStringLiteral("\"Lomarin!\": \\(.*\\)\\s+720x640\\+"));
    QString tree;
    testing::waitFor([&] {
        tree = runProgram(xwininfo, {QStringLiteral("-display"), desktop.name(), QStringLiteral("-root"),
                                     QStringLiteral("-tree")},
                          environment)
                   .out;
        return legacyWindow.match(tree).hasMatch();
    }, std::chrono::seconds(90));
    EXPECT_TRUE(legacyWindow.match(tree).hasMatch()) << tree.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    // A second start hands its link to the running one and ends.
    EXPECT_TRUE(endedPromptly(runProgram(lomarin, {QStringLiteral("lomarin://prices/usd")}, environment), 0));
    EXPECT_EQ(first.state(), QProcess::Running);

    EXPECT_TRUE(endedPromptly(testing::terminateProgram(first), 0));
}

} // namespace
} // namespace tirak
