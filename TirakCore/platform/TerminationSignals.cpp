#include "TirakCore/platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace tirak {
namespace {

int signalPipe[2] = {-1, -1};
bool loopEnded = false;

void exitOnceRunning()
{
    if (loopEnded)
        return;
    // Not quit(): that asks every window to close, and a window that
    // declines (a desktop widget does) would keep the program running.
    QCoreApplication::exit(0);
    // exec() forgets an exit asked before it runs, as a signal during
    // start-up is; so ask again until the event loop has ended.
    QTimer::singleShot(std::chrono::milliseconds(50), QCoreApplication::instance(), exitOnceRunning);
}

constexpr int handledSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The next signal ends the program at once: the user insists, or the
// shutdown already under way is taking too long.
void restoreDefaultActions()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : handledSignals)
        ::sigaction(signal, &action, nullptr);
}

void onSignal(int)
{
    // Only async-signal-safe calls here; the event loop does the rest.
    restoreDefaultActions();
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}

} // namespace

void quitOnTerminationSignals()
{
    if (signalPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
        loopEnded = true;
        restoreDefaultActions();
    });
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(), [] {
        char buffer[16];
        while (::read(signalPipe[1], buffer, sizeof buffer) > 0) {
        }
        exitOnceRunning();
    });
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : handledSignals)
        ::sigaction(signal, &action, nullptr);
}

} // namespace tirak
