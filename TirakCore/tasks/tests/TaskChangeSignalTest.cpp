/*
 * Pins when a board write announces itself on the session bus and how. The fixture pairs a private
 * bus with a store on a temporary file; a counter listens while writes run in this process or in a
 * child. A second kind of check puts a raw libdbus connection into monitor mode and inspects the
 * traffic that posting causes. The last test runs outside the fixture, with unusable bus
 * addresses, and shows that a write succeeds without a bus. Listeners and monitors have to be in
 * place before the write they observe.
 */
#include "TirakCore/tasks/TaskChangeSignal.h"
#include "TirakCore/tasks/TaskStore.h"

#include "TirakCore/testing/BusTesting.h"
#include "TirakCore/testing/ChildProcess.h"
#include "TirakCore/testing/TempDir.h"

#include <gtest/gtest.h>

#include <dbus/dbus.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <cstdlib>
#include <thread>

namespace tirak {
namespace {

class TaskChangeSignalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip raised in SetUp keeps the test body from running, so a machine that cannot start
        // a bus reports skips and not failures.
        if (!bus.started()) GTEST_SKIP() << "no private session bus: " << bus.error();
    }

    // Members are built in this order and destroyed in reverse, so the bus is up before the store
    // exists and outlives it.
    testing::PrivateSessionBus bus;
    testing::TempDir dir;
    TaskStore store{dir / "tasks.sqlite"};
};

TEST_F(TaskChangeSignalTest, EveryCommitSignalsOnceAndNothingElseDoes)
{
    testing::SignalCounter counter;
    ASSERT_TRUE(counter.isListening());
    int expected = 0;
    // Keeps a running total across the steps, so a missing signal and a surplus one both show up
    // at the step that caused them. After "add" the total is 1, and "move before itself" must
    // leave it at 1.
    const auto step = [&](const char* what, bool signals, const std::function<void()>& operation) {
        SCOPED_TRACE(what);
        try {
            // Some steps throw on purpose, such as the blank title; the error is swallowed because
            // only the signal count matters here.
            operation();
        } catch (const TaskStoreError&) {
        }
        expected += signals ? 1 : 0;
        // Signals arrive asynchronously, so they are drained before the comparison; otherwise a
        // late one would be blamed on the next step.
        testing::deliverPendingSignals();
        EXPECT_EQ(counter.count(), expected);
    };

    BoardTask a;
    step("add", true, [&] { a = store.add("A", TaskColumn::todo, {}); });
    step("move before itself", false, [&] { store.move(a.id, TaskColumn::done, a.id); });
    step("move", true, [&] { store.move(a.id, TaskColumn::done); });
    step("stale advance", true, [&] { store.advance(a.id, TaskColumn::todo); });
    step("remove of an unknown task", true, [&] { store.remove(Uuid::random()); });
    step("blank title", false, [&] { store.add(" ", TaskColumn::todo, {}); });
    step("remove", true, [&] { store.remove(a.id); });
    // The local copy `a` outlives the removed row, which lets this step fail and the next one put
    // the task back.
    step("update of a removed task", false, [&] { store.update(a); });
    step("restore", true, [&] { store.restore(a); });
    step("import", true, [&] { store.importPrivateBoard(dir / "older.sqlite"); });
    step("import that already ran", true, [&] { store.importPrivateBoard(dir / "older.sqlite"); });
    step("read", false, [&] { store.tasks(); });
}

// A process like a command-line tool: no QCoreApplication, no event loop.
TIRAK_CHILD_ROLE("plain-thread-writer")
{
    // The value 2 cannot be confused with the failure count returned below, which is 0 or 1.
    if (QCoreApplication::instance()) return 2;
    int failures = 0;
    // The store is opened, used and destroyed on this thread. The join comes before `failures` is
    // read, so the two threads never touch it at once.
    std::thread([&] {
        try {
            TaskStore(args.at(0)).add("from a plain thread", TaskColumn::todo, {});
        } catch (const TaskStoreError&) {
            ++failures;
        }
    }).join();
    return failures;
}

TEST_F(TaskChangeSignalTest, SendingNeedsNoEventLoopOrApplication)
{
    testing::SignalCounter counter;
    auto child = testing::ChildProcess::start("plain-thread-writer", {store.url().string()});
    EXPECT_EQ(child.wait(), 0);
    // The child has exited by now, so the signal must have reached the bus before the process
    // ended.
    EXPECT_TRUE(testing::processEventsUntil([&] { return counter.count() == 1; }));
    EXPECT_EQ(store.tasks().size(), 1u);
}

// A connection of our own to the private bus; made a monitor, it is shown a
// copy of every message the bus routes, as dbus-monitor is.
class BusPeer {
public:
    // Holds copies of the header fields, because the message they come from is released right
    // after reading. A field the message lacks becomes an empty string.
    struct Seen {
        int type = 0;
        std::string sender;
        std::string interface;
        std::string member;
    };

