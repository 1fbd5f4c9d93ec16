// The widget host's one-shot commands, run as a user runs them with the real
// widgets: each ends with its status within a few seconds of its work.

#include "TirakCore/testing/ProgramTesting.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace tirak {
namespace {

using testing::endedPromptly;
using testing::ProgramHome;
using testing::runProgram;

// One run of the host. The status is the exit code expected of it, and the name just marks the
// failure message.
struct Command {
    const char* name;
    QStringList arguments;
    int status;
};

TEST(WidgetHostExit, EachCommandEndsPromptlyWithItsStatus)
{
    viewtesting::application();
    const QString host = testing::programBesideTests(QStringLiteral("tirak-widget-host"));
    // Where the host program was not built, the test skips instead of failing.
    if (!QFileInfo::exists(host)) GTEST_SKIP() << "needs the tirak-widget-host program";
    ProgramHome home;
    QProcessEnvironment environment = home.environment();
    // The offscreen platform lets the host draw without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A fixed zone keeps the local time from depending on the machine: 06:30 UTC is 10:00 in
    // Tehran.
    environment.insert(QStringLiteral("TZ"), QStringLiteral("Asia/Tehran"));
    // A value inherited from the caller's environment, if there is one, does not reach the host.
    environment.remove(QStringLiteral("TIRAK_WIDGETS_PLUGIN"));
    const QString out = QString::fromStdString((home / "face.png").string());
    const QString at = QStringLiteral("2026-05-12T06:30:00Z");

    // Status 0 stands for work done, 1 for a well-formed request naming an unknown kind, and 2 for
    // a command word the host does not know.
    const Command commands[] = {
        {"list", {QStringLiteral("list")}, 0},
        {"render calendar",
         {QStringLiteral("render"), QStringLiteral("--kind"), QStringLiteral("app.tirak.widget.calendar"),
          QStringLiteral("--family"), QStringLiteral("medium"), QStringLiteral("--at"), at, QStringLiteral("--out"), out},
         0},
        {"render tasks",
         {QStringLiteral("render"), QStringLiteral("--kind"), QStringLiteral("app.tirak.widget.tasks"),
          QStringLiteral("--family"), QStringLiteral("large"), QStringLiteral("--at"), at, QStringLiteral("--scheme"),
          QStringLiteral("dark"), QStringLiteral("--out"), out},
         0},
        {"timeline prices",
         {QStringLiteral("timeline"), QStringLiteral("--kind"), QStringLiteral("app.tirak.widget.prices"),
          QStringLiteral("--family"), QStringLiteral("systemMedium"), QStringLiteral("--at"), at},
         0},
        {"unknown kind",
         {QStringLiteral("render"), QStringLiteral("--kind"), QStringLiteral("app.tirak.widget.none"),
          QStringLiteral("--family"), QStringLiteral("small"), QStringLiteral("--out"), out},
         1},
        {"bad option", {QStringLiteral("paint")}, 2},
    };
    for (const auto& command : commands) {
        // The picture and its regions file are listed for all the commands, even list and
        // timeline, which are given no --out.
        const auto run = runProgram(host, command.arguments, environment,
                                    {home / "face.png", home / "face.regions.json"});
        // An expectation, not an assertion, so one failing command does not keep the rest from
        // running.
        EXPECT_TRUE(endedPromptly(run, command.status)) << command.name;
    }
}

} // namespace
} // namespace tirak
