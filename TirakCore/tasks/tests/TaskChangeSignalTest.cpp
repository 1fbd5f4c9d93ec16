#include "TirakCore/tasks/TaskChangeSignal.h"
#include "TirakCore/tasks/TaskStore.h"

#include "BusTesting.h"
#include "TirakCore/testing/ChildProcess.h"
#include "TirakCore/testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace tirak {
namespace {

class TaskChangeSignalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!bus.started()) GTEST_SKIP() << "no private session bus: " << bus.error();
    }

    testing::PrivateSessionBus bus;
    testing::TempDir dir;
    TaskStore store{dir / "tasks.sqlite"};
};

TEST_F(TaskChangeSignalTest, EveryCommitSignalsOnceAndNothingElseDoes)
{
    testing::SignalCounter counter;
    ASSERT_TRUE(counter.isListening());
    int expected = 0;
    const auto step = [&](const char* what, bool signals, const std::function<void()>& operation) {
        SCOPED_TRACE(what);
        try {
            operation();
        } catch (const TaskStoreError&) {
        }
        expected += signals ? 1 : 0;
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
    step("update of a removed task", false, [&] { store.update(a); });
    step("restore", true, [&] { store.restore(a); });
    step("import", true, [&] { store.importPrivateBoard(dir / "older.sqlite"); });
    step("import that already ran", true, [&] { store.importPrivateBoard(dir / "older.sqlite"); });
    step("read", false, [&] { store.tasks(); });
}

// A process like a command-line tool: no QCoreApplication, no event loop.
TIRAK_CHILD_ROLE("plain-thread-writer")
{
    if (QCoreApplication::instance()) return 2;
    int failures = 0;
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
    EXPECT_TRUE(testing::processEventsUntil([&] { return counter.count() == 1; }));
    EXPECT_EQ(store.tasks().size(), 1u);
}

TEST(TaskChangeSignalWithoutBus, TheWriteStandsAndNothingIsSent)
{
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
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
    EXPECT_EQ(store.tasks().size(), 4u);
    if (previous)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", previous->c_str(), 1);
}

} // namespace
} // namespace tirak
