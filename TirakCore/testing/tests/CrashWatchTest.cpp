#include "TirakCore/testing/ChildProcess.h"
#include "TirakCore/testing/CrashWatch.h"
#include "TirakCore/testing/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

using namespace tirak::testing;
using ::testing::HasSubstr;

namespace {

volatile bool deeperStill = true;

int descend(int depth)
{
    volatile char frame[1024];
    frame[0] = char(depth);
    return (deeperStill ? descend(depth + 1) : 0) + frame[0];
}

std::string thisExecutable()
{
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    return n > 0 ? std::string(self, std::size_t(n)) : std::string();
}

} // namespace

// Writes what the watch prints to the file `args[0]`, then runs out of stack.
TIRAK_CHILD_ROLE("overflowTheStack")
{
    const int report = ::open(args.at(0).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (report < 0 || ::dup2(report, STDERR_FILENO) < 0) return 2;
    noteRunningTest("the overflowing child");
    return descend(0);
}

TEST(CrashWatchTest, StackOverflowPrintsTheTestAndTheOverflowedStack)
{
    TempDir folder;
    const auto report = folder / "report";
    // The sanitizer's own signal stacks are turned off, so only the watch's
    // can run the handler; its report is kept short.
    const char* options = std::getenv("ASAN_OPTIONS");
    auto child = ChildProcess::start(
        "overflowTheStack", {report.string()},
        {std::string("ASAN_OPTIONS=") + (options ? options : "") + ":use_sigaltstack=0:symbolize=0:detect_leaks=0"});
    EXPECT_NE(child.wait(), 0);

    const std::string text = readFile(report);
    EXPECT_THAT(text, HasSubstr("*** fatal signal 11 (SEGV) on thread"));
    EXPECT_THAT(text, HasSubstr(" (main) in the overflowing child; its stack:\n    #0 0x"));
    // The last of the 64 frames printed is still the recursion.
    const auto last = text.find("\n    #63 0x");
    ASSERT_NE(last, std::string::npos) << text;
    EXPECT_THAT(text.substr(last, text.find('\n', last + 1) - last), HasSubstr(" in " + thisExecutable() + "+0x"));
}
