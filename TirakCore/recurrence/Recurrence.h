#pragma once

// The times a recurrence rule gives from a series' start, found as libical
// 3.0.16's iterator finds them walking from that start, but only those a
// window asks for, within the work a read grants. Rules of days and shorter
// steps are counted (TimedSeries, AllDaySeries; in another scale each day's
// month and days read off ScaleDays), rules of weeks, months and years walked
// period by period (PeriodSeries); libical only parses them.

#include "TirakCore/recurrence/WallSeconds.h"
#include "TirakCore/recurrence/Work.h"

#include <libical/ical.h>

namespace tirak::recurrence {

// Calls `each` for the times from `from` through `through` (wall times on the start's clock; for an
// all-day series, the midnights of its dates) that `rule` gives from `start`, COUNT counted from the
// start in time order (libical counts a step's times in the order their lists give them), and stops
// when `each` returns false. `start` is a wall time, a date for an all-day series; `rule.until`, when
// set, a wall time (a date) on the same clock. False when the walk was cut short: the work ran out, or
// the rule is one this does not follow (a second 60, an hourly rule's hours listed out of order).
bool forEachTime(const icalrecurrencetype& rule, const icaltimetype& start, WallSeconds from, WallSeconds through,
                 const Take& take, const Each& each);

} // namespace tirak::recurrence
