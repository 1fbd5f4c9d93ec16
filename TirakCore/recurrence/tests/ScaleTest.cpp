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
#include <thread>
#include <vector>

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

// Every ICU scale, shared by two scales of different week starts whose answers are found once, against
// scales that ask ICU each: random calls as the walks make them (positions set by day and by fields, leap
// months, days past a month's end, fields added to, leap months where only the Chinese and Dangi
// calendars have them), each answer the same, where ICU answers from the fields left from before and
// the second scale from what the first found under its own week start.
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
        Scale::forgetSharedAnswers();
        for (int pass = 0; pass < 2; ++pass) {
            const int weekStart = pass == 0 ? ICAL_MONDAY_WEEKDAY : pick(1, 7);
            const int otherWeekStart = pass == 0 ? ICAL_SUNDAY_WEEKDAY : 1 + (weekStart + pick(0, 5)) % 7;
            const auto reference = Scale::icu(name, weekStart, false);
            const auto otherReference = Scale::icu(name, otherWeekStart, false);
            // Two shared scales in turn: the second answers from what the first found.
            const auto first = Scale::icu(name, weekStart, true), second = Scale::icu(name, otherWeekStart, true);
            ASSERT_TRUE(reference && otherReference && first && second);
            // A few years of days, so that answers are found again; now and then one far off.
            const int centre = pick(0, 3) == 0 ? pick(1600, 2400) : 2026;
            const auto anyDay = [&] {
                const int year = pick(0, 10) == 0 ? pick(900, 2500) : centre + pick(-3, 3);
                return dayNumberOf({year, pick(1, 12), pick(1, 28)});
            };
            const int calls = lunar ? 2000 : 5000;
            std::int64_t icuCharged = 0, sharedCharged = 0, otherIcuCharged = 0, otherSharedCharged = 0;
            // Every walk places its scale first.
            const DayNumber placed = anyDay();
            for (Scale* scale : {reference.get(), otherReference.get(), first.get(), second.get()})
                scale->moveTo(placed);
            ScaleDate at = reference->date();
            for (Scale* scale : {otherReference.get(), first.get(), second.get()})
                ASSERT_EQ(dateText(scale->date()), dateText(at));
            for (int i = 0; i < calls; ++i) {
                const int kind = pick(0, 17);
                const int month = std::max(1, std::min(at.month & ~leapMonth, 12) + pick(-2, 2)) | (pick(0, lunar ? 4 : 8) == 0 ? leapMonth : 0);
                const int year = at.year + pick(-1, 1);
                const int monthDay = pick(0, 3) == 0 ? -pick(1, 31) : pick(1, 31);
                SCOPED_TRACE(std::string(name) + " week starts " + std::to_string(weekStart) + " and "
                             + std::to_string(otherWeekStart) + " call " + std::to_string(i) + " kind "
                             + std::to_string(kind) + " at " + dateText(at));
                // Each call made of the references and of both shared scales (the second mostly finds what
                // the first found), and their answers compared.
                const auto both = [&](auto&& call) {
                    const auto expected = call(*reference);
                    const auto got = call(*first);
                    const auto otherExpected = call(*otherReference);
                    const auto again = call(*second);
                    EXPECT_EQ(otherExpected, again);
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
                // Never charged more than asking ICU everything, however the answers were found.
                icuCharged += reference->spent();
                sharedCharged += first->spent();
                otherIcuCharged += otherReference->spent();
                otherSharedCharged += second->spent();
                ASSERT_LE(sharedCharged, icuCharged);
                ASSERT_LE(otherSharedCharged, otherIcuCharged);
                if (::testing::Test::HasFailure()) return;
            }
        }
    }
    std::printf("%d answers compared\n", compared);
}

// Random questions a walk asks at days of `span` years from 1000, asked of `scale`, each answer folded
// into the result so that two scales' answers compare as one number.
std::uint64_t askedAround(Scale& scale, std::mt19937& random, int questions, int span)
{
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::uint64_t folded = 0;
    const auto fold = [&](std::int64_t answer) { folded = folded * 1'000'003 + static_cast<std::uint64_t>(answer); };
    for (int i = 0; i < questions; ++i) {
        scale.moveTo(dayNumberOf({1000 + pick(0, span - 1), pick(1, 12), pick(1, 28)}));
        const ScaleDate at = scale.date();
        fold(at.year * 10'000 + at.month * 100 + at.day);
        int weekday = 0;
        fold(scale.dayOfYear(at.year, at.month, pick(1, 29), &weekday) * 10 + weekday);
        fold(scale.daysInMonth(at.month, at.year));
        fold(scale.weekOfYear(at.year, pick(1, 350)));
        scale.addMonths(pick(-13, 13));
        fold(scale.day());
    }
    return folded;
}

// Far more answers than are kept: those given up for newer ones are asked of ICU again, alike.
TEST(ScaleTest, AnswersGivenUpForNewerAreAskedAgainAlike)
{
    Scale::forgetSharedAnswers();
    std::mt19937 filling(1);
    const auto filler = Scale::icu("hebrew", ICAL_MONDAY_WEEKDAY, true);
    askedAround(*filler, filling, 60'000, 2000);
    std::mt19937 first(2), second(2);
    const auto shared = Scale::icu("hebrew", ICAL_SUNDAY_WEEKDAY, true);
    const auto asked = Scale::icu("hebrew", ICAL_SUNDAY_WEEKDAY, false);
    EXPECT_EQ(askedAround(*shared, first, 3'000, 2000), askedAround(*asked, second, 3'000, 2000));
}

// Threads that find and keep answers of the same days at once, each with scales of its own: their
// answers are those ICU gives, a look-up raced by a write being asked of ICU instead.
TEST(ScaleTest, AnswersSharedByThreadsAtOnceAreThoseIcuGives)
{
    Scale::forgetSharedAnswers();
    std::vector<std::uint64_t> shared(4), asked(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < shared.size(); ++i)
        threads.emplace_back([&, i] {
            const int weekStart = 1 + static_cast<int>(i);
            std::mt19937 first(static_cast<unsigned>(i)), second(static_cast<unsigned>(i));
            shared[i] = askedAround(*Scale::icu("islamic", weekStart, true), first, 4'000, 12);
            asked[i] = askedAround(*Scale::icu("islamic", weekStart, false), second, 4'000, 12);
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(shared, asked);
}

// A reused answer costs a look-up: a second series of the same dates is charged a small part of the first,
// whatever its week start, in the scale whose answers cost most (Umm al-Qura's sum its years since 1882).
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
    Scale::forgetSharedAnswers();
    const auto first = Scale::icu("islamic-umalqura", ICAL_TUESDAY_WEEKDAY, true);
    const std::int64_t found = walk(*first);
    const auto second = Scale::icu("islamic-umalqura", ICAL_SATURDAY_WEEKDAY, true);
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
