// Fibers: a body that pauses goes on where it stood, with its locals, at the next resume. One that runs
// past its stack ends the process at the guard below it, before it writes over a neighbour; one destroyed
// while paused is unwound and its stack handed back. The walks that misbehave do so in a child process.
//
// These tests also run in tirakcore_fiber_shadow_stack_tests, with the fibers compiled for shadow
// stacks (-fcf-protection) in a program marked safe for them, where fibers switch with swapcontext.

#include "TirakCore/platform/Fiber.h"

#include <gtest/gtest.h>

#include <alloca.h>
#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tirak {
namespace {

TEST(Fiber, PausedBodiesGoOnWhereTheyStoodInTurn)
{
    FiberStacks stacks(4);
    std::vector<std::string> seen;
    const auto counting = [&](const std::string& name) {
        return [&, name] {
            std::map<int, std::string> held; // lives across pauses
            for (int i = 0; i < 3; ++i) {
                held[i] = name + std::to_string(i);
                seen.push_back(held[i]);
                EXPECT_TRUE(Fiber::inside());
                Fiber::pause();
            }
            EXPECT_EQ(held.size(), 3u);
        };
    };
    Fiber a(stacks, counting("a")), b(stacks, counting("b"));
    ASSERT_TRUE(a.usable() && b.usable());
    for (int turn = 0; turn < 3; ++turn) {
        EXPECT_FALSE(a.resume());
        EXPECT_FALSE(b.resume());
    }
    EXPECT_TRUE(a.resume());
    EXPECT_TRUE(b.resume());
    EXPECT_TRUE(a.ended());
    EXPECT_TRUE(a.resume()); // an ended fiber stays ended
    EXPECT_FALSE(Fiber::inside());
    EXPECT_EQ(seen, (std::vector<std::string>{"a0", "b0", "a1", "b1", "a2", "b2"}));
}

TEST(Fiber, AnExceptionLeavesAtTheResumeAndTheStackIsReused)
{
    FiberStacks stacks(4);
    void* firstStack = nullptr;
    {
        Fiber failing(stacks, [&] {
            int local = 0;
            firstStack = &local;
            Fiber::pause();
            throw std::runtime_error("walk failed");
        });
        EXPECT_FALSE(failing.resume());
        EXPECT_THROW(failing.resume(), std::runtime_error);
        EXPECT_TRUE(failing.ended());
    }
    // The next fiber runs on the stack the first handed back.
    void* secondStack = nullptr;
    Fiber next(stacks, [&] {
        int local = 0;
        secondStack = &local;
    });
    EXPECT_TRUE(next.resume());
    EXPECT_LT(std::abs(static_cast<char*>(firstStack) - static_cast<char*>(secondStack)), 4096);
}

// Deep enough for what runs on it: a recursion of some thousands of frames.
int depth(int count)
{
    volatile char frame[64] = {};
    return count == 0 ? frame[0] : depth(count - 1) + frame[1] + 1;
}

TEST(Fiber, TheStackHoldsDeepCalls)
{
    FiberStacks stacks(4);
    int reached = 0;
    Fiber deep(stacks, [&] { reached = depth(1000); });
    EXPECT_TRUE(deep.resume());
    EXPECT_EQ(reached, 1000);
}

// --- Walks that run past their stack ----------------------------------------------

// What the child's fault handler compares: set before the walk runs past its stack.
struct Overrun {
    const char* guardLow = nullptr; // the overrunning walk's guard
    const char* guardHigh = nullptr;
    const unsigned char* neighbour = nullptr; // what its paused neighbour holds
    std::size_t neighbourSize = 0;
} overrun;

constexpr unsigned char neighbourMark = 0x5a;

void writeOut(std::string_view text) { [[maybe_unused]] const auto written = ::write(STDERR_FILENO, text.data(), text.size()); }

void reportTheNeighbour()
{
    bool untouched = overrun.neighbour != nullptr;
    for (std::size_t byte = 0; untouched && byte < overrun.neighbourSize; ++byte)
        untouched = overrun.neighbour[byte] == neighbourMark;
    writeOut(untouched ? "neighbour untouched\n" : "neighbour overwritten\n");
}

// Says where the fault was and whether the neighbour kept what it held; the access is then made again
// under the default action (SA_RESETHAND), which ends the process by the signal in either build.
void onFault(int, siginfo_t* info, void*)
{
    const auto* at = static_cast<const char*>(info->si_addr);
    writeOut(at >= overrun.guardLow && at < overrun.guardHigh ? "fault in its guard\n" : "fault outside its guard\n");
    reportTheNeighbour();
}

void handleFaultsOnAStackOfTheirOwn()
{
    static char handlerStack[64 << 10];
    stack_t stack{};
    stack.ss_sp = handlerStack;
    stack.ss_size = sizeof handlerStack;
    ::sigaltstack(&stack, nullptr);
    struct sigaction action{};
    action.sa_sigaction = onFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGSEGV, &action, nullptr);
}

