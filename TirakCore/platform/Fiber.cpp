#include "TirakCore/platform/Fiber.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define TIRAK_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TIRAK_FIBER_ASAN 1
#endif
#endif
#ifdef TIRAK_FIBER_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

// A build for shadow stacks (-fcf-protection, which marks the program as safe for them) switches with
// swapcontext, which moves the shadow stack along: the switch below returns on another stack than the
// one it was called on, and an enforced shadow stack ends the process at that return.
#if defined(__x86_64__) && defined(__linux__) && !(defined(__CET__) && (__CET__ & 2))
// Saves the callee-saved registers and the floating-point control words on the current stack, stores its
// pointer in *from and goes on from the stack at `to`: a switch without the system call swapcontext makes
// for the signal mask, which the walks leave alone.
extern "C" void tirakSwitchStack(void** from, void* to);
asm(R"(
    .text
    .globl tirakSwitchStack
    .type tirakSwitchStack, @function
tirakSwitchStack:
    .cfi_startproc
    pushq %rbp
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    subq $8, %rsp
    stmxcsr (%rsp)
    fnstcw 4(%rsp)
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    ldmxcsr (%rsp)
    fldcw 4(%rsp)
    addq $8, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    popq %rbp
    ret
    .cfi_endproc
    .size tirakSwitchStack, .-tirakSwitchStack
    .section .note.GNU-stack, "", @progbits
    .text
)");
#define TIRAK_FIBER_OWN_SWITCH 1
#endif

