#pragma once

// The parts on dates of a rule of days or shorter steps in a scale other
// than the Gregorian. libical steps such a rule by days as in the Gregorian
// and compares the months, days of the month and days of the year it lists
// with the scale's own, as ICU gives them for each date: a month marked as a
// leap month in the Chinese scale, a Hebrew month numbered as ICU numbers it.
// A day's are read off its month in the scale, which is asked once a month:
// walking on to the next month costs one ICU answer of each kind. A daily
// rule of more than one day's interval begins where libical reckons its
// interval begins, a few days after the start.

#include "TirakCore/recurrence/DayNumbers.h"
#include "TirakCore/recurrence/Scale.h"

#include <libical/ical.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace tirak::recurrence {

class ScaleDays {
public:
    struct Made {
        // None when the rule lists no month or day, or is Gregorian: the scale decides nothing.
        std::unique_ptr<ScaleDays> days;
        // libical refuses the rule: a scale ICU does not know, parts past the scale's largest values.
        bool refused = false;
        // What making and asking the scale's calendar took, in units of a walk's work.
        std::int64_t spent = 0;
        // The days from the start to the first step.
        int laterDays = 0;
    };
    static Made of(const icalrecurrencetype& rule, const CalendarDate& start);

    // Whether the scale's month, day of the month and day of the year of `day` are among those listed.
    bool keeps(DayNumber day);
    // The work the scale's answers took since last asked, in units of a walk's work.
    std::int64_t spent() { return scale_->spent(); }

private:
    // A stretch of days of one month in the scale, its dates counted on from its first.
    struct Month {
        DayNumber from = 1;
        DayNumber to = 0; // past the last
        int month = 0;    // the leap-month mark with it
        int day = 0;      // of the month, on its first day
        int dayOfYear = 0;
    };
    void lookUp(DayNumber day);
    // The month of the first day of a month, where the scale stands; false if the scale stands elsewhere.
    bool readMonth(DayNumber from);

    std::unique_ptr<Scale> scale_;
    std::vector<int> months_, monthDays_, yearDays_;
    Month month_;
    bool standsAtNext_ = false; // the scale stands at the first day after month_
};

} // namespace tirak::recurrence
