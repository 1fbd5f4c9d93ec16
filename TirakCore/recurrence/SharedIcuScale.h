#pragma once

// The scale whose ICU answers are found once for every series of its calendar
// type (SharedAnswers) and asked of ICU only when not found.

#include "TirakCore/recurrence/IcuCalendar.h"
#include "TirakCore/recurrence/LibicalQuestions.h"
#include "TirakCore/recurrence/SharedAnswers.h"

#include <unicode/calendar.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tirak::recurrence {

// What every scale of a calendar type shares besides its answers, found once.
struct CalendarTypeFacts {
    int type = -1; // as icuCalendarType numbers it
    std::string name;
    ScaleLimits limits;
    IcuCosts costs;
    // The largest value of each field where it never changes, or -1.
    std::array<int, UCAL_FIELD_COUNT> fixedMaximum{};
    // Whether its answers cost well above finding one again (SharedIcuScale::sharedFieldsNanoseconds), as
    // those ICU works out by arithmetic do not: each is a few hundred nanoseconds, what a look-up that
    // finds nothing and the keeping of the answer may take.
    bool sharesAnswers = false;

    // Of the type `name`; none for a type ICU does not know.
    static const CalendarTypeFacts* of(const std::string& name);
};

// An ICU calendar asked as IcuScale asks it, whose answers are found once for all series of the type.
// The position is kept as ICU keeps it: the fields worked out for a day, then the fields set or added
// to since, in order (a field set again counts as set last). A time worked out from fields depends on
// the fields set and on those left from before that ICU reads: the era and year, and the month, leap
// month and day of the month unless set or the day of the year decides; an answer after a field added
// to, on the day it was added to. ICU itself is asked, brought to the position first, only for answers
// not yet found. A question that asks ICU is charged what IcuScale would be for it (or what ICU's work
// cost here, where more), one answered from what was found its look-ups; and a scale is never charged
// more than IcuScale would be for the same questions, so that sharing never cuts a walk short that
// asking ICU afresh would finish.
//
// Outside the Gregorian calendars (whose days of the change ICU counts apart), ICU counts a day of the
// month or of the year on from the first, in any month: a time is the first day's time and the day
// counted on; a day's fields, but for the week of the year, those of its month's first day counted on,
// where a month that short is in every year; and ICU adds years and months (the Chinese, Dangi and
// Hebrew months apart) by setting the field and keeping the day within the month, as asked here. The
// Chinese and Dangi calendars add months from a month's first new moon, the day counted on from it.
class SharedIcuScale final : public LibicalQuestions<SharedIcuScale> {
    friend LibicalQuestions<SharedIcuScale>;

public:
    // A look-up of an answer found before (the tables' lines mostly out of the processor's caches), and
    // making a scale (its ICU calendar is made at the first answer not found), in nanoseconds of a
    // release build, as bench_calendar_read's ScaleAnswers measures them.
    static constexpr std::int64_t lookUpNanoseconds = 80;
    static constexpr std::int64_t makingNanoseconds = 150;
    // Answers are shared where a day's fields cost ICU more than this.
    static constexpr std::int64_t sharedFieldsNanoseconds = 700;

    SharedIcuScale(const CalendarTypeFacts& facts, int weekStart);

    ScaleLimits limits() override { return facts_.limits; }

    using LibicalQuestions::moveTo;
    using LibicalQuestions::dayOfYear;
    void moveTo(DayNumber day) override;
    DayNumber day() override;
    ScaleDate date() override;
    void addDays(int count) override;

protected:
    void settle() override;

private:
    class Question;

    // A field set, or added to.
    struct Change {
        UCalendarDateFields field = UCAL_YEAR;
        int value = 0;
        bool add = false;
    };
    // Changes in order: at most one add, first, and each field set once since.
    template <std::size_t Most>
    struct Changes {
        std::array<Change, Most> items{};
        std::size_t count = 0;

        bool empty() const { return count == 0; }
        bool full() const { return count == Most; }
        const Change* begin() const { return items.data(); }
        const Change* end() const { return items.data() + count; }
        const Change& front() const { return items[0]; }
        void clear() { count = 0; }
        void push(const Change& change) { items[count++] = change; }
    };

    // The questions libical asks, charged as IcuScale would be charged for them.
    void set(UCalendarDateFields which, int value);
    void setMonthField(int month);
    int field(UCalendarDateFields which);
    int actualMaximum(UCalendarDateFields which);
    void add(UCalendarDateFields which, int count);

    // Their answers, found before or asked of ICU.
    void at(DayNumber day);
    void setField(UCalendarDateFields which, int value);
    void addTo(UCalendarDateFields which, int count);
    bool isSet(UCalendarDateFields which) const;
    int valueSet(UCalendarDateFields which) const;
    bool keyOf(AnswerKey& key, int kind, bool dateSet = false, bool dayOfYearSet = false,
               UCalendarDateFields counted = UCAL_FIELD_COUNT);
    DayNumber time();
    const DayFields& baseFields();
    DayFields fieldsOf(DayNumber day);
    DayFields icuFieldsOf(DayNumber day);
    const DayFields& complete();
    void withLeapLeft(DayFields& fields) const;
    int fieldNow(UCalendarDateFields which);
    int largest(UCalendarDateFields which);
    bool shares() const;
    icu::Calendar& made();
    icu::Calendar& inPosition();
    void near(DayNumber day);

    const CalendarTypeFacts& facts_;
    const bool countsOn_; // days counted on from the month's or year's first
    const bool coptic_;
    AnswerPrices prices_;
    // What IcuScale would have been charged for the same questions, what the answers here cost, what
    // the questions are charged, what IcuScale would have been charged for those since ICU or a look-up
    // last answered, the answers found, and whether the question asked now needed ICU.
    IcuCharges asked_;
    std::int64_t askedUnits_ = 0;
    std::int64_t ownUnits_ = 0;
    std::int64_t chargedUnits_ = 0;
    std::int64_t settled_ = 0;
    std::int64_t deferredUnits_ = 0;
    std::int64_t lookedUp_ = 0;
    bool askedIcu_ = false;

    DayNumber base_ = 0;
    Changes<8> changes_;
    std::optional<DayNumber> knownDay_; // the day of the time, where asked since it was set
    DayFields completed_;
    std::optional<DayNumber> completedDay_; // the day of completed_
    DayFields baseFields_;
    std::optional<DayNumber> baseFieldsDay_; // the day of baseFields_
    int leapLeft_ = 0;                      // the leap month last set, where ICU does not work it out
    // ICU's own calendar, made at the first answer not found: at the position once `unapplied_` is
    // applied, when in step.
    std::unique_ptr<icu::Calendar> calendar_;
    bool inStep_ = false;
    Changes<8> unapplied_;
    bool icuTimeKnown_ = true;
    bool icuFieldsKnown_ = false;
    // The day ICU's calendar stands at with its time worked out, where no change was applied since.
    std::optional<DayNumber> icuDay_;
};

} // namespace tirak::recurrence
