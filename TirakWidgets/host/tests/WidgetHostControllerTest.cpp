/*
 * Tests the widget host as a whole: a WidgetHostController with the test plug-in, a manual clock
 * and an instance file in a temporary folder. Most tests add a widget, wait for its first
 * timeline, move the clock and then tell from the date of the first entry whether a reload took
 * place. The bus tests start a private D-Bus daemon, and reload calls come from a child process
 * that runs this same program in another role. The loader test at the end needs no controller and
 * checks which files are refused as plug-ins.
 */
#include "TirakCore/testing/ChildProcess.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakWidgets/host/ReloadService.h"
#include "TirakWidgets/host/SystemEvents.h"
#include "TirakWidgets/host/WidgetBundleLoader.h"
#include "TirakWidgets/host/WidgetHostController.h"
#include "TirakWidgets/host/tests/HostTesting.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>

namespace tirak::widgets {
namespace {

using namespace std::chrono_literals;

// The test plug-in's "test.steps" timeline: three entries a minute apart from
// the host's now, so the first entry's date says when the timeline was made.
class Host : public ::testing::Test {
protected:
    Host()
    {
        SchedulerOptions options;
        // With no minimum delay a requested reload starts at once, so tests need not move the
        // clock just to let it through.
        options.minimumReloadInterval = 0s;
        // The controller is made here but not started, so that a test can first prepare the
        // instance file or connect to signals.
        controller = std::make_unique<WidgetHostController>(*bundle, *services, WidgetInstanceStore(dir / "instances.json"),
                                                            options);
    }

    // Gives a default Date while there is no timeline yet, so a wait for a clock date simply goes
    // on. A timeline that exists must have at least one entry.
    Date madeAt(const QString& id)
    {
        const auto timeline = controller->scheduler().timeline(id);
        return timeline ? timeline->entries.front()->date() : Date{};
    }

    // Timelines arrive through the event loop, so callers wait for the date instead of reading it
    // once. The date is passed by value and stays fixed during the wait.
    bool waitForTimelineMadeAt(const QString& id, Date when)
    {
        return testing::waitUntil([&] { return madeAt(id) == when; });
    }

    std::shared_ptr<ManualClock> clock = testing::testPlugin().clock;
    WidgetBundleInterface* bundle = testing::testPlugin().bundle;
    HostServices* services = testing::testPlugin().services;
    tirak::testing::TempDir dir;
    // Declared after the folder, so the controller is destroyed before its instance file is
    // deleted.
    std::unique_ptr<WidgetHostController> controller;
};

TEST_F(Host, AnIntentThatSucceedsReloadsItsKindAndOneThatFailsKeepsTheTimeline)
{
    controller->start();
    const QString id = controller->addWidget(QStringLiteral("test.steps"), WidgetFamily::systemSmall, {10, 10});
    ASSERT_FALSE(id.isEmpty());
    const Date first = clock->now();
    ASSERT_TRUE(waitForTimelineMadeAt(id, first));

    struct Finished {
        bool succeeded;
        QString error;
    };
    std::vector<Finished> finished;
    QObject::connect(controller.get(), &WidgetHostController::intentFinished,
                     [&](const QString&, bool succeeded, const QString& error) { finished.push_back({succeeded, error}); });
    // Moves the clock so that a timeline made from now on has another date than the first one.
    // Without this step a reload could not be seen.
    clock->advance(100s);
    controller->runIntent(id, {QStringLiteral("test.fail"), {}});
    ASSERT_TRUE(testing::waitUntil([&] { return finished.size() == 1; }));
    EXPECT_FALSE(finished[0].succeeded);
    EXPECT_EQ(finished[0].error, QStringLiteral("the store is locked"));
    // Gives a reload a chance to show up, so that the unchanged date below means that none was
    // started.
    testing::drainEvents();
    EXPECT_EQ(madeAt(id), first);
    EXPECT_FALSE(controller->scheduler().callInFlight(id));

    controller->runIntent(id, {QStringLiteral("test.succeed"), {{QStringLiteral("entry"), 0}}});
    ASSERT_TRUE(testing::waitUntil([&] { return finished.size() == 2; }));
    EXPECT_TRUE(finished[1].succeeded);
    EXPECT_TRUE(waitForTimelineMadeAt(id, clock->now()));
}

TEST_F(Host, InstancesAreKeptAcrossStarts)
{
    controller->start();
    const QString a = controller->addWidget(QStringLiteral("test.steps"), WidgetFamily::systemMedium, {1, 2});
    const QString b = controller->addWidget(QStringLiteral("test.live"), WidgetFamily::systemLarge, {3, 4});
    // Both are refused with an empty id: "test.live" is not offered in this size, though it was
    // accepted as systemLarge above, and the second kind does not exist. Neither may turn up in
    // the stored list.
    EXPECT_TRUE(controller->addWidget(QStringLiteral("test.live"), WidgetFamily::systemSmall, {}).isEmpty());
    EXPECT_TRUE(controller->addWidget(QStringLiteral("nothing"), WidgetFamily::systemSmall, {}).isEmpty());
    controller->configureWidget(a, {{QStringLiteral("policy"), QStringLiteral("never")}});
    controller->moveWidget(b, {30, 40});
    controller->removeWidget(b);
    const auto kept = controller->instances();

    SchedulerOptions options;
    // The first controller is still alive, so the changes must already be in the file and not wait
    // for its destruction.
    WidgetHostController again(*bundle, *services, WidgetInstanceStore(dir / "instances.json"), options);
    again.start();
    EXPECT_EQ(again.instances(), kept);
    ASSERT_EQ(again.instances().size(), 1u);
    EXPECT_EQ(again.instances()[0].id, a);
    EXPECT_EQ(again.instances()[0].configuration.value(QStringLiteral("policy")).toString(), QStringLiteral("never"));
    // Restored widgets get their timelines from start() alone, without being added again.
    EXPECT_TRUE(testing::waitUntil([&] { return again.scheduler().timeline(a).has_value(); }));
}

TEST_F(Host, ADamagedInstanceFileIsReportedAndKept)
{
    // Written after the controller was made, which works because the file is read in start().
    tirak::testing::writeFile(dir / "instances.json", "{not json");
    QStringList problems;
    QObject::connect(controller.get(), &WidgetHostController::problem, [&](const QString& text) { problems << text; });
    const auto load = controller->start();
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("is damaged")));
    ASSERT_TRUE(load.setAside);
    EXPECT_EQ(tirak::testing::readFile(*load.setAside), "{not json");
    // Adding a widget saves a new instance file. The copy set aside must survive that save as
    // well.
    controller->addWidget(QStringLiteral("test.steps"), WidgetFamily::systemSmall, {});
    EXPECT_EQ(tirak::testing::readFile(*load.setAside), "{not json");
}

