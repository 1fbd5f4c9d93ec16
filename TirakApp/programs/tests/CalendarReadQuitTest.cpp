// Both programs end on SIGTERM while they read a personal calendar that cannot
// be read to its end: the calendar lies on what behaves as a stalled network
// share (the stuck-open library is preloaded), so opening it holds the
// reading thread for a minute, whatever the program asks of it. The quit
// gives the read its bound and then leaves it.

#include "TirakCore/platform/CalendarStore.h"
#include "TirakCore/platform/Preferences.h"
#include "TirakCore/testing/BusTesting.h"
#include "TirakCore/testing/ProgramTesting.h"
#include "TirakCore/testing/stuckopen/StuckOpen.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tirak {
namespace {

namespace fs = std::filesystem;

// How long a test waits for a program to end: far below the hang of the
// stuck open, far above the few seconds a loaded sanitizer build takes to quit.
constexpr auto endLimit = std::chrono::duration_cast<std::chrono::seconds>(testing::stuckOpenHang / 2);

constexpr const char* calendarText = "BEGIN:VCALENDAR\r\n"
                                     "VERSION:2.0\r\n"
                                     "PRODID:-//Tirak//Tests//EN\r\n"
                                     "X-WR-CALNAME:Share\r\n"
                                     "BEGIN:VEVENT\r\n"
                                     "UID:daily@tirak.test\r\n"
                                     "DTSTAMP:20260101T000000Z\r\n"
                                     "DTSTART:20260101T090000Z\r\n"
                                     "DTEND:20260101T100000Z\r\n"
                                     "RRULE:FREQ=DAILY\r\n"
                                     "SUMMARY:Daily\r\n"
                                     "END:VEVENT\r\n"
                                     "END:VCALENDAR\r\n";

struct Program {
    const char* name;
};

class CalendarReadQuit : public ::testing::TestWithParam<Program> {
protected:
    void SetUp() override
    {
        viewtesting::application();
        program = testing::programBesideTests(QString::fromLatin1(GetParam().name));
        const QString preload = testing::programBesideTests(QStringLiteral("libtirak_stuck_open.so"));
        if (!QFileInfo::exists(program) || !QFileInfo::exists(preload))
            GTEST_SKIP() << "needs " << GetParam().name << " and the stuck-open library";
        ASSERT_TRUE(bus.started()) << bus.error();

        fs::create_directories(calendar().parent_path());
        std::ofstream(calendar(), std::ios::binary) << calendarText;
        // Personal calendars on, as the application's switch leaves them.
        fs::create_directories(home.sharedPreferences().parent_path());
        Preferences shared(home.sharedPreferences().string() + ".json");
        ASSERT_FALSE(shared.set(CalendarStore::readAccessKey, true));
        // A calendar widget on the host's desktop, so that it reads the day's events.
        fs::create_directories(home / "config" / "tirak-widget-host");
        std::ofstream(home / "config" / "tirak-widget-host" / "instances.json")
            << R"({"version": 1, "instances": [{"id": "calendar", "kind": "app.tirak.widget.calendar",
            "family": "systemMedium", "configuration": {}, "position": {"x": 40, "y": 40}}]})";

        environment = home.environment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_NO_GLIB"), QStringLiteral("1"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromStdString(bus.address()));
        environment.insert(QStringLiteral("LD_PRELOAD"), preload);
        environment.insert(QStringLiteral("TIRAK_TEST_STUCK_OPEN"), QString::fromStdString(calendar().string()));
        environment.insert(QStringLiteral("TIRAK_TEST_STUCK_OPEN_LOG"), QString::fromStdString(opens().string()));
        // A sanitizer build's runtime need not come first when the library is preloaded.
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
    }

    fs::path calendar() const { return home / "data" / "evolution" / "calendar" / "share" / "calendar.ics"; }
    fs::path opens() const { return home / "opens.log"; }

    // Started, and reading the calendar: its open of the file hangs.
    ::testing::AssertionResult startReading(QProcess& process)
    {
        process.setProcessEnvironment(environment);
        process.start(program, {});
        if (!process.waitForStarted(30'000)) return ::testing::AssertionFailure() << "did not start";
        QElapsedTimer waited;
        waited.start();
        std::error_code error;
        while (!fs::exists(opens(), error) || fs::file_size(opens(), error) == 0) {
            if (process.state() == QProcess::NotRunning)
                return ::testing::AssertionFailure() << "ended: " << process.readAllStandardError().toStdString();
            if (waited.elapsed() > 60'000) return ::testing::AssertionFailure() << "never opened the calendar";
            QThread::msleep(20);
        }
        return ::testing::AssertionSuccess();
    }

    testing::PrivateSessionBus bus;
    testing::ProgramHome home;
    QString program;
    QProcessEnvironment environment;
};

TEST_P(CalendarReadQuit, SigtermWhileACalendarReadRunsOnEndsTheProgramWithStatusZero)
{
    QProcess process;
    ASSERT_TRUE(startReading(process));
    const testing::ProgramRun run = testing::terminateProgram(process, endLimit);
    ASSERT_TRUE(run.ended) << "still running " << endLimit.count() << " s after SIGTERM: it waited for the read";
    EXPECT_FALSE(run.crashed) << run.err.toStdString();
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Programs, CalendarReadQuit,
                         ::testing::Values(Program{"lomarin"}, Program{"tirak-widget-host"}),
                         [](const auto& info) {
                             return std::string(info.param.name[0] == 'l' ? "Lomarin" : "WidgetHost");
                         });

} // namespace
} // namespace tirak
