#pragma once

// The work a read grants a walk. A read counts it in steps of about 250 ns of
// a release build; a walk counts finer, in units of a sixteenth of a step
// (looking at one day costs about one), and hands them over in lumps.

#include <cstdint>
#include <functional>

namespace tirak::recurrence {

constexpr std::int64_t unitsPerStep = 16;
constexpr std::int64_t nanosecondsPerStep = 250;

// Takes `count` steps of a read's work; false once the work is spent or a stop was asked for.
using Take = std::function<bool(std::int64_t count)>;

// Units of work, handed to the read in lumps of 64 steps.
class Charge {
public:
    explicit Charge(const Take& take)
        : take_(take)
    {
    }
    // False once the work is spent; stays false from then on.
    bool add(std::int64_t units)
    {
        pending_ += units;
        return pending_ < lump * unitsPerStep ? !spent_ : handOver();
    }

private:
    bool handOver();

    static constexpr std::int64_t lump = 64;
    const Take& take_;
    std::int64_t pending_ = 0;
    bool spent_ = false;
};

} // namespace tirak::recurrence
