/*
 * Collects the times libical gives for recurrence rules, either in this process (walkedTimes) or
 * in children that a processor time limit can end (walkedApart). walkedApart writes all requests
 * to one file and starts up to three children, each walking its own stripe of them and appending
 * answers to its own file. After each round the parent reads those files, skips the request on
 * which a child ran out of time, and starts a new child behind it, until no stripe has requests
 * left.
 */
#include "TirakCore/testing/RecurrenceWalk.h"

#include "TirakCore/testing/ChildProcess.h"
#include "TirakCore/testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <ostream>
#include <sstream>
#include <sys/time.h>
#include <unistd.h>
#include <utility>

namespace tirak::testing {

using recurrence::WallSeconds;

std::ostream& operator<<(std::ostream& out, const RuleText& rule) { return out << rule.start << " " << rule.rule; }

WalkedTimes walkedTimes(const RuleText& text, WallSeconds through, int late, std::int64_t steps)
{
    WalkedTimes times;
    const ParsedRule rule(text.rule);
    int past = 0;
    walkRule(*rule, icaltime_from_string(text.start.c_str()), steps, [&](const icaltimetype& next) {
        const WallSeconds at = recurrence::wallSecondsOf(next);
        // A time equal to `through` still counts. With `late` at 2, the third time past it stops
        // the walk; times back in range do not reset that count.
        if (at <= through) ++times[at];
        else if (++past > late) return false;
        return true;
    });
    return times;
}

namespace {

// The exit of a child whose walk ran out of processor time.
constexpr int outOfTime = 124;

// One walk a line: "start rule through".
std::vector<WalkRequest> readRequests(const std::string& path)
{
    // Fields are split at white space, so neither a start nor a rule may contain any.
    std::vector<WalkRequest> walks;
    std::ifstream in(path);
    WalkRequest walk;
    while (in >> walk.rule.start >> walk.rule.rule >> walk.through) walks.push_back(walk);
    return walks;
}

void writeAll(int file, const std::string& text)
{
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(file, text.data() + done, text.size() - done);
        // The exit code 3 reaches the parent, which reports it as a failure.
        if (n <= 0) ::_exit(3);
        done += static_cast<std::size_t>(n);
    }
}

void armTimer(long milliseconds)
{
    // The interval stays zero, so the timer fires once; 0 milliseconds disarms it. For example,
    // 2500 becomes 2 s and 500000 µs.
    itimerval timer{};
    timer.it_value.tv_sec = milliseconds / 1000;
    timer.it_value.tv_usec = milliseconds % 1000 * 1000;
    ::setitimer(ITIMER_PROF, &timer, nullptr);
}

// Walks every `stride`th request from the `first` on, each answered as a line "index time:times …" as
// soon as it ends; a walk that outlasts its processor time ends the child.
TIRAK_CHILD_ROLE("libical-walks")
{
    // The arguments are the request file, the answer file, the first index, the stride and the
    // limit in milliseconds, in the order walkedApart lists them.
    if (args.size() != 5) return 2;
    const std::vector<WalkRequest> walks = readRequests(args[0]);
    // Appending keeps the answers of earlier children of the same stripe.
    const int answers = ::open(args[1].c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
    if (answers < 0) return 2;
    struct sigaction ending {};
    // _exit may be called from a signal handler, and answers already finished are not lost, since
    // writeAll leaves nothing in a buffer of this process.
    ending.sa_handler = [](int) { ::_exit(outOfTime); };
    ::sigaction(SIGPROF, &ending, nullptr);
    // A blocked signal mask is inherited by child programs; with SIGPROF blocked, the limit would
    // never end a walk.
    sigset_t profiling;
    sigemptyset(&profiling);
    sigaddset(&profiling, SIGPROF);
    ::sigprocmask(SIG_UNBLOCK, &profiling, nullptr);
    const std::size_t stride = std::stoul(args[3]);
    const long limit = std::stol(args[4]);
    for (std::size_t i = std::stoul(args[2]); i < walks.size(); i += stride) {
        armTimer(limit);
        const WalkedTimes times = walkedTimes(walks[i].rule, walks[i].through);
        // Disarmed before the answer is written, so the limit covers the walk alone and cannot cut
        // a line short.
        armTimer(0);
        std::string line = std::to_string(i);
        for (const auto& [at, count] : times) line += " " + std::to_string(at) + ":" + std::to_string(count);
        writeAll(answers, line + "\n");
    }
    ::close(answers);
    return 0;
}

void readAnswers(const std::string& path, std::vector<std::optional<WalkedTimes>>& found)
{
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::size_t index = 0;
        fields >> index;
        WalkedTimes times;
        char colon = 0;
        WallSeconds at = 0;
        int count = 0;
        while (fields >> at >> colon >> count) times[at] = count;
        // A line with an index and no times stores an empty map, which means the walk ended
        // without finding any; that differs from no answer at all.
        if (index < found.size()) found[index] = std::move(times);
    }
}

} // namespace

std::vector<std::optional<WalkedTimes>> walkedApart(const std::vector<WalkRequest>& walks,
                                                    std::chrono::milliseconds limit)
{
    std::vector<std::optional<WalkedTimes>> found(walks.size());
    const TempDir folder;
    const std::string requests = folder / "requests";
    {
        // The stream closes at the end of this block, so the requests are written out before a
        // child reads them.
        std::ofstream out(requests);
        for (const WalkRequest& walk : walks)
            out << walk.rule.start << " " << walk.rule.rule << " " << walk.through << "\n";
    }
    // libical allocates at every step: without the sanitizer's record of each allocation's stack its
    // walks take a quarter less.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string lighter = std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "")
                                + ":malloc_context_size=0:quarantine_size_mb=0";
    // A few children at once, each walking every third request: the slow walks are spread.
    const std::size_t stride = 3;
    // For each stripe, the index of its next request without a result; fewer than three walks make
    // fewer stripes.
    std::vector<std::size_t> next;
    for (std::size_t first = 0; first < std::min(stride, walks.size()); ++first) next.push_back(first);
    const auto answersOf = [&](std::size_t stripe) { return folder / ("answers" + std::to_string(stripe)); };
    for (;;) {
        std::vector<std::pair<std::size_t, ChildProcess>> running;
        for (std::size_t stripe = 0; stripe < next.size(); ++stripe) {
            if (next[stripe] >= walks.size()) continue;
            const std::vector<std::string> args = {requests, answersOf(stripe), std::to_string(next[stripe]),
                                                   std::to_string(stride), std::to_string(limit.count())};
            running.emplace_back(stripe, ChildProcess::start("libical-walks", args, {lighter}));
        }
        if (running.empty()) break;
        for (auto& [stripe, child] : running) {
            const int code = child.wait();
            readAnswers(answersOf(stripe), found);
            // Say stripe 1 holds 1, 4, 7 and 10, and its child answers 1 and 4 but runs out of
            // time on 7. This moves from 1 to 7, the first without an answer; the step below skips
            // it, and the next child starts at 10.
            std::size_t& at = next[stripe];
            while (at < walks.size() && found[at]) at += stride;
            if (at >= walks.size()) continue;
            if (code == outOfTime) {
                at += stride;
                continue;
            }
            // Any other exit with a request unanswered, even code 0, fails the test and gives up
            // the rest of the stripe, whose results stay empty. Starting again at the same request
            // could repeat forever.
            ADD_FAILURE() << "libical's walk of " << walks[at].rule << " in a child process ended with " << code;
            at = walks.size();
        }
    }
    return found;
}

} // namespace tirak::testing
