#include "TirakCore/platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace tirak {
namespace {

// A session that ends while a program is still starting sends SIGTERM before
// the event loop runs; start-up work that handles events must not swallow it.
TEST(TerminationSignals, ASignalDuringStartUpEndsTheEventLoopOnceItRuns)
{
    int argc = 1;
    char name[] = "termination-test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    quitOnTerminationSignals();

    ASSERT_EQ(::raise(SIGTERM), 0);
    // Start-up handling events before exec(): the signal is read here.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();

    const int stuck = 7;
    QTimer::singleShot(std::chrono::seconds(20), &app, [] { QCoreApplication::exit(stuck); });
    EXPECT_EQ(app.exec(), 0) << "the event loop ran on after SIGTERM";
}

// The child of the tests below: the event loop ends on `first` (a signal,
// or Quit when 0), then the shutdown hangs and `second` arrives.
[[noreturn]] void hangingShutdown(int first, int second)
{
    int argc = 1;
    char name[] = "termination-test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    quitOnTerminationSignals();
    QTimer::singleShot(0, &app, [first] {
        if (first != 0)
            ::raise(first);
        else
            QCoreApplication::quit();
    });
    if (app.exec() != 0) std::_Exit(3);
    ::raise(second);
    std::this_thread::sleep_for(std::chrono::seconds(20));
    std::_Exit(4);
}

// A shutdown that hangs must not make the program deaf: the first signal
// ends the event loop, the second ends the program at once.
TEST(TerminationSignalsDeathTest, ASecondSignalDuringTheShutdownEndsTheProgramAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hangingShutdown(SIGTERM, SIGTERM), ::testing::KilledBySignal(SIGTERM), "");
}

// After Quit (the event loop ended without a signal) the first signal already ends it.
TEST(TerminationSignalsDeathTest, ASignalAfterTheEventLoopEndedEndsTheProgramAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hangingShutdown(0, SIGINT), ::testing::KilledBySignal(SIGINT), "");
}

} // namespace
} // namespace tirak
