// The main of every test executable: runs a child role when asked to, the tests otherwise.

#include "TirakCore/platform/HttpUrlPolicy.h"
#include "TirakCore/platform/NetworkExecutor.h"
#include "TirakCore/platform/OrderedPool.h"
#include "TirakCore/testing/ChildProcess.h"
#include "TirakCore/testing/CrashWatch.h"
#include "TirakCore/testing/TempDir.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

// Names the running test for a crash report.
class RunningTest final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& test) override
    {
        tirak::testing::noteRunningTest((std::string(test.test_suite_name()) + '.' + test.name()).c_str());
    }
    void OnTestEnd(const ::testing::TestInfo&) override { tirak::testing::noteRunningTest(nullptr); }
};

// The background work the tests started ends before the exit tears down the
// statics it may use, Qt's among them: a job left running at exit is a fault
// of its test, reported here rather than as a crash in the exit handlers. All
// of it has one minute together.
bool endBackgroundWork()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    const auto left = [deadline] {
        return std::max(std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()),
                        std::chrono::milliseconds(0));
    };
    bool ended = true;
    if (QCoreApplication::instance()) ended = tirak::orderedPool().waitForDone(int(left().count()));
    ended = tirak::NetworkExecutor::process().shutdown(left()) && ended;
    if (QThreadPool* pool = QThreadPool::globalInstance()) ended = pool->waitForDone(int(left().count())) && ended;
    return ended;
}

} // namespace

int main(int argc, char** argv)
{
    tirak::testing::watchForCrashes();
    std::setlocale(LC_ALL, "C.UTF-8");
    // Test servers listen on loopback with plain http; shipped programs never allow it.
    tirak::allowLoopbackPlainHttp(true);
    if (const char* role = std::getenv("TIRAK_TEST_CHILD"); role && *role) {
        auto& roles = tirak::testing::childRoles();
        const auto it = roles.find(role);
        if (it == roles.end()) {
            std::cerr << "unknown child role " << role << '\n';
            return 126;
        }
        return it->second(std::vector<std::string>(argv + 1, argv + argc));
    }
    // Every test starts from empty XDG folders so nothing on the machine leaks in.
    tirak::testing::isolateUserFolders();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new RunningTest);
    const int status = RUN_ALL_TESTS();
    if (!endBackgroundWork()) {
        std::cerr << "background work of the tests was still running a minute after the last test\n";
        std::fflush(nullptr);
        std::_Exit(1);
    }
    return status;
}
