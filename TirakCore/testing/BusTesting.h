#pragma once

// A private D-Bus session bus for the tests that follow the board's change
// signal, so they need nothing from the machine but dbus-daemon, and a counter
// of received signals.

#include "TirakCore/tasks/TaskChangeSignal.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tirak::testing {

// Starts `dbus-daemon --session` and points DBUS_SESSION_BUS_ADDRESS at it for
// this process and its children; stops that daemon (by its pid) and restores
// the variable at the end of the scope.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool started() const { return pid_ > 0; }
    const std::string& error() const { return error_; }
    const std::string& address() const { return address_; }

private:
    int pid_ = -1;
    std::string address_;
    std::string error_;
    std::optional<std::string> previous_;
};

// The process's QCoreApplication, made on first use on the calling (main) thread.
QCoreApplication& testApplication();

// Runs the event loop until `done` or `limit` has passed; the result is `done()`.
bool processEventsUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20));

// Delivers every signal this process has posted or already received.
void deliverPendingSignals();

// Counts board change signals received by this process.
class SignalCounter {
public:
    SignalCounter() : listener_((testApplication(), [this] { ++count_; })) {}
    bool isListening() const { return listener_.isListening(); }
    int count() const { return count_; }

private:
    std::atomic<int> count_{0};
    TaskChangeListener listener_;
};

} // namespace tirak::testing
