// The month jump's accepted and refused inputs, and the date converter's
// table: valid and invalid dates in both calendars, 30 Esfand of a common
// year, the Julian dates before 1582 and the ends of the range.

#include "TirakApp/calendar/CalendarBounds.h"
#include "TirakApp/calendar/DateConverter.h"
#include "TirakApp/calendar/MonthJumpForm.h"
#include "TirakApp/calendar/tests/CalendarFixtures.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

using testing::day;

// The literals hold Persian and Arabic digits as UTF-8 bytes, which are decoded explicitly here.
QString u(const char* text) { return QString::fromUtf8(text); }

TEST(MonthJumpForm, StartsFromTheVisibleMonth)
{
    // Only the year is text and follows the language's digits; the month stays a plain number in
    // both.
    const MonthJumpForm persian = MonthJumpForm::showing(day(1405, 7, 1), true);
    EXPECT_EQ(persian.year, u("۱۴۰۵"));
    EXPECT_EQ(persian.month, 7);
    EXPECT_EQ(MonthJumpForm::showing(day(1405, 7, 1), false).year, u("1405"));
}

TEST(MonthJumpForm, AcceptedAndRefusedYears)
{
    struct Case {
        const char* year;
        int month;
        std::optional<CivilDay> expected;
    };
    // Blanks around the year are dropped, but one inside it is refused. Four digits are the limit,
    // counted before the value is looked at: "0099" is the year 99 and "00099" is refused although
    // its value is the same. ASCII, Persian and Arabic digits all count. Year 9999 is accepted
    // with month 11 and refused with 12, as that month cannot be shown.
    for (const Case& c : {Case{"1406", 12, day(1406, 12, 1)}, Case{"۱۴۰۶", 12, day(1406, 12, 1)},
                          Case{" 1405\n", 3, day(1405, 3, 1)}, Case{"0099", 1, day(99, 1, 1)},
                          Case{"١٤٠٥", 2, day(1405, 2, 1)}, Case{"9999", 11, day(9999, 11, 1)},
                          Case{"", 1, std::nullopt}, Case{"00099", 1, std::nullopt}, Case{"14a5", 1, std::nullopt},
                          Case{"0", 1, std::nullopt}, Case{"-1405", 1, std::nullopt}, Case{"14 05", 1, std::nullopt},
                          Case{"9999", 12, std::nullopt}})
        EXPECT_EQ((MonthJumpForm{u(c.year), c.month}.destination()), c.expected) << c.year << " " << c.month;
}

TEST(MonthJumpForm, GoKeepsTheSelection)
{
    CalendarNavigation navigation(day(1405, 7, 10));
    // The jump only turns the page: Esfand 1406 becomes visible while 10 Mehr 1405 stays selected.
    // A year that is refused gives no navigation at all.
    const auto next = MonthJumpForm{u("1406"), 12}.go(navigation);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->visibleMonth, day(1406, 12, 1));
    EXPECT_EQ(next->selectedDay, day(1405, 7, 10));
    EXPECT_FALSE((MonthJumpForm{u("14055"), 1}.go(navigation)));
}

TEST(DateConverter, StartsFromTheSelectedDayInSolarHijri)
{
    // The input calendar is Solar Hijri in both languages; the language only decides the digits.
    // Month and day are written without leading zeros.
    const DateConverter persian(day(1405, 3, 6), true);
    EXPECT_TRUE(persian.persianInput());
    EXPECT_EQ(persian.year(), u("۱۴۰۵"));
    EXPECT_EQ(persian.month(), u("۳"));
    EXPECT_EQ(persian.day(), u("۶"));
    EXPECT_EQ(persian.converted(), day(1405, 3, 6));

    const DateConverter english(day(1405, 3, 6), false);
    EXPECT_EQ(english.year(), u("1405"));
    // With Solar Hijri input the answer line shows the Gregorian date, since it is the other
    // calendar that is being asked for.
    EXPECT_EQ(english.dateLine(day(1405, 3, 6)), u("May 27, 2026"));
}

