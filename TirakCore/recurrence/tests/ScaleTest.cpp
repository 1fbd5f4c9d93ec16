// The Gregorian scale's arithmetic against ICU's Gregorian calendar, which libical asks: the same
// answers from year 1 to 3000, the years of the change among them; dates far past any year ICU
// or std::chrono reach; and answers ICU already holds charged once.

#include "TirakCore/recurrence/Scale.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tirak::recurrence {
namespace {

std::string dateText(const ScaleDate& date)
{
    return std::to_string(date.year) + "-" + std::to_string(date.month) + "-" + std::to_string(date.day);
}

TEST(ScaleTest, GregorianArithmeticAnswersAsIcuDoes)
{
    std::mt19937 random(1582);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int weekStart = 1; weekStart <= 7; ++weekStart) {
        const auto arithmetic = Scale::of(nullptr, weekStart);
        const auto icu = Scale::icu("gregorian", weekStart);
        ASSERT_TRUE(arithmetic && icu);
        for (int i = 0; i < 3000; ++i) {
            // Every fourth case near the change, where the arithmetic hands over to ICU. ICU names years
            // before 1 AD by era, which no walk reaches from a start of year 10 or later.
            const int year = i % 4 == 0 ? pick(1580, 1585) : pick(10, 3000);
            const DayNumber day = dayNumberOf({year, pick(1, 12), pick(1, 28)});
            SCOPED_TRACE("week start " + std::to_string(weekStart) + ", day " + std::to_string(day));
            for (Scale* scale : {arithmetic.get(), icu.get()}) scale->moveTo(day);
            ASSERT_EQ(dateText(arithmetic->date()), dateText(icu->date()));
            ASSERT_EQ(arithmetic->weekday(), icu->weekday());
            ASSERT_EQ(arithmetic->dayOfYear(), icu->dayOfYear());
            ASSERT_EQ(arithmetic->startOfWeek(), icu->startOfWeek());
            ASSERT_EQ(arithmetic->daysInYear(0), icu->daysInYear(0));

            const ScaleDate at = icu->date();
            const int months = pick(-30, 30), years = pick(-5, 5);
            for (Scale* scale : {arithmetic.get(), icu.get()}) scale->addMonths(months);
            ASSERT_EQ(arithmetic->day(), icu->day()) << months << " months";
            for (Scale* scale : {arithmetic.get(), icu.get()}) scale->addYears(years);
            ASSERT_EQ(arithmetic->day(), icu->day()) << years << " years";

            const int monthDay = pick(0, 1) ? pick(1, 28) : -pick(1, 28);
            int arithmeticWeekday = 0, icuWeekday = 0;
            ASSERT_EQ(arithmetic->dayOfYear(at.year, at.month, monthDay, &arithmeticWeekday),
                      icu->dayOfYear(at.year, at.month, monthDay, &icuWeekday));
            ASSERT_EQ(arithmeticWeekday, icuWeekday);
            ASSERT_EQ(arithmetic->daysInMonth(at.month, at.year), icu->daysInMonth(at.month, at.year));
            const int yearDay = pick(0, 1) ? pick(1, 355) : -pick(1, 355);
            ASSERT_EQ(arithmetic->weekOfYear(at.year, yearDay), icu->weekOfYear(at.year, yearDay)) << yearDay;
            ASSERT_EQ(arithmetic->day(), icu->day());
            const int setDay = pick(-360, 355);
            for (Scale* scale : {arithmetic.get(), icu.get()}) scale->setDayOfYear(setDay == 0 ? 1 : setDay);
            ASSERT_EQ(arithmetic->day(), icu->day()) << setDay;
        }
    }
}

// A yearly rule of a large interval steps past any year a date library keeps.
TEST(ScaleTest, YearsFarPastTheLastIteratedStayPlainArithmetic)
{
    const auto scale = Scale::of(nullptr, ICAL_MONDAY_WEEKDAY);
    scale->moveTo(dayNumberOf({1969, 5, 12}));
    scale->addYears(32378);
    EXPECT_EQ(dateText(scale->date()), "34347-5-12");
    EXPECT_GT(scale->day(), lastIteratedDay());
    scale->addYears(-32378);
    EXPECT_EQ(scale->day(), dayNumberOf({1969, 5, 12}));
    for (const CalendarDate date : {CalendarDate{34348, 2, 29}, CalendarDate{100000, 12, 31}, CalendarDate{-4000, 3, 1}}) {
        const CalendarDate back = calendarDateOf(dayNumberOf(date));
        EXPECT_EQ(std::to_string(back.year) + "-" + std::to_string(back.month) + "-" + std::to_string(back.day),
                  std::to_string(date.year) + "-" + std::to_string(date.month) + "-" + std::to_string(date.day));
    }
}

// ICU works its fields and time out lazily: an answer it already holds is not charged again.
TEST(ScaleTest, AnAnswerIcuAlreadyHoldsIsNotChargedAgain)
{
    const auto scale = Scale::of("CHINESE", ICAL_MONDAY_WEEKDAY);
    scale->moveTo(dayNumberOf({2026, 3, 1}));
    scale->date();
    EXPECT_GT(scale->spent(), 0);
    scale->date();
    scale->weekday();
    EXPECT_EQ(scale->spent(), 0);
}

TEST(ScaleTest, OnlyChineseAndDangiMarkLeapMonths)
{
    for (const char* rscale : {"CHINESE", "DANGI", "chinese"}) EXPECT_TRUE(Scale::of(rscale, 2)->marksLeapMonths()) << rscale;
    for (const char* rscale : {"HEBREW", "PERSIAN", "ISLAMIC-UMALQURA", "GREGORIAN"})
        EXPECT_FALSE(Scale::of(rscale, 2)->marksLeapMonths()) << rscale;
    EXPECT_FALSE(Scale::of(nullptr, 2)->marksLeapMonths());
    EXPECT_EQ(Scale::of("NO-SUCH-CALENDAR", 2), nullptr);
}

} // namespace
} // namespace tirak::recurrence
