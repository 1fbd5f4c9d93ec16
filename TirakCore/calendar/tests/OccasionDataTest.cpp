// The shipped yearly occasion files: what every calendar of both programs shows.

#include "TirakCore/calendar/CalendarOccasions.h"
#include "TirakCore/calendar/IranianOccasionSelection.h"
#include "TirakCore/kit/TirakResources.h"
#include "TirakCore/platform/Json.h"
#include "TirakCore/platform/SharedFile.h"

#include <gtest/gtest.h>

#include <unicode/calendar.h>
#include <unicode/normalizer2.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace tirak {
namespace {

// The optional from validated is dereferenced unchecked, so the three numbers must form a real
// date of that year.
CivilDay day(std::int64_t y, std::int64_t m, std::int64_t d) { return *CivilDay::validated(y, m, d); }

// Puts a title into Unicode NFC, so that two encodings of the same text compare equal. For
// example, U+0627 followed by U+0653 becomes the single character U+0622.
std::string nfc(const std::string& text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString normalized =
        icu::Normalizer2::getNFCInstance(status)->normalize(icu::UnicodeString::fromUTF8(text), status);
    std::string result;
    normalized.toUTF8String(result);
    return result;
}

// Loads one year's file from the bundle. A missing or unparsable file fails the test here but
// still yields an empty object, so the caller can look up members without dereferencing an empty
// optional.
Json edition(std::int64_t year)
{
    const auto path = TirakResources::bundle().url("occasions-" + std::to_string(year), "json");
    EXPECT_TRUE(path) << year;
    const auto bytes = path ? readFile(*path) : std::nullopt;
    const auto json = bytes ? parseJson(*bytes) : std::nullopt;
    EXPECT_TRUE(json) << year;
    return json.value_or(Json::object());
}

// With no title, one public holiday on that day is enough. With a title, the same occasion must be
// a holiday and carry exactly that text; the comparison is byte for byte, without nfc.
bool hasHoliday(const CivilDay& civil, std::string_view persianTitle = {})
{
    const auto occasions = CalendarOccasions::shared().on(civil);
    return std::any_of(occasions.begin(), occasions.end(), [&](const Occasion& occasion) {
        return occasion.isPublicHoliday && (persianTitle.empty() || occasion.persianTitle == persianTitle);
    });
}

std::set<CivilDay> holidayDays(std::int64_t year)
{
    std::set<CivilDay> result;
    // Stepping until the year changes covers 365 and 366 days alike, so a leap day at the end is
    // not missed.
    for (CivilDay d = day(year, 1, 1); d.year() == year; d = d.addingDays(1)) {
        if (hasHoliday(d))
            result.insert(d);
    }
    return result;
}

TEST(OccasionData, EveryRowIsCuratedOrAHoliday)
{
    // Titles are normalized both here and when rows are read; normalizing one side alone could
    // make equal titles look different.
    std::set<std::string> curated;
    for (const auto& row : IranianOccasionSelection::table())
        curated.insert(nfc(std::string(row.sourceTitle)));

    for (std::int64_t year : {1405, 1406}) {
        const Json json = edition(year);
        EXPECT_EQ(int64Value(member(json, "year")), year);
        const Json* rows = member(json, "rows");
        // An assertion rather than an expectation, because the loop below dereferences rows.
        ASSERT_TRUE(rows && rows->is_array()) << year;
        std::set<std::string> seen;
        for (const Json& row : *rows) {
            const auto fa = stringValue(member(row, "fa")).value_or("");
            const bool holiday = boolValue(member(row, "holiday")).value_or(false);
            // A row that is not a holiday must have a curated title, while a holiday may have any
            // title.
            EXPECT_TRUE(curated.contains(nfc(fa)) || holiday) << year << ": " << fa;
            const auto month = int64Value(member(row, "month"));
            const auto d = int64Value(member(row, "day"));
            // The order matters: month and d are known to hold values before they are dereferenced
            // for the date check.
            EXPECT_TRUE(month && d && CivilDay::validated(year, *month, *d)) << year << ": " << fa;
            EXPECT_TRUE(stringValue(member(row, "en"))) << year << ": " << fa;
            EXPECT_TRUE(int64Value(member(row, "page"))) << year << ": " << fa;
            seen.insert(nfc(fa));
        }
        // Every curated title falls in every year, so every one is shown.
        for (const auto& title : curated)
            EXPECT_TRUE(seen.contains(title)) << year << " lacks " << title;
    }
}

TEST(OccasionData, EveryHolidayOf1405IsMarked)
{
    // The official list of 1405: 25 days off.
    const std::set<CivilDay> official{
        day(1405, 1, 1),   day(1405, 1, 2),  day(1405, 1, 3),   day(1405, 1, 4),   day(1405, 1, 12),
        day(1405, 1, 13),  day(1405, 3, 6),  day(1405, 3, 14),  day(1405, 3, 15),  day(1405, 4, 3),
        day(1405, 4, 4),   day(1405, 5, 12), day(1405, 5, 20),  day(1405, 5, 22),  day(1405, 5, 30),
        day(1405, 6, 8),   day(1405, 8, 22), day(1405, 10, 1),  day(1405, 10, 15), day(1405, 11, 3),
        day(1405, 11, 22), day(1405, 12, 9), day(1405, 12, 19), day(1405, 12, 20), day(1405, 12, 29),
    };
    // Comparing whole sets fails both on an official day that is not marked and on a marked day
    // that is not official.
    EXPECT_EQ(holidayDays(1405), official);

    // Day sets can't show which occasion makes a day free. The first day of 1405 carries two
    // holidays, so losing one of them would leave the set unchanged; the titles are therefore
    // checked one by one.
    EXPECT_TRUE(hasHoliday(day(1405, 1, 1), "نوروز"));
    EXPECT_TRUE(hasHoliday(day(1405, 1, 1), "عید فطر"));
    EXPECT_TRUE(hasHoliday(day(1405, 1, 13), "سیزده\u200cبه\u200cدر (روز طبیعت)"));
    EXPECT_TRUE(hasHoliday(day(1405, 3, 14), "عید غدیر"));
    EXPECT_TRUE(hasHoliday(day(1405, 5, 20), "شهادت امام حسن مجتبی"));
    EXPECT_TRUE(hasHoliday(day(1405, 12, 20), "دومین روز عید فطر"));

    // Imam Ali's birthday and Father's Day are one occasion.
    const auto fathersDay = CalendarOccasions::shared().on(day(1405, 10, 1));
    // Stops the test before the index below can read past an empty list.
    ASSERT_EQ(fathersDay.size(), 1u);
    EXPECT_EQ(fathersDay[0].title(false), "Father’s Day in Iran (Imam Ali’s birthday)");
}

// 1406's lunar holidays are estimates from the Umm al-Qura calendar.
TEST(OccasionData, HolidaysOf1406)
{
    // Holidays fixed in the solar year. They are checked by day alone and later seed the full set
    // expected for 1406.
    std::set<CivilDay> solar{day(1406, 1, 1),   day(1406, 1, 2),  day(1406, 1, 3),  day(1406, 1, 4),
                             day(1406, 1, 12),  day(1406, 1, 13), day(1406, 3, 14), day(1406, 3, 15),
                             day(1406, 11, 22), day(1406, 12, 29)};
    for (const CivilDay& d : solar)
        EXPECT_TRUE(hasHoliday(d)) << d;

    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::Calendar> hijri(
        icu::Calendar::createInstance(*icu::TimeZone::getGMT(), icu::Locale("@calendar=islamic-umalqura"), status));
    ASSERT_TRUE(U_SUCCESS(status));
    // Turns a Hijri date, with its month counted from 1, into a civil day. ICU counts months from
    // 0, hence the subtraction, and clear() drops fields left from the previous call. Noon in GMT,
    // read back in UTC, keeps the instant well away from a day boundary.
    const auto civil = [&](int year, int month, int dayOfMonth) {
        hijri->clear();
        hijri->set(year, month - 1, dayOfMonth, 12, 0, 0);
        const auto millis = static_cast<std::int64_t>(hijri->getTime(status));
        return CivilDay::from(Date(std::chrono::milliseconds(millis)), TimeZoneID::utc());
    };
    // A Hijri month has 29 or 30 days, so its last day is asked of ICU after the calendar is set
    // to the first of that month. The maximum is computed before civil clears and reuses the same
    // calendar object.
    const auto lastOfMonth = [&](int year, int month) {
        hijri->clear();
        hijri->set(year, month - 1, 1, 12, 0, 0);
        return civil(year, month, hijri->getActualMaximum(UCAL_DATE, status));
    };

    // Month and day are Hijri and counted from 1. The holiday on the last day of month 2 is
    // handled separately below, because its day number varies.
    struct Lunar {
        int month, day;
        const char* title;
    } const lunar[] = {
        {10, 25, "شهادت امام جعفر صادق"}, {12, 10, "عید قربان"},
        {12, 18, "عید غدیر"},             {1, 9, "تاسوعا"},
        {1, 10, "عاشورا"},                {2, 20, "اربعین"},
        {2, 28, "رحلت پیامبر اکرم"},      {3, 8, "شهادت امام حسن عسکری"},
        {3, 17, "ولادت پیامبر اکرم"},     {6, 3, "شهادت حضرت فاطمه"},
        {7, 13, "روز پدر (تولد امام علی)"}, {7, 27, "عید مبعث"},
        {8, 15, "نیمهٔ شعبان (ولادت امام زمان)"}, {9, 21, "شهادت امام علی"},
        {10, 1, "عید فطر"},               {10, 2, "دومین روز عید فطر"},
    };
    std::set<CivilDay> expected = solar;
    // The solar year 1406 overlaps both of these Hijri years, so each holiday is tried in both and
    // dates landing in a neighbouring solar year are skipped.
    for (int year : {1448, 1449}) {
        for (const auto& holiday : lunar) {
            const CivilDay d = civil(year, holiday.month, holiday.day);
            if (d.year() != 1406)
                continue;
            EXPECT_TRUE(hasHoliday(d, holiday.title)) << d << " " << holiday.title;
            // A set keeps one entry when a lunar holiday falls on a solar one or two lunar ones
            // coincide, just as holidayDays does.
            expected.insert(d);
        }
        const CivilDay reza = lastOfMonth(year, 2);
        if (reza.year() == 1406) {
            EXPECT_TRUE(hasHoliday(reza, "شهادت امام رضا")) << reza;
            expected.insert(reza);
        }
    }
    // The checks above find missing holidays; this equality also catches a day marked as a holiday
    // without being expected.
    EXPECT_EQ(holidayDays(1406), expected);
}

TEST(OccasionData, ShownOccasionsPointAtTheirPage)
{
    std::set<std::string> ids;
    for (const auto& [civil, occasions] : CalendarOccasions::shared().annual) {
        EXPECT_TRUE(CalendarOccasions::verifiedIranianYears.contains(civil.year())) << civil;
        for (const auto& occasion : occasions) {
            // The second member is false when the id was already present, so ids must be unique
            // across all days and years, not just within one day.
            EXPECT_TRUE(ids.insert(occasion.id).second) << occasion.id;
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            EXPECT_EQ(occasion.sourceURL.rfind("https://calendar.ut.ac.ir/Fa/#page=", 0), 0u) << occasion.sourceURL;
            EXPECT_TRUE(occasion.englishTitle) << occasion.id;
            EXPECT_FALSE(occasion.isInternational);
        }
    }
    // Guards against an empty or nearly empty table, with which the loops above would pass without
    // checking much.
    EXPECT_GT(ids.size(), 100u);
}

} // namespace
} // namespace tirak
