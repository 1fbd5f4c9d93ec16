/*
 * Keeps the budget of one read: steps of work, parsed lines and a stop request. take charges steps
 * and takeLine charges lines; a refused charge of steps deducts nothing. A Share lays a smaller
 * allowance over the steps while it lives, which a MoreWork callback can extend from inside take.
 */
#include "TirakCore/platform/CalendarStoreLimits.h"

#include <algorithm>

namespace tirak::calendarexpansion {

ReadLimits::ReadLimits(std::stop_token stop, std::int64_t steps, std::int64_t lines)
    : stop_(std::move(stop))
    , left_(steps)
    , linesLeft_(lines)
{
}

bool ReadLimits::take(std::int64_t count)
{
    if (spent()) return false;
    if (count > left_ || stop_.stop_requested()) {
        spent_ = ranShort_ = true;
        return false;
    }
    if (sharing_) {
        // A walk that can wait is granted more where it stands; the share it waits in ends meanwhile.
        while (count > shareLeft_) {
            const MoreWork* more = more_;
            if (!more || !(*more)()) {
                shareSpent_ = ranShort_ = true;
                return false;
            }
            // Much can change while the callback runs, so the share, the budget and the stop are
            // all tested again.
            if (!sharing_ || spent_ || stop_.stop_requested()) {
                spent_ = spent_ || stop_.stop_requested();
                shareSpent_ = ranShort_ = true;
                return false;
            }
        }
        // Others may have spent steps during the wait, so the comparison made on entry no longer
        // holds.
        if (count > left_) {
            spent_ = ranShort_ = true;
            return false;
        }
        shareLeft_ -= count;
    }
    left_ -= count;
    return true;
}

ReadLimits::Share::Share(ReadLimits& limits, std::int64_t steps, const MoreWork* more)
    : limits_(limits)
{
    // Shares do not nest: the destructor clears this state instead of restoring an outer share's.
    limits.sharing_ = true;
    limits.shareLeft_ = std::max<std::int64_t>(0, steps);
    limits.shareSpent_ = false;
    limits.more_ = more;
}

ReadLimits::Share::~Share()
{
    limits_.sharing_ = false;
    limits_.shareSpent_ = false;
    limits_.more_ = nullptr;
}

bool ReadLimits::takeLine(std::size_t bytes)
{
    if (spent_ || linesLeft_ <= 0) return false;
    if (stop_.stop_requested()) {
        spent_ = ranShort_ = true;
        return false;
    }
    // A line longer than what is left, or than any line may be, is not parsed at all.
    const std::int64_t cost = 1 + static_cast<std::int64_t>(bytes / bytesPerLine);
    // A line shorter than bytesPerLine costs 1, one of exactly twice that costs 3. Zeroing the
    // rest makes later lines fail too.
    if (cost > linesLeft_ || static_cast<std::int64_t>(bytes) > mostLineBytes) {
        linesLeft_ = 0;
        return false;
    }
    linesLeft_ -= cost;
    return true;
}

bool ReadLimits::mayTakeLine(std::size_t bytes) const
{
    return !spent_ && !stop_.stop_requested() && static_cast<std::int64_t>(bytes) <= mostLineBytes
           && 1 + static_cast<std::int64_t>(bytes / bytesPerLine) <= linesLeft_;
}

} // namespace tirak::calendarexpansion