// Frames of half a kilobyte, each written whole, down to `until`, where `deepest` runs.
[[gnu::noinline]] int descend(const char* until, int (*deepest)())
{
    volatile char frame[512] = {};
    const char* here = const_cast<const char*>(&frame[0]);
    frame[1] = static_cast<char>(here > until ? descend(until, deepest) : deepest());
    return frame[0] + frame[1];
}

int nothingMore() { return 0; }

// Larger than the guard by 16 KiB: unprobed, its one write lands among what the neighbour holds.
[[gnu::noinline]] int largeFrame()
{
    volatile char frame[FiberStacks::guardSize() + (16 << 10)];
    frame[0] = 1;
    return frame[0];
}

[[gnu::noinline]] int largeAlloca()
{
    static volatile std::size_t size = FiberStacks::guardSize() + (16 << 10);
    auto* block = static_cast<volatile char*>(alloca(size));
    block[0] = 1;
    return block[0];
}

struct Overrunning {
    const char* name;
    // Where the walk's frames go down to, from its stack's bottom, and what runs there.
    std::ptrdiff_t descent;
    int (*deepest)();
};

// A walk pauses holding a pattern near the top of its stack; the walk on the stack above it runs past its
// own. The neighbour's stack lies right under the other's guard.
[[noreturn]] void overrunBesideAPausedWalk(const Overrunning& how)
{
    handleFaultsOnAStackOfTheirOwn();
    FiberStacks stacks(2);
    Fiber neighbour(stacks, [] {
        unsigned char held[64 << 10];
        std::memset(held, neighbourMark, sizeof held);
        overrun.neighbour = held;
        overrun.neighbourSize = sizeof held;
        Fiber::pause();
    });
    Fiber overrunning(stacks, [&how] {
        // The stack ends on a page's end, within a page of here.
        char top = 0;
        const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        const char* end = reinterpret_cast<const char*>((reinterpret_cast<std::uintptr_t>(&top) + page - 1) & ~(page - 1));
        const char* bottom = end - FiberStacks::stackSize();
        overrun.guardLow = bottom - FiberStacks::guardSize();
        overrun.guardHigh = bottom;
        if (overrun.neighbour + overrun.neighbourSize > reinterpret_cast<const unsigned char*>(overrun.guardLow)) {
            writeOut("the neighbour's stack is not the one below\n");
            std::_Exit(1);
        }
        descend(bottom + how.descent, how.deepest);
    });
    neighbour.resume();
    overrunning.resume();
    writeOut("the walk came back from its overrun\n");
    reportTheNeighbour();
    std::_Exit(0);
}

