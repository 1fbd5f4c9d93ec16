#include "TirakCore/platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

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

} // namespace
} // namespace tirak
