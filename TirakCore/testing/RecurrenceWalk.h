#pragma once

// libical 3.0.16's own walk of a recurrence rule from its series' start: the
// reference that the recurrence engine and the calendar store are compared
// with. Where a rule's parts never meet, one step of that walk may search for
// minutes (libical tries every period up to its last year); such walks run in
// a child process that a limit of processor time ends.

#include "TirakCore/recurrence/Recurrence.h"

#include <libical/ical.h>

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tirak::testing {

using RecurIterator = std::unique_ptr<icalrecur_iterator, decltype(&icalrecur_iterator_free)>;

inline RecurIterator recurIterator(const icalrecurrencetype& rule, const icaltimetype& start)
{
    return RecurIterator(icalrecur_iterator_new(rule, start), icalrecur_iterator_free);
}

enum class WalkEnd { ended, stopped, capped };

// For a walk that ends by itself, or when its visitor says.
inline constexpr std::int64_t noStepCap = std::numeric_limits<std::int64_t>::max();

// libical's walk of `rule` from `start`: each time it gives goes to `visit`
// until `visit` says no, the rule ends, or `steps` times were given. A rule
// libical refuses gives nothing.
template <class Visit>
WalkEnd walkRule(const icalrecurrencetype& rule, const icaltimetype& start, std::int64_t steps, Visit&& visit)
{
    const RecurIterator iterator = recurIterator(rule, start);
    if (!iterator) return WalkEnd::ended;
    for (std::int64_t step = 0; step < steps; ++step) {
        const icaltimetype next = icalrecur_iterator_next(iterator.get());
        if (icaltime_is_null_time(next)) return WalkEnd::ended;
        if (!visit(next)) return WalkEnd::stopped;
    }
    return WalkEnd::capped;
}

// A rule read from its text; libical leaves its RSCALE's name to the reader to free.
class ParsedRule {
public:
    explicit ParsedRule(const std::string& text) : rule_(icalrecurrencetype_from_string(text.c_str())) {}
    ~ParsedRule() { icalmemory_free_buffer(rule_.rscale); }
    ParsedRule(const ParsedRule&) = delete;
    ParsedRule& operator=(const ParsedRule&) = delete;

    const icalrecurrencetype& operator*() const { return rule_; }
    const icalrecurrencetype* operator->() const { return &rule_; }

private:
    icalrecurrencetype rule_;
};

// A series' rule and start as a calendar file writes them: "FREQ=WEEKLY;BYDAY=MO", "20260302T090000".
struct RuleText {
    std::string start;
    std::string rule;
};

std::ostream& operator<<(std::ostream& out, const RuleText& rule);

// Wall times (seconds since 1970 on the start's clock), each with how often libical gives it.
using WalkedTimes = std::map<recurrence::WallSeconds, int>;

// libical's times from the start through `through`. The times of one period (of a list out of order,
// of week numbers) may come out of order: the walk goes on for `late` times past `through`, and
// gives up after `steps` times.
WalkedTimes walkedTimes(const RuleText& rule, recurrence::WallSeconds through, int late = 400,
                        std::int64_t steps = 400'000);

struct WalkRequest {
    RuleText rule;
    recurrence::WallSeconds through = 0;
};

// walkedTimes of each request, all walked in one child process, each within `limit` of processor time:
// none for a walk that did not end within it (the next walk then starts in a new child).
std::vector<std::optional<WalkedTimes>> walkedApart(const std::vector<WalkRequest>& walks,
                                                    std::chrono::milliseconds limit);

} // namespace tirak::testing
