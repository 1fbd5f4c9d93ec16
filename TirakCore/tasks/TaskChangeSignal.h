#pragma once

// The board's change announcement: a D-Bus signal on the session bus that every
// process showing tasks follows. It carries nothing; receivers reload the board.

#include <functional>
#include <memory>

namespace tirak {

namespace TaskChangeSignal {

inline constexpr const char* path = "/app/tirak/tasks";
inline constexpr const char* interface = "app.tirak.tasks";
inline constexpr const char* member = "changed";

// Sends the signal and returns once it is written to the bus's socket, without
// waiting for any answer (only the first send of a process connects, which
// takes one round trip). A process may exit right after: the signal is still
// delivered. Works from any thread, without an event loop or a
// QCoreApplication. Without a reachable session bus (DBUS_SESSION_BUS_ADDRESS
// unset, empty or dead) it does nothing.
void post();

// Returns once the bus has routed every signal this process posted, and the
// ones meant for this process's own listeners have reached it (they are
// delivered when the listener's thread runs its event loop). For tests.
void waitUntilRouted();

} // namespace TaskChangeSignal

// Calls `onChange` for every board change signal on the session bus, the
// process's own included. Qt delivers D-Bus signals through the event loop of
// the thread that made the listener: a QCoreApplication (or QApplication) must
// exist and that thread must run its event loop. `onChange` runs on that thread,
// and the listener must be destroyed there too.
class TaskChangeListener {
public:
    explicit TaskChangeListener(std::function<void()> onChange);
    ~TaskChangeListener();
    TaskChangeListener(const TaskChangeListener&) = delete;
    TaskChangeListener& operator=(const TaskChangeListener&) = delete;

    // False when no session bus could be reached; the listener then never calls back.
    bool isListening() const;

private:
    class Receiver;
    std::unique_ptr<Receiver> receiver_;
    bool listening_ = false;
};

} // namespace tirak
