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
// stack of its own, with a guard page, costs system calls that stop every core this process runs on.
// The lowest bytes of each stack hold a mark a fiber checks whenever it leaves its stack: one that ran
// past its stack ends the process rather than go on with another's.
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
    // A stack, reused or new; none once `most` are in use, or when the system refuses the mapping.
    Stack take();
    void give(Stack stack);
    // Whether the stack's mark is as it was set.
    static bool intact(const Stack& stack);
    // Once every stack is handed back: keeps the first `count` for the next fibers, the rest given back
    // to the system.
    void keep(std::size_t count);

    // Large enough for ICU's calendars and libical's calls, which run on it; only what is touched is
    // resident.
    static std::size_t stackSize();

private:
    std::size_t most_;
    char* mapping_ = nullptr;
    std::size_t made_ = 0;
    std::vector<Stack> free_;
};

class Fiber {
public:
    // `body` runs at the first resume(). The stack returns to `stacks` when the fiber is destroyed.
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

    FiberStacks& stacks_;
    std::function<void()> body_;
    std::unique_ptr<Context> context_;
    bool started_ = false;
    bool ended_ = false;
    std::exception_ptr failure_;
};

} // namespace tirak
