// Both programs quit promptly on SIGTERM whatever the network does: here every
// price service's name lookup hangs for a minute (the stuck-lookup library is
// preloaded), and the programs are asked to end while one is under way. A
// quit that waited for the lookup would take that minute, one that waited for
// the requests' own time-outs ten seconds or more; the network shutdown cancels
// them, so the quit takes well under a second, a loaded sanitizer build's a few.
// The widget host's providers, waiting on the cancelled requests of its
// plug-in, then end within the quit's bound, so it returns from main()
// rather than leaving at once by _Exit.

#include "TirakCore/testing/BusTesting.h"
#include "TirakCore/testing/ProgramTesting.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/testing/stucklookup/StuckLookup.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

namespace tirak {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How long a test waits for a program to end: far below the hang of a stuck
// lookup, far above the few seconds a loaded sanitizer build takes to quit.
constexpr auto endLimit = std::chrono::duration_cast<std::chrono::seconds>(testing::stuckLookupHang / 2);

struct Program {
    const char* name;
    QStringList arguments;
    // Whether the quit must return from main() rather than leave by _Exit.
    // The application's start-up work on Qt's pool may outlast the bound in
    // a loaded sanitizer build; the host's providers wait only on the
    // cancelled requests.
    bool returns;
};

class BoundedQuit : public ::testing::TestWithParam<Program> {
protected:
    void SetUp() override
    {
        viewtesting::application();
        program = testing::programBesideTests(QString::fromLatin1(GetParam().name));
        preload = testing::programBesideTests(QStringLiteral("libtirak_stuck_lookup.so"));
        if (!QFileInfo::exists(program) || !QFileInfo::exists(preload))
            GTEST_SKIP() << "needs " << GetParam().name << " and the stuck-lookup library";
        ASSERT_TRUE(bus.started()) << bus.error();

        // Every price service behind a lookup that hangs.
        std::ofstream(home / "tirak.conf") << R"({"TIRAKAppGroup": "group.app.tirak.shared", "TIRAKLocalBuild": false,
            "TIRAKDirectDistribution": false, "calendarFolders": [], "services": {
            "nobitex": "https://nobitex.stuck.test", "wallex": "https://wallex.stuck.test",
            "tabdeal": "https://tabdeal.stuck.test", "goldSpot": "https://gold.stuck.test",
            "currencyTable": "https://table.stuck.test", "currencyTableMirror": "https://mirror.stuck.test",
            "tehranExchange": "https://tse.stuck.test", "cnbc": "https://cnbc.stuck.test",
            "nasdaq": "https://nasdaq.stuck.test"}})";
        // A prices widget on the host's desktop, so that it fetches too.
        fs::create_directories(home / "config" / "tirak-widget-host");
        std::ofstream(home / "config" / "tirak-widget-host" / "instances.json")
            << R"({"version": 1, "instances": [{"id": "prices", "kind": "app.tirak.widget.prices",
            "family": "systemMedium", "configuration": {}, "position": {"x": 40, "y": 40}}]})";

        environment = home.environment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_NO_GLIB"), QStringLiteral("1"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromStdString(bus.address()));
        environment.insert(QStringLiteral("LD_PRELOAD"), preload);
        environment.insert(QStringLiteral("TIRAK_TEST_STUCK_LOOKUP_LOG"), QString::fromStdString(lookups().string()));
        for (const char* proxy : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            environment.remove(QString::fromLatin1(proxy));
        // A sanitizer build's runtime need not come first when the library is preloaded.
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
    }

    fs::path lookups() const { return home / "lookups.log"; }
    fs::path holds() const { return home / "holds.log"; }
    fs::path exits() const { return home / "exits.log"; }

    // True once `log` has a line; false when the program ended or a minute passed.
    static bool waitForLine(const fs::path& log, const QProcess& process)
    {
        QElapsedTimer waited;
        waited.start();
        std::error_code error;
        while (!fs::exists(log, error) || fs::file_size(log, error) == 0) {
            if (process.state() == QProcess::NotRunning || waited.elapsed() > 60'000) return false;
            QThread::msleep(20);
        }
        return true;
    }

    // Started, with a lookup of one of its requests hanging.
    ::testing::AssertionResult startHanging(QProcess& process)
    {
        process.setProcessEnvironment(environment);
        process.start(program, GetParam().arguments);
        if (!process.waitForStarted(30'000)) return ::testing::AssertionFailure() << "did not start";
        if (!waitForLine(lookups(), process))
            return ::testing::AssertionFailure()
                   << (process.state() == QProcess::NotRunning
                           ? "ended: " + process.readAllStandardError().toStdString()
                           : std::string("made no request"));
        // Let the request settle into its lookup.
        QThread::msleep(200);
        return ::testing::AssertionSuccess();
    }

    testing::PrivateSessionBus bus;
    testing::ProgramHome home;
    QString program;
    QString preload;
    QProcessEnvironment environment;
};

TEST_P(BoundedQuit, SigtermWhileALookupHangsEndsPromptlyWithStatusZero)
{
    const QString held = testing::programBesideTests(QStringLiteral("libtirak_held_exit.so"));
    if (!QFileInfo::exists(held)) GTEST_SKIP() << "needs the held-exit library";
    environment.insert(QStringLiteral("LD_PRELOAD"), preload + QLatin1Char(':') + held);
    environment.insert(QStringLiteral("TIRAK_TEST_EXIT_LOG"), QString::fromStdString(exits().string()));
    QProcess process;
    ASSERT_TRUE(startHanging(process));
    const testing::ProgramRun run = testing::terminateProgram(process, endLimit);
    ASSERT_TRUE(run.ended) << "still running " << endLimit.count() << " s after SIGTERM: it waited for the lookup";
    EXPECT_TRUE(testing::endedPromptly(run, 0));
    std::string way;
    std::getline(std::ifstream(exits()), way);
    if (GetParam().returns) EXPECT_EQ(way, "returned") << "a thread outlived the quit's bound";
}

// A second SIGTERM while the quit is taking long (held at its very end by the
// preloaded held-exit library) ends the program at once, by that signal.
TEST_P(BoundedQuit, ASecondSigtermEndsAProgramWhoseQuitIsTakingLong)
{
    const QString held = testing::programBesideTests(QStringLiteral("libtirak_held_exit.so"));
    if (!QFileInfo::exists(held)) GTEST_SKIP() << "needs the held-exit library";
    environment.insert(QStringLiteral("LD_PRELOAD"), preload + QLatin1Char(':') + held);
    environment.insert(QStringLiteral("TIRAK_TEST_HELD_EXIT_MS"),
                       QString::number(std::chrono::milliseconds(2 * endLimit).count()));
    environment.insert(QStringLiteral("TIRAK_TEST_HELD_EXIT_LOG"), QString::fromStdString(holds().string()));
    QProcess process;
    ASSERT_TRUE(startHanging(process));
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(waitForLine(holds(), process)) << "the first SIGTERM did not bring the program to the end of its quit: "
                                               << process.readAllStandardError().toStdString();

    const testing::ProgramRun run = testing::terminateProgram(process, endLimit);
    ASSERT_TRUE(run.ended) << "still running " << endLimit.count() << " s after the second SIGTERM";
    ASSERT_TRUE(run.crashed) << "ended by itself with status " << run.status << ": " << run.err.toStdString();
    // QProcess gives a signalled child's signal as its exit code.
    EXPECT_EQ(process.exitCode(), SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(Programs, BoundedQuit,
                         ::testing::Values(Program{"lomarin", {}, false}, Program{"tirak-widget-host", {}, true}),
                         [](const auto& info) { return std::string(info.param.name[0] == 'l' ? "Lomarin" : "WidgetHost"); });

} // namespace
} // namespace tirak