// A private bus of the test's own, so that parallel tests never share the host's name.
class PrivateBus {
public:
    PrivateBus()
    {
        // --print-address=1 makes the daemon write its address to standard output, where it is
        // read as the first line. --nofork keeps it a direct child, so that the destructor can
        // kill it.
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        // If the daemon does not start or stays silent for 10 s, the address remains empty, and
        // the tests stop at their check for that.
        if (daemon_.waitForStarted(10000) && daemon_.waitForReadyRead(10000))
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        // Qt keeps connections by name for the whole process. Without this, the next test's
        // "host-test" would be the old connection to a bus that is gone.
        QDBusConnection::disconnectFromBus(QStringLiteral("host-test"));
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    const QString& address() const { return address_; }
    // Repeated calls give the same connection, since Qt returns an existing one for a known name.
    QDBusConnection connection() { return QDBusConnection::connectToBus(address_, QStringLiteral("host-test")); }

private:
    QProcess daemon_;
    QString address_;
};

// Calls the host's reload method from another process, as the application does.
TIRAK_CHILD_ROLE("call-reload")
{
    // QCoreApplication keeps referring to argc and argv, so both are locals that outlive it.
    int argc = 1;
    char name[] = "child";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    auto bus = QDBusConnection::connectToBus(QString::fromStdString(args.at(0)), QStringLiteral("child"));
    // The first argument is the bus address and the second a kind, or "all", which selects the
    // method without parameters.
    const bool all = args.at(1) == "all";
    auto message = QDBusMessage::createMethodCall(QStringLiteral("app.tirak.WidgetHost"),
                                                  QStringLiteral("/app/tirak/WidgetHost"),
                                                  QStringLiteral("app.tirak.WidgetHost"),
                                                  all ? QStringLiteral("ReloadAllTimelines")
                                                      : QStringLiteral("ReloadTimelines"));
    if (!all) message << QString::fromStdString(args.at(1));
    const QDBusMessage reply = bus.call(message, QDBus::Block, 20000);
    // An error reply and a call that gets no answer within 20 s both end in exit code 3, which the
    // parent takes as failure.
    return reply.type() == QDBusMessage::ReplyMessage ? 0 : 3;
}

bool callFromAnotherProcess(const QString& address, const QString& kindOrAll)
{
    QProcess child;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TIRAK_TEST_CHILD"), QStringLiteral("call-reload"));
    child.setProcessEnvironment(environment);
    // /proc/self/exe is the running test program itself; the environment variable set above makes
    // the new process take the "call-reload" role.
    child.start(QStringLiteral("/proc/self/exe"), {address, kindOrAll});
    // Waits with the event loop running, because this very process has to answer the child's call.
    // A plain blocking wait would leave the child without a reply until its own limit.
    testing::waitUntil([&] { return child.state() == QProcess::NotRunning; }, 60s);
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

TEST_F(Host, ReloadByKindFromAnotherProcessOverTheBus)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    controller->start();
    const QString steps = controller->addWidget(QStringLiteral("test.steps"), WidgetFamily::systemSmall, {});
    const QString live = controller->addWidget(QStringLiteral("test.live"), WidgetFamily::systemLarge, {});
    ASSERT_TRUE(waitForTimelineMadeAt(steps, clock->now()));
    ASSERT_TRUE(waitForTimelineMadeAt(live, clock->now()));
    const Date first = clock->now();

    ReloadService service([&](const QString& kind) { controller->reloadTimelines(kind); },
                          [&] { controller->reloadAllTimelines(); });
    // An empty string means success; otherwise publish() returns the reason as text.
    ASSERT_EQ(service.publish(bus.connection()), QString());

    clock->advance(100s);
    ASSERT_TRUE(callFromAnotherProcess(bus.address(), QStringLiteral("test.live")));
    EXPECT_TRUE(waitForTimelineMadeAt(live, clock->now()));
    // Only "test.live" was asked for, so the other widget still has the timeline made 100 s ago.
    EXPECT_EQ(madeAt(steps), first);

    // An unknown kind is acknowledged and changes nothing.
    ASSERT_TRUE(callFromAnotherProcess(bus.address(), QStringLiteral("app.tirak.widget.none")));
    testing::drainEvents();
    EXPECT_EQ(madeAt(steps), first);

    clock->advance(100s);
    ASSERT_TRUE(callFromAnotherProcess(bus.address(), QStringLiteral("all")));
    EXPECT_TRUE(waitForTimelineMadeAt(steps, clock->now()));
    EXPECT_TRUE(waitForTimelineMadeAt(live, clock->now()));

    // A second host finds the name taken.
    ReloadService second([](const QString&) {}, [] {});
    // A connection of another name is a separate client on the same bus, as a second host process
    // would be.
    EXPECT_TRUE(second.publish(QDBusConnection::connectToBus(bus.address(), QStringLiteral("second")))
                    .contains(QStringLiteral("taken")));
    QDBusConnection::disconnectFromBus(QStringLiteral("second"));
}

TEST_F(Host, AWakeAnnouncedByLoginManagerReloadsEverything)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    // The private bus plays the system bus, with a stand-in for the login manager.
    auto manager = QDBusConnection::connectToBus(bus.address(), QStringLiteral("login-manager"));
    ASSERT_TRUE(manager.registerService(QStringLiteral("org.freedesktop.login1")));
    controller->start();
    const QString id = controller->addWidget(QStringLiteral("test.steps"), WidgetFamily::systemSmall, {});
    ASSERT_TRUE(waitForTimelineMadeAt(id, clock->now()));