// Each way of running past a stack ends at the fault in its guard, whatever the frame: a deep recursion
// that would reach 16 KiB into the neighbour, and frames larger than the guard, which would step over it
// but for the probes of each page (-fstack-clash-protection). The child dies by SIGSEGV in both builds:
// its handler stands in for the sanitizer's, which would report and exit.
TEST(FiberDeathTest, AWalkPastItsStackEndsAtItsGuardAndLeavesItsNeighbourUntouched)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Overrunning cases[] = {
        {"deep recursion", -static_cast<std::ptrdiff_t>(FiberStacks::guardSize() + (16 << 10)), nothingMore},
        {"large frame", 2 << 10, largeFrame},
        {"large alloca", 2 << 10, largeAlloca},
    };
    for (const Overrunning& how : cases) {
        SCOPED_TRACE(how.name);
        EXPECT_EXIT(overrunBesideAPausedWalk(how), ::testing::KilledBySignal(SIGSEGV),
                    "fault in its guard\nneighbour untouched\n");
    }
}

// --- Walks destroyed while paused ----------------------------------------------------

// Counts its destruction; holds memory, which the leak check finds if it is never freed.
struct Held {
    int* destroyed;
    std::vector<int> found = std::vector<int>(1000);
    ~Held() { ++*destroyed; }
};

// How many of `count` fibers taken together get a stack.
int stacksToBeHad(FiberStacks& stacks, int count)
{
    std::vector<std::unique_ptr<Fiber>> fibers;
    int usable = 0;
    for (int fiber = 0; fiber < count; ++fiber) {
        fibers.push_back(std::make_unique<Fiber>(stacks, [] {}));
        usable += fibers.back()->usable();
    }
    return usable;
}

// Three walks take turns; the second fails at its second turn, the exception leaves the read, and the
// other two are destroyed paused, as a read's walks are when one fails.
std::string oneOfThreeWalksFails()
{
    FiberStacks stacks(3);
    int destroyed = 0;
    const auto walk = [&destroyed](bool fails) {
        return [&destroyed, fails] {
            const Held held{&destroyed};
            Fiber::pause();
            if (fails) throw std::runtime_error("walk failed");
            Fiber::pause();
        };
    };
    std::string failure;
    try {
        std::vector<std::unique_ptr<Fiber>> walks;
        for (const bool fails : {false, true, false}) walks.push_back(std::make_unique<Fiber>(stacks, walk(fails)));
        for (int turn = 0; turn < 2; ++turn)
            for (const auto& one : walks) one->resume();
    } catch (const std::runtime_error& error) {
        failure = error.what();
    }
    return failure + "; destroyed " + std::to_string(destroyed) + " of 3; stacks " +
           std::to_string(stacksToBeHad(stacks, 3)) + " of 3\n";
}

// A body that catches everything at its pause and goes on.
std::string aWalkCatchesItsUnwinding()
{
    FiberStacks stacks(1);
    int destroyed = 0;
    int caught = 0;
    {
        Fiber walk(stacks, [&] {
            const Held held{&destroyed};
            try {
                Fiber::pause();
            } catch (...) {
                ++caught;
            }
            Fiber::pause(); // would leave it paused forever
            writeOut("went on past its pause\n");
        });
        walk.resume();
    }
    return "caught " + std::to_string(caught) + "; destroyed " + std::to_string(destroyed) + "; stacks " +
           std::to_string(stacksToBeHad(stacks, 1)) + " of 1\n";
}

// In the child, what it found; it exits normally, so that the sanitizer's leak check runs there.
[[noreturn]] void reportAndExit(std::string (*scenario)())
{
    writeOut(scenario());
    std::exit(0);
}

TEST(FiberDeathTest, AnExceptionOutOfOneWalkUnwindsThePausedOthersAndHandsTheirStacksBack)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(reportAndExit(oneOfThreeWalksFails), ::testing::ExitedWithCode(0),
                "walk failed; destroyed 3 of 3; stacks 3 of 3\n");
}

