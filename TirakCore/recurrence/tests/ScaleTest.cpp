// The Gregorian scale's arithmetic against ICU's Gregorian calendar, which libical asks: the same
// answers from year 1 to 3000, the years of the change among them; dates far past any year ICU
// or std::chrono reach; answers ICU already holds charged once; and every scale's answers shared
// between its series the same as ICU's own.

#include "TirakCore/recurrence/Scale.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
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

// Every ICU scale, shared by two scales whose answers are found once, against one that asks ICU each:
// random calls as the walks make them (positions set by day and by fields, leap months, days past a
// month's end, fields added to, leap months where only the Chinese and Dangi calendars have them), each
// answer the same, where ICU answers from the fields left from before.
TEST(ScaleTest, SharedAnswersAreThoseIcuGives)
{
    const char* const names[] = {"buddhist", "chinese",  "coptic",         "dangi",        "ethiopic",
                                 "ethiopic-amete-alem", "gregorian", "hebrew", "indian",  "islamic",
                                 "islamic-civil", "islamic-rgsa", "islamic-tbla", "islamic-umalqura",
                                 "iso8601", "persian", "roc"};
    std::mt19937 random(std::getenv("TIRAK_RECURRENCE_SEED") ? std::atoi(std::getenv("TIRAK_RECURRENCE_SEED")) : 2026);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    int compared = 0;
    for (const char* name : names) {
        const bool lunar = std::string(name) == "chinese" || std::string(name) == "dangi";
        for (const int weekStart : {ICAL_MONDAY_WEEKDAY, ICAL_SUNDAY_WEEKDAY}) {
            const auto reference = Scale::icu(name, weekStart, false);
            // Two shared scales in turn: the second answers from what the first found.
            const auto first = Scale::icu(name, weekStart, true), second = Scale::icu(name, weekStart, true);
            ASSERT_TRUE(reference && first && second);
            // A few years of days, so that answers are found again; now and then one far off.
            const int centre = pick(0, 3) == 0 ? pick(1600, 2400) : 2026;
            const auto anyDay = [&] {
                const int year = pick(0, 10) == 0 ? pick(900, 2500) : centre + pick(-3, 3);
                return dayNumberOf({year, pick(1, 12), pick(1, 28)});
            };
            const int calls = lunar ? 2000 : 5000;
            // Every walk places its scale first.
            const DayNumber placed = anyDay();
            for (Scale* scale : {reference.get(), first.get(), second.get()}) scale->moveTo(placed);
            ScaleDate at = reference->date();
            for (Scale* scale : {first.get(), second.get()}) ASSERT_EQ(dateText(scale->date()), dateText(at));
            for (int i = 0; i < calls; ++i) {
                const int kind = pick(0, 17);
                const int month = std::max(1, std::min(at.month & ~leapMonth, 12) + pick(-2, 2)) | (pick(0, lunar ? 4 : 8) == 0 ? leapMonth : 0);
                const int year = at.year + pick(-1, 1);
                const int monthDay = pick(0, 3) == 0 ? -pick(1, 31) : pick(1, 31);
                SCOPED_TRACE(std::string(name) + " week start " + std::to_string(weekStart) + " call " + std::to_string(i)
                             + " kind " + std::to_string(kind) + " at " + dateText(at));
                // Each call made of the reference and of both shared scales (the second mostly finds what
                // the first found), and their answers compared.
                const auto both = [&](auto&& call) {
                    const auto expected = call(*reference);
                    const auto got = call(*first);
                    const auto again = call(*second);
                    EXPECT_EQ(got, again);
                    ++compared;
                    return std::pair(expected, got);
                };
                const auto same = [&](auto&& call) {
                    const auto [expected, got] = both(call);
                    ASSERT_EQ(expected, got);
                };
                switch (kind) {
                case 0: {
                    const DayNumber day = anyDay();
                    same([&](Scale& scale) { scale.moveTo(day); return 0; });
                    break;
                }
                case 1: same([&](Scale& scale) { scale.moveTo(ScaleDate{year, month, std::abs(monthDay)}); return scale.day(); }); break;
                case 2: same([](Scale& scale) { return scale.day(); }); break;
                case 3: {
                    const auto [expected, got] = both([](Scale& scale) { return scale.date(); });
                    ASSERT_EQ(dateText(expected), dateText(got));
                    at = expected;
                    break;
                }
                case 4: same([](Scale& scale) { return scale.runningYear(); }); break;
                case 5: same([](Scale& scale) { return scale.weekday() * 1000 + scale.dayOfYear(); }); break;
                case 6: same([](Scale& scale) { return scale.startOfWeek(); }); break;
                case 7: {
                    const int yearDay = pick(0, 3) == 0 ? -pick(0, 30) : pick(1, 385);
                    same([&](Scale& scale) { scale.setDayOfYear(yearDay); return 0; });
                    break;
                }
                case 8: {
                    const int days = pick(-400, 400);
                    same([&](Scale& scale) { scale.addDays(days); return 0; });
                    break;
                }
                case 9: {
                    const int months = pick(0, 2) ? pick(-3, 3) : pick(-40, 40);
                    same([&](Scale& scale) { scale.addMonths(months); return 0; });
                    break;
                }
                case 10: {
                    const int years = pick(0, 2) ? pick(-2, 2) : pick(-60, 60);
                    same([&](Scale& scale) { scale.addYears(years); return 0; });
                    break;
                }
                case 11: {
                    const bool withWeekday = pick(0, 1);
                    const auto [expected, got] = both([&](Scale& scale) {
                        int weekday = 0;
                        const int yearDay = scale.dayOfYear(year, month, monthDay, withWeekday ? &weekday : nullptr);
                        return std::pair(yearDay, weekday);
                    });
                    ASSERT_EQ(expected, got);
                    break;
                }
                case 12: same([&](Scale& scale) { return scale.daysInMonth(month, year); }); break;
                case 13: {
                    const int asked = pick(0, 1) ? 0 : year;
                    same([&](Scale& scale) { return scale.daysInYear(asked); });
                    break;
                }
                case 14: same([&](Scale& scale) { return scale.monthsInYear(year); }); break;
                case 15: {
                    const auto skip = std::array{ICAL_SKIP_OMIT, ICAL_SKIP_BACKWARD, ICAL_SKIP_FORWARD}[pick(0, 2)];
                    same([&](Scale& scale) { return scale.setMonth(month, skip); });
                    break;
                }
                case 16: {
                    const int yearDay = pick(0, 3) == 0 ? -pick(1, 30) : pick(1, 380);
                    same([&](Scale& scale) { return scale.weekOfYear(year, yearDay); });
                    break;
                }
                default: same([](Scale& scale) { return scale.day(); }); break;
                }
                if (::testing::Test::HasFatalFailure()) return;
            }
        }
    }
    std::printf("%d answers compared\n", compared);
}

// A reused answer costs a look-up: a second series of the same dates is charged a small part of the first,
// in the scale whose answers cost most (Umm al-Qura's sum its years since 1882).
TEST(ScaleTest, AnAnswerFoundBeforeIsChargedAsALookUp)
{
    const auto walk = [](Scale& scale) {
        scale.moveTo(dayNumberOf({1961, 7, 3}));
        for (int year = 0; year < 3; ++year) {
            const ScaleDate at = scale.date();
            scale.daysInYear(at.year);
            scale.dayOfYear(at.year, 4, 30, nullptr);
            scale.daysInMonth(4, at.year);
            scale.addYears(1);
        }
        return scale.spent();
    };
    const auto first = Scale::icu("islamic-umalqura", ICAL_TUESDAY_WEEKDAY, true);
    const std::int64_t found = walk(*first);
    const auto second = Scale::icu("islamic-umalqura", ICAL_TUESDAY_WEEKDAY, true);
    const std::int64_t reused = walk(*second);
    EXPECT_GT(reused, 0);
    EXPECT_LT(reused * 20, found);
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