TEST(DateConverter, SwitchingCalendarsKeepsAValidDate)
{
    DateConverter converter(day(1405, 1, 1), true);
    // The second argument is a fallback and is not used here: the fields hold a valid date, so
    // that same day is rewritten as 21 March 2026. Had the fallback been taken, the year would be
    // 2021, as it is at the end of this test.
    converter.setPersianInput(false, day(1400, 1, 1));
    EXPECT_EQ(converter.year(), u("2026")) << "Gregorian dates are always ASCII";
    EXPECT_EQ(converter.month(), u("3"));
    EXPECT_EQ(converter.day(), u("21"));
    converter.setPersianInput(true, day(1400, 1, 1));
    EXPECT_EQ(converter.year(), u("۱۴۰۵"));

    // An incomplete date gives way to the calendar's selected day.
    converter.setDay(QString());
    EXPECT_FALSE(converter.allFilled());
    EXPECT_FALSE(converter.converted());
    converter.setPersianInput(false, day(1400, 1, 1));
    EXPECT_EQ(converter.converted(), day(1400, 1, 1));
    EXPECT_EQ(converter.year(), u("2021"));
}

TEST(DateConverter, Table)
{
    struct Case {
        bool persianInput;
        const char *year, *month, *dayText;
        std::optional<CivilDay> expected;
    };
    for (const Case& c : {
             Case{true, "1403", "12", "30", day(1403, 12, 30)},  // a leap year's 30 Esfand
             Case{true, "1404", "12", "30", std::nullopt},       // a common year's
             Case{true, "1405", "12", "31", std::nullopt},
             Case{true, "1405", "13", "1", std::nullopt},
             Case{true, "1405", "0", "1", std::nullopt},
             Case{true, "۱۴۰۵", "۱", "۱", day(1405, 1, 1)},
             Case{true, "1", "1", "1", day(1, 1, 1)},
             Case{true, "9999", "12", "29", day(9999, 12, 29)},
             Case{true, "10000", "1", "1", std::nullopt},
             Case{false, "2026", "5", "27", day(1405, 3, 6)},
             Case{false, "2023", "2", "29", std::nullopt},
             Case{false, "2024", "2", "29", day(1402, 12, 10)},
             Case{false, "2026", "13", "1", std::nullopt},
             Case{false, "1582", "10", "4", CivilDay::fromGregorian(1582, 10, 4)}, // the last Julian day
             Case{false, "1582", "10", "10", std::nullopt},                        // skipped by the reform
             Case{false, "1582", "10", "15", CivilDay::fromGregorian(1582, 10, 15)},
             Case{false, "600", "1", "1", std::nullopt},  // before 1 Farvardin 1
             Case{false, "9999", "12", "31", CivilDay::fromGregorian(9999, 12, 31)},
             Case{false, "2026", "5", "", std::nullopt},
             Case{false, "2026", "5.", "1", std::nullopt},
         }) {
        DateConverter converter(day(1405, 1, 1), false);
        // The calendar is switched before the fields are filled, because switching rewrites them:
        // done afterwards, it would convert the case's text or replace it with the fallback day.
        converter.setPersianInput(c.persianInput, day(1405, 1, 1));
        converter.setYear(u(c.year));
        converter.setMonth(u(c.month));
        converter.setDay(u(c.dayText));
        // An impossible date gives no result and is never rolled over to a neighbour: 30 Esfand
        // 1404 does not become 1 Farvardin 1405.
        EXPECT_EQ(converter.converted(), c.expected) << c.persianInput << " " << c.year << "-" << c.month << "-" << c.dayText;
    }
    // 4 and 15 October 1582 are consecutive days.
    EXPECT_EQ(CivilDay::fromGregorian(1582, 10, 4)->addingDays(1), CivilDay::fromGregorian(1582, 10, 15));
}

TEST(DateConverter, CopyTextAndTheCopiedMark)
{
    DateConverter converter(day(1405, 1, 1), false);
    // After the switch the fields read 2026, 3 and 21, which is why setting the day to "21"
    // further down is no change and "22" is one.
    converter.setPersianInput(false, day(1405, 1, 1));
    const CivilDay answer = *converter.converted();
    // The text copied is the answer and not the input: with Gregorian fields it is the Solar Hijri
    // date, and for the Persian converter at the end it is the Gregorian date in Persian words and
    // digits.
    EXPECT_EQ(converter.copyText(answer), u("Saturday, 1 Farvardin 1405"));
    converter.markCopied();
    EXPECT_TRUE(converter.copied());
    converter.setDay(u("21"));
    EXPECT_TRUE(converter.copied()) << "the same text is no change";
    converter.setDay(u("22"));
    // A real edit takes the mark back, as the text copied earlier no longer matches the fields.
    EXPECT_FALSE(converter.copied());

    DateConverter persian(day(1405, 1, 1), true);
    EXPECT_EQ(persian.copyText(day(1405, 1, 1)), u("شنبه، ۲۱ مارس ۲۰۲۶"));
}

} // namespace
} // namespace tirak
