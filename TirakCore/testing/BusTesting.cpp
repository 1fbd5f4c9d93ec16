/*
 * Gives a test its own D-Bus session bus and a Qt event loop on which signals arrive. The bus
 * lasts as long as its PrivateSessionBus object, which changes the environment of the whole
 * process, so it has to exist before anything connects to the session bus. The waiting functions
 * make the application first if there is none, then run events on the calling thread.
 */
#include "TirakCore/testing/BusTesting.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <sys/types.h>
#include <thread>

namespace tirak::testing {

PrivateSessionBus::PrivateSessionBus()
{
    // Saved before a step can fail, because the destructor restores the variable even when no
    // daemon started.
    if (const char* current = std::getenv("DBUS_SESSION_BUS_ADDRESS")) previous_ = current;
    FILE* pipe = ::popen("dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 2>/dev/null", "r");
    if (!pipe) {
        error_ = "cannot run dbus-daemon";
        return;
    }
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = ::pclose(pipe);
    std::istringstream lines(output);
    std::string pidText;
    std::getline(lines, address_);
    std::getline(lines, pidText);
    if (status != 0 || address_.empty() || pidText.empty()) {
        error_ = "dbus-daemon --session did not start (is it installed?)";
        return;
    }
    pid_ = std::atoi(pidText.c_str());
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateSessionBus::~PrivateSessionBus()
{
    // After a failed start pid_ is still -1, and kill(-1) would signal every process this user may
    // signal.
    if (pid_ > 0) ::kill(pid_, SIGTERM);
    if (previous_)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", previous_->c_str(), 1);
    else
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

QCoreApplication& testApplication()
{
    // Qt keeps using argc and argv after the constructor, so they live as long as the application.
    static int argc = 1;
    static char name[] = "tirak-tests";
    static char* argv[] = {name, nullptr};
    // A view test may have made its QApplication first.
    static QCoreApplication* application =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *application;
}

bool processEventsUntil(const std::function<bool()>& done, std::chrono::seconds limit)
{
    testApplication();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Asked again, so a condition met during the last sleep still counts.
    return done();
}

void deliverPendingSignals()
{
    testApplication();
    TaskChangeSignal::waitUntilRouted();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace tirak::testing
