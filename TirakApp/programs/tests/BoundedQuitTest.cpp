// Both programs quit within two seconds of SIGTERM whatever the network does:
// here every price service's name lookup hangs (the stuck-lookup library is
// preloaded), and the programs are asked to end while one is under way.

#include "TirakCore/testing/BusTesting.h"
#include "TirakCore/testing/ProgramTesting.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace tirak {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The bound the programs keep, and the margin a loaded sanitizer build adds.
constexpr auto quitBound = 2s;
constexpr auto loadMargin = 1s;

struct Program {
    const char* name;
    QStringList arguments;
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
        environment.insert(QStringLiteral("TIRAK_TEST_STUCK_LOOKUP_MS"), QStringLiteral("30000"));
        environment.insert(QStringLiteral("TIRAK_TEST_STUCK_LOOKUP_LOG"), QString::fromStdString(lookups().string()));
        for (const char* proxy : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            environment.remove(QString::fromLatin1(proxy));
        // A sanitizer build's runtime need not come first when the library is preloaded.
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
    }

    fs::path lookups() const { return home / "lookups.log"; }

    // Started, with a lookup of one of its requests hanging.
    ::testing::AssertionResult startHanging(QProcess& process)
    {
        process.setProcessEnvironment(environment);
        process.start(program, GetParam().arguments);
        if (!process.waitForStarted(30'000)) return ::testing::AssertionFailure() << "did not start";
        QElapsedTimer waited;
        waited.start();
        std::error_code error;
        while (!fs::exists(lookups(), error) || fs::file_size(lookups(), error) == 0) {
            if (process.state() == QProcess::NotRunning)
                return ::testing::AssertionFailure() << "ended: " << process.readAllStandardError().toStdString();
            if (waited.elapsed() > 60'000) return ::testing::AssertionFailure() << "made no request";
            QThread::msleep(20);
        }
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

TEST_P(BoundedQuit, SigtermWhileALookupHangsEndsWithStatusZeroWithinTwoSeconds)
{
    QProcess process;
    ASSERT_TRUE(startHanging(process));
    const testing::ProgramRun run = testing::terminateProgram(process, 30s);
    ASSERT_TRUE(run.ended) << "still running 30 s after SIGTERM";
    EXPECT_FALSE(run.crashed) << run.err.toStdString();
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_LT(run.lingered, quitBound + loadMargin) << "took " << run.lingered.count() << " ms";
}

TEST_P(BoundedQuit, ASecondSigtermEndsTheProgramAtOnce)
{
    QProcess process;
    ASSERT_TRUE(startHanging(process));
    const auto pid = static_cast<pid_t>(process.processId());
    ::kill(pid, SIGTERM);
    QThread::msleep(5);
    const testing::ProgramRun run = testing::terminateProgram(process, 30s);
    ASSERT_TRUE(run.ended) << "still running 30 s after two SIGTERMs";
    EXPECT_LT(run.lingered, quitBound + loadMargin) << "took " << run.lingered.count() << " ms";
    // Ended by the first signal (status 0) or cut off by the second.
    if (!run.crashed) EXPECT_EQ(run.status, 0) << run.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Programs, BoundedQuit,
                         ::testing::Values(Program{"lomarin", {}}, Program{"tirak-widget-host", {}}),
                         [](const auto& info) { return std::string(info.param.name[0] == 'l' ? "Lomarin" : "WidgetHost"); });

} // namespace
} // namespace tirak
