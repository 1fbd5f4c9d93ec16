#pragma once

// The work one calendar read may do: lines of files parsed and steps of
// series walked, shared by every file and series it reads, and a stop.

#include "TirakCore/platform/Clock.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stop_token>

namespace tirak::calendarexpansion {

// A read keeps at most this many occurrences, shared among its calendars and series as its work is.
constexpr std::size_t maxOccurrencesPerRead = 10'000;
// The steps of one whole read, over all series of all files: about half a
// second of walking in a release build, ten times what a busy calendar needs.
constexpr std::int64_t stepsPerRead = 2'000'000;
// The lines one read parses, over all files it does not find parsed already:
// about a third of a second in a release build, calendars of some 9 MB and
// 20,000 events. What was parsed is filed and kept, so later reads parse nothing.
constexpr std::int64_t linesPerRead = 300'000;
// A long line costs one more line for every this many bytes.
constexpr std::int64_t bytesPerLine = 256;
// A longer line is not parsed at all: libical takes a line whole, beyond the reach of a stop.
constexpr std::int64_t mostLineBytes = 1 << 20;

// What one read may still do, and the starts of the earliest occurrences it keeps so far.
// What one read may still do.
class ReadLimits {
public:
    explicit ReadLimits(std::stop_token stop = {}, std::int64_t steps = stepsPerRead, std::int64_t lines = linesPerRead);

    // Takes `count` steps of work; false, from then on, once the work is spent or a stop was asked for.
    // While a share is held, what lies beyond it is not granted either, unless the share's holder
    // waits for more (see Share).
    bool take(std::int64_t count = 1);
    // Takes the parse of a line of `bytes` bytes; false once the lines are spent,
    // the work is spent or a stop was asked for. Spent lines leave the steps.
    bool takeLine(std::size_t bytes);
    // Whether takeLine would grant a line of `bytes` bytes now; false also once a stop was asked for.
    bool mayTakeLine(std::size_t bytes) const;
    // Whether the work is spent: the read's, or, while a share is held, the share.
    bool spent() const { return spent_ || shareSpent_; }
    // Whether any work asked for was refused: something was cut short.
    bool ranShort() const { return ranShort_; }
    // The steps the read has still to give.
    std::int64_t left() const { return spent_ ? 0 : left_; }
    // The lines still to be parsed; none once a line was refused.
    std::int64_t linesLeft() const { return linesLeft_; }
    // Whether a stop ended the work.
    bool stopped() const { return stop_.stop_requested(); }

    // Called when a share runs short: true once the read granted more (the walk paused until then),
    // false when it will not.
    using MoreWork = std::function<bool()>;

    // While it lives, at most `steps` more are granted: the walk of one series takes its share of the
    // read and no more, so one that would take all the work (a count walked for centuries in the Chinese
    // calendar) is cut short alone. With `more`, a take beyond the share waits on it for a larger one
    // instead of failing: a walk paused there goes on where it stood. Shares do not nest.
    class Share {
    public:
        Share(ReadLimits& limits, std::int64_t steps, const MoreWork* more = nullptr);
        ~Share();
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;

        // What is left of it, which a walk paused for more keeps for its next share.
        std::int64_t left() const { return limits_.shareLeft_; }

    private:
        ReadLimits& limits_;
    };

private:
    std::stop_token stop_;
    std::int64_t left_;
    std::int64_t linesLeft_;
    bool spent_ = false;
    bool sharing_ = false;
    std::int64_t shareLeft_ = 0; // of the share held now
    bool shareSpent_ = false;
    const MoreWork* more_ = nullptr; // of the share held now
    bool ranShort_ = false;
};

} // namespace tirak::calendarexpansion