namespace tirak {

namespace {

thread_local Fiber* running = nullptr;


// The address sanitizer keeps a shadow of each stack; it is told of every switch.
void startSwitch([[maybe_unused]] void** fakeStack, [[maybe_unused]] const void* bottom,
                 [[maybe_unused]] std::size_t size)
{
#ifdef TIRAK_FIBER_ASAN
    __sanitizer_start_switch_fiber(fakeStack, bottom, size);
#endif
}

void finishSwitch([[maybe_unused]] void* fakeStack, [[maybe_unused]] const void** bottom,
                  [[maybe_unused]] std::size_t* size)
{
#ifdef TIRAK_FIBER_ASAN
    __sanitizer_finish_switch_fiber(fakeStack, bottom, size);
#endif
}

} // namespace

// --- FiberStacks ---------------------------------------------------------------

std::size_t FiberStacks::stackSize()
{
#ifdef TIRAK_FIBER_ASAN
    return 1u << 20; // the sanitizer's frames are several times larger
#else
    return 128u << 10;
#endif
}

namespace {

// A guard and the stack above it.
std::size_t slotSize() { return FiberStacks::guardSize() + FiberStacks::stackSize(); }

} // namespace

FiberStacks::FiberStacks(std::size_t most)
    : most_(most)
{
}

FiberStacks::~FiberStacks()
{
    if (mapping_) ::munmap(mapping_, most_ * slotSize());
}

FiberStacks::Stack FiberStacks::take()
{
    if (!free_.empty()) {
        const Stack stack = free_.back();
        free_.pop_back();
        return stack;
    }
    if (made_ == most_) return {};
    if (!mapping_) {
        void* mapping = ::mmap(nullptr, most_ * slotSize(), PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
        if (mapping == MAP_FAILED) {
            most_ = 0;
            return {};
        }
        mapping_ = static_cast<char*>(mapping);
    }
    char* const slot = mapping_ + made_ * slotSize();
    // Each guard splits the mapping in the system's count (vm.max_map_count), so only the stacks a thread
    // has used have one; a stack given back to the system keeps its guard for the next.
    if (made_ == guarded_) {
        if (::mprotect(slot, guardSize(), PROT_NONE) != 0) return {};
        ++guarded_;
    }
    ++made_;
    return {slot + guardSize(), stackSize()};
}

void FiberStacks::give(Stack stack)
{
    if (stack.bottom) free_.push_back(stack);
}

void FiberStacks::keep(std::size_t count)
{
    if (made_ <= count) return;
    ::madvise(mapping_ + count * slotSize(), (made_ - count) * slotSize(), MADV_DONTNEED);
    made_ = count;
    free_.clear();
    for (std::size_t stack = 0; stack < made_; ++stack)
        free_.push_back({mapping_ + stack * slotSize() + guardSize(), stackSize()});
}

// --- Fiber ---------------------------------------------------------------------

namespace {

// Thrown by pause() in a fiber destroyed while paused, so that the objects on its stack are destroyed.
struct Unwinding {};

} // namespace

struct Fiber::Context {
#ifdef TIRAK_FIBER_OWN_SWITCH
    void* own = nullptr; // the stack pointer to go on from
    void* caller = nullptr;
#else
    ucontext_t own{};
    ucontext_t caller{};
#endif
    FiberStacks::Stack stack;
    void* callerFakeStack = nullptr;
    void* ownFakeStack = nullptr;
    const void* callerBottom = nullptr;
    std::size_t callerSize = 0;
};

namespace {

#ifdef TIRAK_FIBER_OWN_SWITCH
void switchStack(void*& from, void* to) { tirakSwitchStack(&from, to); }
#else
void switchStack(ucontext_t& from, ucontext_t& to) { ::swapcontext(&from, &to); }
#endif

} // namespace

// Inlined into resume(), whose cost is mostly the switch.
[[gnu::always_inline]] inline void Fiber::switchIn()
{
    Context& context = *context_;
    running = this;
    startSwitch(&context.callerFakeStack, context.stack.bottom, context.stack.size);
    switchStack(context.caller, context.own);
    finishSwitch(context.callerFakeStack, nullptr, nullptr);
    running = nullptr;
}

bool Fiber::usable() const { return context_->stack.bottom != nullptr; }

Fiber::Fiber(FiberStacks& stacks, std::function<void()> body)
    : stacks_(stacks)
    , body_(std::move(body))
    , context_(std::make_unique<Context>())
{
    context_->stack = stacks.take();
}

Fiber::~Fiber()
{
    if (started_ && !ended_) {
        // Its stack holds objects of the body, paused halfway: they are destroyed before the stack is
        // handed to another.
        if (running) {
            std::fputs("A paused fiber was destroyed inside another\n", stderr);
            std::abort();
        }
        unwinding_ = true;
#ifdef TIRAK_FIBER_OWN_SWITCH
        // The switch into it returns into unwind(), as if called where the fiber paused: the control words
        // and six registers the switch pops move one word down, and unwind() goes between them and the
        // return into the pause. So pause() looks for nothing once back and ends in a jump to the switch:
        // a look after it would cost each switch a return mispredicted (some 10 ns, bench_fiber).
        auto* saved = static_cast<std::uintptr_t*>(context_->own);
        std::memmove(saved - 1, saved, 7 * sizeof *saved);
        saved[6] = reinterpret_cast<std::uintptr_t>(&Fiber::unwind);
        context_->own = saved - 1;
#endif
        switchIn();
        failure_ = nullptr; // what it threw while unwound has no one to go to
    }
    stacks_.give(context_->stack);
}

bool Fiber::ended() const { return ended_; }

bool Fiber::inside() { return running != nullptr; }

void Fiber::entry()
{
    Fiber& self = *running;
    Context& context = *self.context_;
    finishSwitch(nullptr, &context.callerBottom, &context.callerSize);
    try {
        self.body_();
    } catch (const Unwinding&) {
    } catch (...) {
        self.failure_ = std::current_exception();
    }
    self.ended_ = true;
    // Never resumed again: the sanitizer may forget this stack.
    startSwitch(nullptr, context.callerBottom, context.callerSize);
    switchStack(context.own, context.caller);
    std::abort();
}

bool Fiber::resume()
{
    if (ended_) return true;
    if (!usable() || running) std::abort();
    Context& context = *context_;
    if (!started_) {
        started_ = true;
#ifdef TIRAK_FIBER_ASAN
        // A stack handed back keeps the marks the sanitizer put on the frames of the fiber that ended on it.
        ASAN_UNPOISON_MEMORY_REGION(context.stack.bottom, context.stack.size);
#endif
#ifdef TIRAK_FIBER_OWN_SWITCH
        // What the switch pops at the top of the new stack: the control words, six registers, and the
        // entry as if it had been called, the stack aligned as a call leaves it.
        auto* top = reinterpret_cast<std::uintptr_t*>(
            (reinterpret_cast<std::uintptr_t>(context.stack.bottom + context.stack.size) & ~std::uintptr_t{15}));
        *--top = 0; // no return from the entry
        *--top = reinterpret_cast<std::uintptr_t>(&Fiber::entry);
        for (int saved = 0; saved < 6; ++saved) *--top = 0;
        *--top = 0;
        std::uint32_t controls[2] = {};
        asm volatile("stmxcsr %0\n\tfnstcw %1" : "=m"(controls[0]), "=m"(controls[1]));
        std::memcpy(top, controls, sizeof controls);
        context.own = top;
#else
        ::getcontext(&context.own);
        context.own.uc_stack.ss_sp = context.stack.bottom;
        context.own.uc_stack.ss_size = context.stack.size;
        context.own.uc_link = nullptr;
        ::makecontext(&context.own, &Fiber::entry, 0);
#endif
    }
    switchIn();
    if (ended_ && failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    return ended_;
}

void Fiber::pause()
{
    Fiber* self = running;
    if (!self) std::abort();
    // One that caught its unwinding and went on does not pause again: its stack is to be handed back.
    if (self->unwinding_) [[unlikely]]
        throw Unwinding{};
    Context& context = *self->context_;
    startSwitch(&context.ownFakeStack, context.callerBottom, context.callerSize);
    switchStack(context.own, context.caller);
    finishSwitch(context.ownFakeStack, &context.callerBottom, &context.callerSize);
#ifndef TIRAK_FIBER_OWN_SWITCH
    if (self->unwinding_) throw Unwinding{};
#endif
}

void Fiber::unwind()
{
    Context& context = *running->context_;
    finishSwitch(context.ownFakeStack, &context.callerBottom, &context.callerSize);
    throw Unwinding{};
}

} // namespace tirak
