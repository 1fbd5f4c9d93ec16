// The program quits cleanly however early it is asked to: on an X desktop with
// a window manager and an XEmbed tray, with an empty cache, SIGTERM comes as
// soon as the first window has painted. The pictures of the launch animation
// are then still being read and written to the cache, on threads that must
// end before the application's globals go; a quit that left one running hung
// in the exit handlers or crashed there.

#include "TirakCore/testing/BusTesting.h"
#include "TirakCore/testing/DesktopTesting.h"
#include "TirakCore/testing/ProgramTesting.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>

namespace tirak {
namespace {

using testing::TestDesktop;

// Starts, each from an empty cache; more with TIRAK_TEST_EARLY_QUITS.
int starts()
{
    const int asked = qEnvironmentVariableIntValue("TIRAK_TEST_EARLY_QUITS");
    return asked > 0 ? asked : 4;
}

// True once the program has printed its first paint (the frame probe's
// "painted" line); false when it ended first or a minute passed.
bool waitForFirstPaint(QProcess& program)
{
    QElapsedTimer waited;
    waited.start();
    QByteArray out;
    while (program.state() == QProcess::Running && waited.elapsed() < 60'000) {
        program.waitForReadyRead(50);
        out += program.readAllStandardOutput();
        if (out.startsWith("painted ") || out.contains("\npainted ")) return true;
    }
    return false;
}

TEST(FirstPaintQuit, SigtermAtTheFirstPaintEndsEachStartWithStatusZero)
{
    viewtesting::application();
    const QString lomarin = testing::programBesideTests(QStringLiteral("lomarin"));
    ASSERT_TRUE(QFileInfo::exists(lomarin));
    TestDesktop desktop(TestDesktop::Session::windowManagerAndTray);
    if (!desktop.error().isEmpty()) {
        if (qEnvironmentVariableIsSet("CI")) FAIL() << desktop.error().toStdString();
        GTEST_SKIP() << desktop.error().toStdString();
    }

    for (int start = 1; start <= starts(); ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        testing::PrivateSessionBus bus;
        ASSERT_TRUE(bus.started()) << bus.error();
        testing::ProgramHome home;
        QProcessEnvironment environment = home.environment(desktop.name());
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromStdString(bus.address()));
        environment.insert(QStringLiteral("TIRAK_BENCH_FRAMES"), QStringLiteral("1"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(lomarin, {});
        ASSERT_TRUE(program.waitForStarted(10'000));
        ASSERT_TRUE(waitForFirstPaint(program))
            << "no first paint; it wrote: " << program.readAllStandardError().toStdString();
        const testing::ProgramRun run = testing::terminateProgram(program);
        ASSERT_TRUE(testing::endedPromptly(run, 0));
    }
}

} // namespace
} // namespace tirak
