#pragma once

// A function run on a stack of its own, which can pause where it stands and
// be resumed later on the same thread: a walk that ran out of its share goes
// on from there when it is given more, instead of starting again.

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace tirak {

// The stacks of one thread's fibers, taken from one mapping made when the first is needed: mapping each
// stack of its own costs system calls that stop every core this process runs on. Under each stack lies
// a guard no one may touch, made the first time its stack is taken and kept as long as the mapping: a
// walk that runs past its stack ends the process at the fault, before it writes over another's. Frames
// larger than a page step over a guard of one page, so it is larger than any frame the libraries that run
// on a fiber make, and our own code probes every page of a larger frame (-fstack-clash-protection).
class FiberStacks {
public:
    explicit FiberStacks(std::size_t most);
    ~FiberStacks();
    FiberStacks(const FiberStacks&) = delete;
    FiberStacks& operator=(const FiberStacks&) = delete;

    struct Stack {
        char* bottom = nullptr;
        std::size_t size = 0;
    };
    // A stack, reused or new; none once `most` are in use, or when the system refuses the mapping or a
    // guard.
    Stack take();
    void give(Stack stack);
    // Once every stack is handed back: keeps the first `count` for the next fibers, the rest given back
    // to the system (their guards stay).
    void keep(std::size_t count);

    // Large enough for ICU's calendars and libical's calls, which run on it; only what is touched is
    // resident.
    static std::size_t stackSize();
    // What lies under each stack: more than the largest frame of ICU, libical and the C library (33 KiB,
    // the C library's wide printf); address space only, never resident.
    static constexpr std::size_t guardSize() { return 64u << 10; }

private:
    std::size_t most_;
    char* mapping_ = nullptr;
    std::size_t made_ = 0;    // stacks carved since the last keep()
    std::size_t guarded_ = 0; // stacks whose guard is made
    std::vector<Stack> free_;
};

class Fiber {
public:
    // `body` runs at the first resume(). The stack returns to `stacks` when the fiber is destroyed. One
    // destroyed while paused (from outside any fiber, as resume()) is first unwound: its pause() throws, so
    // that the objects on its stack are destroyed, and throws again at every later pause() until the body
    // has ended. A body can catch that only with catch (...), and lets it go on; no destructor pauses.
    Fiber(FiberStacks& stacks, std::function<void()> body);
    ~Fiber();
    Fiber(const Fiber&) = delete;
    Fiber& operator=(const Fiber&) = delete;

    // Whether it has a stack to run on: false when the system refused one.
    bool usable() const;
    // Runs the body until it pauses or ends; true once it has ended. An exception the body let out is
    // thrown here. Only from outside any fiber of this one's.
    bool resume();
    bool ended() const;

    // From inside a running fiber's body: back to where it was resumed; returns at the next resume.
    static void pause();
    // Whether the caller runs inside a fiber.
    static bool inside();

private:
    struct Context;
    static void entry();
    // Where a fiber destroyed while paused goes on: a throw that destroys what its stack holds.
    [[noreturn]] static void unwind();
    // Onto the fiber's stack until it pauses or ends.
    void switchIn();

    FiberStacks& stacks_;
    std::function<void()> body_;
    std::unique_ptr<Context> context_;
    bool started_ = false;
    bool ended_ = false;
    bool unwinding_ = false;
    std::exception_ptr failure_;
};

} // namespace tirak