    explicit BusPeer(const std::string& address)
    {
        DBusError error;
        dbus_error_init(&error);
        // A private connection is one this object may close itself; libdbus forbids closing a
        // shared one. Registering performs the Hello call that gives the connection its unique
        // name.
        connection_ = dbus_connection_open_private(address.c_str(), &error);
        if (connection_ && !dbus_bus_register(connection_, &error)) close();
        dbus_error_free(&error);
    }
    ~BusPeer() { close(); }
    BusPeer(const BusPeer&) = delete;
    BusPeer& operator=(const BusPeer&) = delete;

    bool connected() const { return connection_; }

    // Once this succeeds the connection may only receive, since the bus disconnects a monitor that
    // sends. That is why the marker below comes from a second peer.
    bool becomeMonitor()
    {
        DBusMessage* call = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                         "org.freedesktop.DBus.Monitoring", "BecomeMonitor");
        DBusMessageIter args;
        DBusMessageIter rules;
        dbus_message_iter_init_append(call, &args);
        // An empty list of match rules asks for all messages.
        dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &rules);
        dbus_message_iter_close_container(&args, &rules);
        const dbus_uint32_t flags = 0;
        dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &flags);
        DBusError error;
        dbus_error_init(&error);
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection_, call, 10000, &error);
        dbus_message_unref(call);
        dbus_error_free(&error);
        if (!reply) return false;
        dbus_message_unref(reply);
        return true;
    }

    void signal(const char* interface, const char* member)
    {
        DBusMessage* message = dbus_message_new_signal("/app/tirak/test", interface, member);
        dbus_connection_send(connection_, message, nullptr);
        dbus_message_unref(message);
        // Without the flush the message could stay in the local queue and the monitor would wait
        // for it in vain.
        dbus_connection_flush(connection_);
    }

    // What the monitor is shown, up to and including the first message `last` accepts.
    std::vector<Seen> until(const std::function<bool(const Seen&)>& last)
    {
        std::vector<Seen> seen;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            // Waits at most 100 ms for traffic, so the deadline is rechecked even on a silent bus;
            // the inner loop then empties what has arrived.
            dbus_connection_read_write(connection_, 100);
            while (DBusMessage* message = dbus_connection_pop_message(connection_)) {
                const auto text = [](const char* value) { return std::string(value ? value : ""); };
                seen.push_back({dbus_message_get_type(message), text(dbus_message_get_sender(message)),
                                text(dbus_message_get_interface(message)), text(dbus_message_get_member(message))});
                dbus_message_unref(message);
                if (last(seen.back())) return seen;
            }
        }
        ADD_FAILURE() << "the monitor never saw the last message";
        return seen;
    }

private:
    void close()
    {
        if (!connection_) return;
        // A private connection must be closed before its last reference is dropped. Clearing the
        // pointer makes a second call harmless, as when the destructor runs after a failed
        // registration.
        dbus_connection_close(connection_);
        dbus_connection_unref(connection_);
        connection_ = nullptr;
    }

    DBusConnection* connection_ = nullptr;
};

// A write must not wait on the bus: the signal goes out with no call after it.
TEST_F(TaskChangeSignalTest, PostingMakesNoRoundTripToTheBus)
{
    BusPeer monitor(bus.address());
    ASSERT_TRUE(monitor.connected());
    ASSERT_TRUE(monitor.becomeMonitor());
    BusPeer other(bus.address());
    ASSERT_TRUE(other.connected());

    TaskChangeSignal::post(); // may connect first
    TaskChangeSignal::post();
    // Sent once post() has returned: a round trip post() waited for was routed before it.
    other.signal("app.tirak.test", "marker");

    const auto seen = monitor.until([](const BusPeer::Seen& message) { return message.member == "marker"; });
    std::string sender;
    int signals = 0;
    for (const auto& message : seen) {
        if (message.interface == TaskChangeSignal::interface && message.member == TaskChangeSignal::member) {
            sender = message.sender;
            ++signals;
        }
    }
    EXPECT_EQ(signals, 2);
    // An empty sender would make the loop below compare against the wrong messages, so the test
    // stops here.
    ASSERT_FALSE(sender.empty());
    for (const auto& message : seen) {
        if (message.sender == sender && message.type == DBUS_MESSAGE_TYPE_METHOD_CALL) {
            // Hello is the registration call of a new connection; a method call beyond it would
            // mean that posting asked the bus for something else.
            EXPECT_EQ(message.member, "Hello") << "posting called " << message.interface << "." << message.member;
        }
    }
}

TEST(TaskChangeSignalWithoutBus, TheWriteStandsAndNothingIsSent)
{
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // The text is copied because setenv may invalidate the pointer that getenv returned.
    const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
    testing::TempDir dir;
    TaskStore store(dir / "tasks.sqlite");
    for (const char* address : {"", "unix:path=/nonexistent/tirak-bus", "not an address"}) {
        SCOPED_TRACE(address);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
        EXPECT_FALSE(TaskChangeListener([] {}).isListening());
        EXPECT_NO_THROW(store.add(std::string("title ") + address, TaskColumn::todo, {}));
    }
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_NO_THROW(store.add("unset", TaskColumn::todo, {}));
    // Three writes in the loop plus the one with the variable unset make 4.
    EXPECT_EQ(store.tasks().size(), 4u);
    if (previous)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", previous->c_str(), 1);
}

} // namespace
} // namespace tirak
