// The real program in compatibility mode on a display without a system tray:
// it opens the legacy window, and a second start hands its link to it.

#include "TirakCore/testing/BusTesting.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace tirak {
namespace {

// Runs a process to its end; its exit code, or -1 when it did not end in time.
int run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
        QString* output = nullptr, int timeoutMs = 60'000)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output) *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

TEST(LegacyLaunchTest, OpensTheLegacyWindowWithoutATrayAndTakesLinks)
{
    viewtesting::application();
    const QString lomarin = QCoreApplication::applicationDirPath() + QStringLiteral("/lomarin");
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
    if (!QFileInfo::exists(lomarin) || xvfb.isEmpty() || xwininfo.isEmpty())
        GTEST_SKIP() << "needs the lomarin program, Xvfb and xwininfo (scripts/setup installs them)";

    testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.started()) << bus.error();
    testing::TempDir home;
    for (const char* folder : {"config", "data", "cache", "runtime"})
        std::filesystem::create_directories(home / folder);
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);

    // A display of its own, with no tray on it.
    QProcess display;
    display.setProcessChannelMode(QProcess::SeparateChannels);
    display.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("1024x768x24")});
    ASSERT_TRUE(display.waitForStarted(10'000));
    QByteArray number;
    QElapsedTimer timer;
    timer.start();
    while (!number.contains('\n') && timer.elapsed() < 30'000) {
        display.waitForReadyRead(500);
        number += display.readAllStandardOutput();
    }
    ASSERT_TRUE(number.contains('\n')) << "Xvfb did not report its display";
    const QString name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());

    // No outside service is called and nothing is stored outside the test's folder.
    const std::filesystem::path configuration = home / "tirak.conf";
    {
        std::ofstream file(configuration);
        file << R"({"TIRAKAppGroup": "group.app.tirak.shared", "TIRAKLocalBuild": false,
                   "TIRAKDirectDistribution": false, "calendarFolders": [], "services": {}})";
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TIRAK_CONFIG", QString::fromStdString(configuration.string()));
    // The X keyboard library hands strndup unterminated buffers, which strict
    // string checks take for overflows; the system libraries' own leaks are
    // not this program's either.
    environment.insert("ASAN_OPTIONS", "detect_leaks=0:strict_string_checks=0");
    environment.insert("DISPLAY", name);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("HOME", QString::fromStdString(home.path().string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((home / "config").string()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString((home / "data").string()));
    environment.insert("XDG_CACHE_HOME", QString::fromStdString((home / "cache").string()));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((home / "runtime").string()));

    QProcess first;
    first.setProcessEnvironment(environment);
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(lomarin, {QStringLiteral("--legacy")});
    ASSERT_TRUE(first.waitForStarted(10'000));

    // The legacy window is on the display, at its own size (the main window
    // would be at least 900 wide).
    const QRegularExpression legacyWindow(QStringLiteral("\"Lomarin!\": \\(.*\\)\\s+720x640\\+"));
    QString tree;
    timer.restart();
    while (timer.elapsed() < 90'000) {
        run(xwininfo, {QStringLiteral("-display"), name, QStringLiteral("-root"), QStringLiteral("-tree")},
            environment, &tree);
        if (legacyWindow.match(tree).hasMatch()) break;
        QThread::msleep(200);
    }
    EXPECT_TRUE(legacyWindow.match(tree).hasMatch()) << tree.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    // A second start hands its link to the running one and ends.
    EXPECT_EQ(run(lomarin, {QStringLiteral("lomarin://prices/usd")}, environment), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    ::kill(pid_t(first.processId()), SIGTERM);
    EXPECT_TRUE(first.waitForFinished(30'000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    display.terminate();
    display.waitForFinished(10'000);
}

} // namespace
} // namespace tirak
