/*
 * Puts one real process in the role of the running program and starts child processes against it,
 * so that the passing of links and activations crosses an actual session bus. The child roles
 * claim the same service name, expect to be refused, and report what happened through their exit
 * codes. Signal spies on the first instance show what arrived, and setReady marks the point from
 * which requests are delivered instead of kept. The remaining cases call the bus, receive or
 * linkArgument directly, without a second process.
 */
#include "TirakApp/status/SingleInstance.h"
#include "TirakCore/testing/ChildProcess.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

namespace tirak {
namespace {

void application()
{
    viewtesting::application();
}

// Tests run in parallel on one bus: each uses a name of its own.
QString uniqueService(const char* test)
{
    // A bus name element may not begin with a digit, so the process ID gets a "p" in front: test
    // "bare" in process 4711 gives app.tirak.LomarinTest.bare.p4711.
    return QStringLiteral("app.tirak.LomarinTest.%1.p%2").arg(QLatin1String(test)).arg(::getpid());
}

// The first argument is the service name and the rest become the command line after the program
// name. Exit code 3 means the name was free, 2 means no link was accepted, and otherwise the code
// is what handOver returned.
TIRAK_CHILD_ROLE("second-start")
{
    // Qt keeps referring to argc and argv for as long as the application object lives, so they are
    // locals declared ahead of it.
    int argc = 1;
    char name[] = "second";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const QString service = QString::fromStdString(args.at(0));
    QStringList arguments{QStringLiteral("lomarin")};
    for (std::size_t i = 1; i < args.size(); ++i)
        arguments.append(QString::fromStdString(args[i]));
    SingleInstance instance(service);
    if (instance.claim())
        return 3; // should have been second
    const auto link = SingleInstance::linkArgument(arguments);
    return link ? SingleInstance::handOver(*link, service) : 2;
}

TIRAK_CHILD_ROLE("bare-start")
{
    int argc = 1;
    char name[] = "bare";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    SingleInstance instance(QString::fromStdString(args.at(0)));
    if (instance.claim())
        return 3;
    return SingleInstance::activate(QString::fromStdString(args.at(0)));
}

TEST(SingleInstance, StartWithoutALinkBringsTheFirstForwardOnceReady)
{
    application();
    const QString service = uniqueService("bare");
    SingleInstance first(service);
    ASSERT_TRUE(first.claim());
    QSignalSpy activated(&first, &SingleInstance::activationRequested);
    // Asked before start-up has finished: kept for later.
    first.Activate();
    EXPECT_EQ(activated.count(), 0);
    // The count is read without running the event loop, so setReady has to emit the kept request
    // before it returns.
    first.setReady();
    EXPECT_EQ(activated.count(), 1);

    auto second = testing::ChildProcess::start("bare-start", {service.toStdString()});
    // The child's call is delivered through this thread's event loop, so the loop must run before
    // wait() blocks on the child's exit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return activated.count() == 2; }, 20'000));
    EXPECT_EQ(second.wait(), 0);
}

TEST(SingleInstance, SecondStartHandsItsLinkToTheFirstAndExits)
{
    application();
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    const QString service = uniqueService("handover");
    SingleInstance first(service);
    ASSERT_TRUE(first.claim());
    first.setReady();
    QSignalSpy received(&first, &SingleInstance::linkReceived);

    auto second = testing::ChildProcess::start("second-start", {service.toStdString(), "lomarin://calendar"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.count() == 1; }, 20'000));
    EXPECT_EQ(second.wait(), 0);
    // Repeated as an assertion because at(0) on an empty spy would read out of bounds.
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toString(), "lomarin://calendar");

    // Garbage never reaches the first process, and the second reports it.
    auto garbage = testing::ChildProcess::start("second-start", {service.toStdString(), "javascript:alert(1)"});
    QTest::qWait(50);
    // Code 2 is the child's own answer when linkArgument yields nothing, so handOver was not
    // reached.
    EXPECT_EQ(garbage.wait(), 2);
    EXPECT_EQ(received.count(), 1);
}

TEST(SingleInstance, RunningInstanceRefusesWhatIsNotOurLink)
{
    application();
    const QString service = uniqueService("refuse");
    SingleInstance first(service);
    ASSERT_TRUE(first.claim());
    first.setReady();
    QSignalSpy received(&first, &SingleInstance::linkReceived);

    // Called straight over the bus, as any program could.
    const QString cases[] = {QStringLiteral("https://example.com"), QStringLiteral(""),
                             QStringLiteral("lomarin://") + QString(5000, u'a'), QStringLiteral("not a url at all")};
    for (const QString& text : cases) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, QString::fromLatin1(SingleInstance::objectPath),
                                                           QString::fromLatin1(SingleInstance::interfaceName),
                                                           QStringLiteral("Open"));
        call << text;
        // The called object lives in the calling thread, so the event loop keeps running while the
        // reply is awaited.
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::BlockWithGui, 10'000);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << text.left(40).toStdString();
    }
    EXPECT_EQ(received.count(), 0);
}

TEST(SingleInstance, LinksBeforeStartUpEndsWaitAndAreAppliedOnce)
{
    application();
    SingleInstance first(uniqueService("cold"));
    QSignalSpy received(&first, &SingleInstance::linkReceived);
    first.receive(QStringLiteral("tirak://prices"));
    EXPECT_EQ(received.count(), 0);
    first.setReady();
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toString(), "tirak://prices");
    // The kept link was used up by the first call; a second one must not replay it.
    first.setReady();
    EXPECT_EQ(received.count(), 1);
}

// Exactly one acceptable link is needed: two give no result rather than the first, options are
// passed over, and the scheme may be in capitals.
TEST(SingleInstance, OnlyOneLinkArgumentIsTaken)
{
    using Args = QStringList;
    EXPECT_EQ(SingleInstance::linkArgument(Args{"lomarin", "lomarin://tasks"}), QStringLiteral("lomarin://tasks"));
    EXPECT_EQ(SingleInstance::linkArgument(Args{"lomarin", "--legacy", "TIRAK://x"}), QStringLiteral("TIRAK://x"));
    EXPECT_FALSE(SingleInstance::linkArgument(Args{"lomarin"}));
    EXPECT_FALSE(SingleInstance::linkArgument(Args{"lomarin", "lomarin://a", "lomarin://b"}));
    EXPECT_FALSE(SingleInstance::linkArgument(Args{"lomarin", "file:///etc/passwd"}));
    EXPECT_FALSE(SingleInstance::linkArgument(Args{"lomarin", "lomarin://" + QString(5000, u'x')}));
}

} // namespace
} // namespace tirak
