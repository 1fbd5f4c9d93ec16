#pragma once

// A timed series of days, hours, minutes or seconds, found by arithmetic
// rather than walked.
//
// libical steps such a rule by a fixed time from its start and drops, one by
// one inside a single call, the steps its parts refuse: a rule whose parts
// refuse for months or forever (every second of 30 February) never returns.
// Its steps are known though: from the start's own unit, every interval (or,
// when the rule lists its own unit's values, every one of the next unit), each
// giving the times its smaller units' lists (or the start's values) multiply
// to; the first step starts at the start's own value instead of the list's
// first. The parts above the rule's unit keep or drop each step's times whole.
// So the times of any window follow from the dates and hours the parts keep,
// and COUNT from the days before it. libical gives a step's times in the order
// its lists give them, and counts them so; here they are given and counted in
// time order, as RFC 5545 counts a rule's set.

#include "TirakCore/recurrence/DateParts.h"
#include "TirakCore/recurrence/WallSeconds.h"
#include "TirakCore/recurrence/Work.h"

#include <libical/ical.h>

#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tirak::recurrence {

class TimedSeries {
public:
    // None for another rule, or one whose steps this does not follow: a second 60, a list of the
    // rule's own unit out of order. `start` is a date-time; `rule.until`, when set, is a wall time on
    // the start's clock. The times each step gives are charged to `take` before they are listed.
    static std::optional<TimedSeries> of(const icalrecurrencetype& rule, const icaltimetype& start, const Take& take);

    // The times before `at`, which COUNT counts first, or `enough` once that many are counted; none
    // when the work ran out first.
    std::optional<std::int64_t> countBefore(WallSeconds at, std::int64_t enough, const Take& take) const;
    // Calls `each(time, times)` for the times from `from` through `through`, in order: `times` is how
    // often libical gives that time (twice for a start on a listed value past the list's first). Stops
    // once `each` returns false; false when the work ran out first.
    bool forEach(WallSeconds from, WallSeconds through, const Take& take,
                 const std::function<bool(WallSeconds, int)>& each) const;

private:
    // Whether the parts keep a time: its date, and its hour and minute.
    bool keeps(WallSeconds time) const;
    // The steps' bases that begin in [from, to): whole steps after the first.
    std::pair<std::int64_t, std::int64_t> stepsBetween(WallSeconds from, WallSeconds to) const;

    WallSeconds start_ = 0;
    WallSeconds last_ = 0;      // the last time libical may give: UNTIL's, or the end of 2582
    WallSeconds firstBase_ = 0; // where the first step begins
    std::int64_t step_ = 1;     // seconds
    std::vector<std::int64_t> offsets_;      // of each step's times from its base, in order
    std::vector<std::int64_t> firstOffsets_; // of the first step's, in order, a time given twice twice
    DateParts dates_;
    // The stretches of a day whose times the parts above the rule's unit keep, in seconds of the day.
    std::vector<std::pair<std::int64_t, std::int64_t>> kept_;
    bool never_ = false;
};

} // namespace tirak::recurrence
