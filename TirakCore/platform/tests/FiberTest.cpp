// Fibers: a body that pauses goes on where it stood, with its locals, at the next resume.

#include "TirakCore/platform/Fiber.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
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

} // namespace
} // namespace tirak