    SystemEvents events;
    QObject::connect(&events, &SystemEvents::woke, controller.get(), &WidgetHostController::reloadAllTimelines);
    ASSERT_TRUE(events.watchSleep(bus.connection()));
    // The login manager sends this signal with true before the machine sleeps and with false after
    // it has woken.
    const auto announce = [&](bool sleeping) {
        auto signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                 QStringLiteral("org.freedesktop.login1.Manager"),
                                                 QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        manager.send(signal);
    };
    const Date before = clock->now();
    clock->advance(3600s);
    announce(true);
    // The condition never holds, so this always takes the full 200 ms. The signal has to travel
    // through the daemon, and since nothing should change, there is no result to wait for.
    testing::waitUntil([] { return false; }, 200ms);
    EXPECT_EQ(madeAt(id), before);
    announce(false);
    EXPECT_TRUE(waitForTimelineMadeAt(id, clock->now()));
    QDBusConnection::disconnectFromBus(QStringLiteral("login-manager"));
}

TEST(Loader, RefusesAnotherInterfaceVersionAndWhatIsNoPlugIn)
{
    testing::application();
    WidgetBundleLoader other(testing::pluginPath(QStringLiteral("TirakWidgetsOtherVersion")));
    EXPECT_EQ(other.load(), nullptr);
    // The message must name both versions, the plug-in's and the host's, so that a reader can see
    // which side is behind.
    EXPECT_TRUE(other.error().contains(
        QStringLiteral("implements widget interface version 1, but this host needs version %1").arg(widgetInterfaceVersion)))
        << other.error().toStdString();

    WidgetBundleLoader missing(testing::binFolder() + QStringLiteral("/plugins/None.so"));
    EXPECT_EQ(missing.load(), nullptr);
    EXPECT_TRUE(missing.error().contains(QStringLiteral("does not exist")));

    // This file exists, unlike the one before, but it is a program and no plug-in. Only the
    // presence of an error text is checked.
    WidgetBundleLoader program(testing::hostProgram());
    EXPECT_EQ(program.load(), nullptr);
    EXPECT_FALSE(program.error().isEmpty());

    // The version is the number after the slash, but only for the host's own interface name; a
    // foreign name gives -1 even though it ends in "/2".
    EXPECT_EQ(WidgetBundleLoader::versionOfIid(QStringLiteral("app.tirak.WidgetBundleInterface/2")), 2);
    EXPECT_EQ(WidgetBundleLoader::versionOfIid(QStringLiteral("org.other.Interface/2")), -1);
}

} // namespace
} // namespace tirak::widgets