// The unwinding is thrown again at every pause until the body ends: it cannot stay paused on a stack
// that is handed to another.
TEST(FiberDeathTest, AWalkThatCatchesItsUnwindingIsUnwoundAtItsNextPause)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(reportAndExit(aWalkCatchesItsUnwinding), ::testing::ExitedWithCode(0),
                "caught 1; destroyed 1; stacks 1 of 1\n");
}

// --- The build for shadow stacks ------------------------------------------------------

// What the ELF file of a program says of it: whether it is marked safe for shadow stacks (all its
// objects were compiled for them), and whether it holds the fibers' own register switch.
struct ProgramMarks {
    bool read = false;
    bool shadowStackSafe = false;
    bool ownSwitch = false;
};

ProgramMarks marksOf(const char* path)
{
    ProgramMarks marks;
    const int file = ::open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) return marks;
    struct stat status{};
    ::fstat(file, &status);
    const auto size = static_cast<std::size_t>(status.st_size);
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file, 0);
    ::close(file);
    if (mapped == MAP_FAILED) return marks;
    const auto* bytes = static_cast<const unsigned char*>(mapped);
    const auto& header = *reinterpret_cast<const Elf64_Ehdr*>(bytes);
    if (size < sizeof header || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
        ::munmap(mapped, size);
        return marks;
    }
    marks.read = true;
    const auto* segments = reinterpret_cast<const Elf64_Phdr*>(bytes + header.e_phoff);
    for (int segment = 0; segment < header.e_phnum; ++segment) {
        if (segments[segment].p_type != PT_GNU_PROPERTY) continue;
        // One note of GNU properties, each 8-byte aligned.
        const unsigned char* at = bytes + segments[segment].p_offset;
        const auto& note = *reinterpret_cast<const Elf64_Nhdr*>(at);
        const unsigned char* property = at + sizeof note + ((note.n_namesz + 3) & ~3u);
        const unsigned char* end = property + note.n_descsz;
        while (note.n_type == NT_GNU_PROPERTY_TYPE_0 && property + 8 <= end) {
            std::uint32_t type = 0, dataSize = 0, features = 0;
            std::memcpy(&type, property, 4);
            std::memcpy(&dataSize, property + 4, 4);
            if (type == GNU_PROPERTY_X86_FEATURE_1_AND && dataSize >= 4) {
                std::memcpy(&features, property + 8, 4);
                marks.shadowStackSafe = (features & GNU_PROPERTY_X86_FEATURE_1_SHSTK) != 0;
            }
            property += 8 + ((dataSize + 7) & ~7u);
        }
    }
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes + header.e_shoff);
    for (int section = 0; section < header.e_shnum; ++section) {
        if (sections[section].sh_type != SHT_SYMTAB) continue;
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(bytes + sections[section].sh_offset);
        const auto* names = reinterpret_cast<const char*>(bytes + sections[sections[section].sh_link].sh_offset);
        for (std::size_t symbol = 0; symbol < sections[section].sh_size / sizeof(Elf64_Sym); ++symbol)
            marks.ownSwitch = marks.ownSwitch || std::strcmp(names + symbols[symbol].st_name, "tirakSwitchStack") == 0;
    }
    ::munmap(mapped, size);
    return marks;
}

// Where the system enforces shadow stacks for a program marked safe for them, a return onto another stack
// than the call's ends the process: such a program switches fibers with swapcontext. The second test
// program is marked as distributions that build with -fcf-protection mark theirs.
TEST(Fiber, AProgramMarkedSafeForShadowStacksSwitchesWithoutTheOwnSwitch)
{
    const ProgramMarks marks = marksOf("/proc/self/exe");
    ASSERT_TRUE(marks.read);
#ifdef TIRAK_FIBER_SHADOW_STACK_TESTS
    EXPECT_TRUE(marks.shadowStackSafe);
#endif
    if (marks.shadowStackSafe) {
        EXPECT_FALSE(marks.ownSwitch);
    }
}

} // namespace
} // namespace tirak
