// Both programs end on SIGTERM while they read a personal calendar, however
// long the read would take. Here the calendar's one event repeats every
// second of every 30th of February since 1950, a date that never comes:
// libical looks for its next occurrence inside one call, which the read
// cannot stop. The quit gives the read its bound and then leaves it.

#include "TirakCore/platform/CalendarStore.h"
#include "TirakCore/platform/Preferences.h"
#include "TirakCore/testing/BusTesting.h"
#include "TirakCore/testing/ProgramTesting.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace tirak {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How long a test waits for a program to end: a correctness limit, far above
// the few seconds a loaded sanitizer build takes to quit.
constexpr auto endLimit = 30s;

constexpr const char* neverFebruary30 = "BEGIN:VCALENDAR\r\n"
                                        "VERSION:2.0\r\n"
                                        "PRODID:-//Tirak//Tests//EN\r\n"
                                        "X-WR-CALNAME:Never\r\n"
                                        "BEGIN:VEVENT\r\n"
                                        "UID:never@tirak.test\r\n"
                                        "DTSTAMP:20260101T000000Z\r\n"
                                        "DTSTART:19500101T000000Z\r\n"
                                        "DTEND:19500101T010000Z\r\n"
                                        "RRULE:FREQ=SECONDLY;BYMONTHDAY=30;BYMONTH=2\r\n"
                                        "SUMMARY:Never\r\n"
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
        if (!QFileInfo::exists(program)) GTEST_SKIP() << "needs " << GetParam().name;
        ASSERT_TRUE(bus.started()) << bus.error();

        fs::create_directories(calendar().parent_path());
        std::ofstream(calendar(), std::ios::binary) << neverFebruary30;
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
    }

    fs::path calendar() const { return home / "data" / "evolution" / "calendar" / "never" / "calendar.ics"; }

    // Started, and reading the calendar: it has opened the file, and had a
    // moment to get from parsing it to the search for its next occurrence.
    ::testing::AssertionResult startReading(QProcess& process)
    {
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch < 0 || ::inotify_add_watch(watch, calendar().c_str(), IN_OPEN) < 0)
            return ::testing::AssertionFailure() << "cannot watch the calendar file";
        process.setProcessEnvironment(environment);
        process.start(program, {});
        bool opened = process.waitForStarted(30'000);
        QElapsedTimer waited;
        waited.start();
        while (opened && process.state() == QProcess::Running && waited.elapsed() < 60'000) {
            pollfd ready{watch, POLLIN, 0};
            if (::poll(&ready, 1, 50) > 0) break;
        }
        char events[4096];
        opened = opened && ::read(watch, events, sizeof events) > 0;
        ::close(watch);
        if (!opened && process.state() == QProcess::NotRunning)
            return ::testing::AssertionFailure() << "ended: " << process.readAllStandardError().toStdString();
        if (!opened) return ::testing::AssertionFailure() << "never opened the calendar";
        QThread::msleep(1000);
        if (process.state() == QProcess::NotRunning)
            return ::testing::AssertionFailure() << "ended: " << process.readAllStandardError().toStdString();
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
