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

// Stacks kept for reuse by the fibers of one thread's work: mapping and touching a stack costs more
// than the short walks that run on it.
class FiberStacks {
public:
    FiberStacks() = default;
    ~FiberStacks();
    FiberStacks(const FiberStacks&) = delete;
    FiberStacks& operator=(const FiberStacks&) = delete;

    struct Stack {
        void* base = nullptr; // the mapping, its lowest page a guard
        std::size_t size = 0;
    };
    // A stack, reused or mapped; none when the system refuses one.
    Stack take();
    void give(Stack stack);

    // Large enough for ICU's calendars and libical's calls, which run on it; only what is touched is
    // resident.
    static std::size_t stackSize();

private:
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
