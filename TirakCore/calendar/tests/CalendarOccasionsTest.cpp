// Reading the yearly editions, on small bundles made for each case.

#include "TirakCore/calendar/CalendarOccasions.h"
#include "TirakCore/calendar/InternationalOccasions.h"
#include "TirakCore/calendar/IranianOccasionSelection.h"
#include "TirakCore/kit/TirakResources.h"
#include "TirakCore/testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace tirak {
namespace {

using testing::TempDir;
using testing::writeFile;

// Only for dates that exist: the optional is dereferenced without a check, so a wrong date here is
// undefined behaviour, not a test failure.
CivilDay day(std::int64_t y, std::int64_t m, std::int64_t d) { return *CivilDay::validated(y, m, d); }

// Builds one row of JSON by hand. The holiday argument is spliced in as raw JSON, so "true"
// becomes a Boolean, "null" a null and "\"yes\"" a string, while nullptr leaves the member out
// altogether. Titles are not escaped either and must hold no quotes or backslashes.
std::string row(int month, int dayOfMonth, const std::string& fa, const std::string& en, const char* holiday = nullptr,
                int page = 3)
{
    std::string text = "{\"month\":" + std::to_string(month) + ",\"day\":" + std::to_string(dayOfMonth) +
                       ",\"page\":" + std::to_string(page) + ",\"fa\":\"" + fa + "\",\"en\":\"" + en + "\"";
    if (holiday)
        text += std::string(",\"holiday\":") + holiday;
    return text + "}";
}

// Joins the rows in the order given. That order matters, because the expected ids count rows from
// zero within the edition: the second row of 1405 is "ir-1405-1".
std::string edition(int year, const std::vector<std::string>& rows, const std::string& source = "https://example.org/calendar.pdf")
{
    std::string text = "{\"year\":" + std::to_string(year) + ",\"source\":\"" + source + "\",\"rows\":[";
    for (std::size_t i = 0; i < rows.size(); ++i)
        text += (i ? "," : "") + rows[i];
    return text + "]}";
}

// Each test gets its own temporary folder, so editions written by one are not seen by another. A
// test writes its files first and then loads.
class CalendarOccasionsTest : public ::testing::Test {
protected:
    // The year given here only names the file; the one inside the contents is passed separately to
    // edition(), so the two can be made to disagree.
    void write(int year, const std::string& contents) { writeFile(folder / ("occasions-" + std::to_string(year) + ".json"), contents); }
    // Reads the folder anew on each call, which lets a loop rewrite one file and see the new
    // contents.
    CalendarOccasions load() const { return CalendarOccasions(ResourceBundle(folder.path())); }

    TempDir folder;
};

// Looks in the annual map alone, so an international occasion on the same day cannot disturb a
// count. A day with no entry gives an empty list. The result is a copy, because callers such as
// iranian(load(), ...) pass a temporary that is gone by the next statement.
std::vector<Occasion> iranian(const CalendarOccasions& occasions, const CivilDay& civil)
{
    const auto it = occasions.annual.find(civil);
    return it == occasions.annual.end() ? std::vector<Occasion>{} : it->second;
}

// Two rows on one day share a title, and one occasion is left. The plain row comes first, so
// simply keeping the first would fail: the holiday row at index 1 must replace it.
TEST_F(CalendarOccasionsTest, HolidayRowWinsOverAPlainRowOfTheSameTitle)
{
    write(1405, edition(1405, {
                                  row(1, 1, "عید سعید فطر", "Eid al-Fitr (plain)"),
                                  row(1, 1, "عید سعید فطر", "Eid al-Fitr", "true"),
                              }));
    const auto occasions = iranian(load(), day(1405, 1, 1));
    ASSERT_EQ(occasions.size(), 1u);
    // The number is the row's place in the edition, not in the list of results: the surviving row
    // is the second, hence 1 although it is the only occasion of the day.
    EXPECT_EQ(occasions[0].id, "ir-1405-1");
    // The title comes from the selection table, which shortens the row's own wording.
    EXPECT_EQ(occasions[0].persianTitle, "عید فطر");
    EXPECT_EQ(occasions[0].englishTitle, "Eid al-Fitr");
    EXPECT_TRUE(occasions[0].isPublicHoliday);
    EXPECT_FALSE(occasions[0].isInternational);
    EXPECT_FALSE(occasions[0].isProvisional);
}

// A row is shown if the selection table knows its title or if it is a holiday. A known title takes
// the table's wording, an unknown holiday keeps its own, and an unknown plain row is dropped.
TEST_F(CalendarOccasionsTest, SelectionDecidesWhatIsShown)
{
    write(1405, edition(1405, {
                                  row(10, 1, "ولادت حضرت امام علی", "Birth of Imam Ali", "true"),
                                  row(10, 1, "روز پدر (ایران)", "Father's Day"),
                                  row(10, 2, "روز ملی هوای پاک", "Clean Air Day"),
                                  row(10, 3, "تعطیل ویژه", "Special day off", "true"),
                                  row(10, 4, "روز دانشآموز", "Pupils' Day"),          // lost its non-joiner
                                  row(10, 5, "روز دانش\u200cآموز", "Pupils' Day", "false"),
                                  row(10, 6, "ولادت حضرت امام جعفر صادق مو\u0654سس مذهب جعفری", "Birth"), // decomposed hamza
                              }));
    const CalendarOccasions occasions = load();

    // Both rows of the day are known under different titles that the table maps to the same pair,
    // so they merge into one occasion, which keeps the holiday mark of the first row.
    const auto fathers = iranian(occasions, day(1405, 10, 1));
    ASSERT_EQ(fathers.size(), 1u);
    EXPECT_EQ(fathers[0].persianTitle, "روز پدر (تولد امام علی)");
    EXPECT_TRUE(fathers[0].isPublicHoliday);

    // Neither known to the table nor a holiday, so the day stays empty.
    EXPECT_TRUE(iranian(occasions, day(1405, 10, 2)).empty());
    // Unknown to the table, yet a holiday, so it appears under the titles of the row itself.
    const auto special = iranian(occasions, day(1405, 10, 3));
    ASSERT_EQ(special.size(), 1u);
    EXPECT_EQ(special[0].persianTitle, "تعطیل ویژه");
    EXPECT_EQ(special[0].englishTitle, "Special day off");
    // Days 4 and 5 differ in the zero-width non-joiner (U+200C) of the title. Without it there is
    // no match, and as the row is no holiday either, nothing is shown.
    EXPECT_TRUE(iranian(occasions, day(1405, 10, 4)).empty());
    ASSERT_EQ(iranian(occasions, day(1405, 10, 5)).size(), 1u);
    EXPECT_FALSE(iranian(occasions, day(1405, 10, 5))[0].isPublicHoliday);
    // A hamza written as a combining mark still finds its entry, as the shortened title shows.
    ASSERT_EQ(iranian(occasions, day(1405, 10, 6)).size(), 1u);
    EXPECT_EQ(iranian(occasions, day(1405, 10, 6))[0].persianTitle, "ولادت امام جعفر صادق");
}

// The file named for 1406 says 1405 inside. It counts for neither year: 1406 stays empty, and its
// row is not added to the one 1405 already has.
TEST_F(CalendarOccasionsTest, AnEditionOfAnotherYearIsIgnored)
{
    write(1405, edition(1405, {row(1, 1, "آغاز نوروز", "Nowruz", "true")}));
    write(1406, edition(1405, {row(1, 1, "آغاز نوروز", "Nowruz", "true")}));
    const CalendarOccasions occasions = load();
    EXPECT_EQ(occasions.on(day(1405, 1, 1)).size(), 1u);
    EXPECT_TRUE(occasions.on(day(1406, 1, 1)).empty());
    // The map is keyed by day, so a size of one shows that the mismatched file added no other day.
    EXPECT_EQ(occasions.annual.size(), 1u);
}

// An edition is taken whole or not at all. Several cases pair a bad row with a good one on 1
// Farvardin, and the good one must vanish too; the 1405 edition beside it must survive each time.
TEST_F(CalendarOccasionsTest, BrokenEditionsAreSkipped)
{
    const std::string good = row(1, 1, "آغاز نوروز", "Nowruz", "true");
    const struct {
        const char* name;
        std::string contents;
    } cases[] = {
        {"not JSON", "{\"year\":1406,"},
        {"row without en", edition(1406, {good, R"({"month":1,"day":2,"page":1,"fa":"عید نوروز"})"})},
        {"holiday not a Boolean", edition(1406, {good, row(1, 2, "عید نوروز", "Nowruz holiday", "\"yes\"")})},
        {"month not a number", edition(1406, {good, R"({"month":"1","day":2,"page":1,"fa":"عید نوروز","en":"x"})"})},
        {"no rows", R"({"year":1406,"source":"https://example.org/"})"},
        {"rows not an array", R"({"year":1406,"source":"https://example.org/","rows":{}})"},
    };
    write(1405, edition(1405, {good}));
    for (const auto& c : cases) {
        // Replaces the same file on each pass, so just one broken edition is present at a time.
        write(1406, c.contents);
        const CalendarOccasions occasions = load();
        EXPECT_TRUE(occasions.on(day(1406, 1, 1)).empty()) << c.name;
        EXPECT_EQ(occasions.on(day(1405, 1, 1)).size(), 1u) << c.name;
    }
}

// Absent and null both leave the row valid, unlike the string "yes" above, which costs the whole
// edition. The titles have to be ones the selection table knows, or these plain rows would be
// dropped for another reason.
TEST_F(CalendarOccasionsTest, HolidayMemberMayBeAbsentOrNull)
{
    write(1405, edition(1405, {
                                  row(2, 1, "روز بزرگداشت سعدی", "Saadi"),
                                  row(2, 10, "روز ملی خلیج فارس", "Persian Gulf", "null"),
                              }));
    const CalendarOccasions occasions = load();
    ASSERT_EQ(iranian(occasions, day(1405, 2, 1)).size(), 1u);
    EXPECT_FALSE(iranian(occasions, day(1405, 2, 1))[0].isPublicHoliday);
    ASSERT_EQ(iranian(occasions, day(1405, 2, 10)).size(), 1u);
}

// The row's page becomes the fragment of the edition's source: "#page=2" is replaced by
// "#page=12", and a missing fragment is added. Letters outside ASCII are percent-encoded as UTF-8,
// and text that is no URL comes back unchanged.
TEST_F(CalendarOccasionsTest, SourcePointsAtTheRowsPage)
{
    const struct {
        std::string source;
        std::string expected;
    } cases[] = {
        {"https://example.org/calendar.pdf#page=2", "https://example.org/calendar.pdf#page=12"},
        {"https://example.org/calendar.pdf", "https://example.org/calendar.pdf#page=12"},
        {"https://example.org/تقویم.pdf", "https://example.org/%D8%AA%D9%82%D9%88%DB%8C%D9%85.pdf#page=12"},
        {"not a url", "not a url"},
    };
    for (const auto& c : cases) {
        // Page 12 differs from the default of row() and from the fragment in the first source, so
        // the expected number can only come from the row.
        write(1405, edition(1405, {row(1, 13, "روز طبیعت", "Nature Day", "true", 12)}, c.source));
        const auto occasions = iranian(load(), day(1405, 1, 13));
        ASSERT_EQ(occasions.size(), 1u) << c.source;
        EXPECT_EQ(occasions[0].sourceURL, c.expected) << c.source;
    }
}

TEST_F(CalendarOccasionsTest, OnListsIranianThenInternational)
{
    // 1405-10-04 is 25 December 2026.
    write(1405, edition(1405, {row(10, 4, "شب یلدا", "Yalda")}));
    const CalendarOccasions occasions = load();
    const auto list = occasions.on(day(1405, 10, 4));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, "ir-1405-0");
    EXPECT_EQ(list[1].id, "christmas-2026");

    // Outside the verified years only the international table speaks.
    const auto other = occasions.on(*CivilDay::fromGregorian(2030, 12, 25));
    // No edition covers this day, so the list holds just what the international table computes for
    // its year.
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].id, "christmas-2030");
    EXPECT_TRUE(occasions.on(day(1404, 1, 2)).empty());
}

// Covers fixed dates and those that move with the year. Father's Day is the third Sunday of June,
// so 14 June 2026 is a week early. Programmers' Day is day 256: January to August have 243 days in
// a common year, giving 13 September, and 244 in a leap year, giving 12 September.
TEST(InternationalOccasions, FallOnTheirGregorianDays)
{
    const struct {
        int year, month, day;
        std::vector<std::string> ids;
    } cases[] = {
        {2026, 12, 25, {"christmas-2026"}},
        {2026, 1, 1, {"gregorian-new-year-2026"}},
        {2026, 6, 14, {}},                   // a Sunday, but the second one
        {2026, 6, 21, {"fathers-day-us-2026"}},
        {2026, 5, 10, {"mothers-day-us-2026"}},
        {2026, 5, 3, {}},
        {2024, 9, 12, {"programmers-day-2024"}},
        {2024, 9, 13, {}},
        {2025, 9, 13, {"programmers-day-2025"}},
        {2100, 9, 13, {"programmers-day-2100"}}, // divisible by 100, not by 400: common
        {2000, 9, 12, {"programmers-day-2000"}},
        {2027, 3, 8, {"international-womens-day-2027"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> ids;
        for (const auto& occasion : InternationalOccasions::on(*CivilDay::fromGregorian(c.year, c.month, c.day))) {
            ids.push_back(occasion.id);
            EXPECT_TRUE(occasion.isInternational);
            EXPECT_FALSE(occasion.isPublicHoliday);
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            EXPECT_EQ(occasion.sourceURL.rfind("https://", 0), 0u);
        }
        // Compares the whole list, so an extra occasion fails as surely as a missing one.
        EXPECT_EQ(ids, c.ids) << c.year << "-" << c.month << "-" << c.day;
    }
}

// The sets drop repeats, so sizes equal to the row count prove that no key and no source occurs
// twice. The check by index also ties the order of the table down.
TEST(InternationalOccasions, TableHasThirteenDistinctRows)
{
    const auto entries = InternationalOccasions::entries();
    ASSERT_EQ(entries.size(), 13u);
    std::set<std::string_view> keys;
    std::set<std::string_view> sources;
    for (const auto& entry : entries) {
        keys.insert(entry.key);
        sources.insert(entry.sourceURL);
    }
    EXPECT_EQ(keys.size(), 13u);
    EXPECT_EQ(sources.size(), 13u);
    EXPECT_EQ(entries[9].persianTitle, "روز برنامه\u200cنویس");
}

TEST(IranianOccasionSelection, Table)
{
    const auto table = IranianOccasionSelection::table();
    ASSERT_EQ(table.size(), 62u);
    std::set<std::string_view> sources;
    std::set<std::pair<std::string_view, std::string_view>> pairs;
    for (const auto& row : table) {
        sources.insert(row.sourceTitle);
        pairs.insert({row.persianTitle, row.englishTitle});
        // Looks each row up by its own source title. If a title stood twice with different
        // wording, one of the two rows would fail here.
        EXPECT_EQ(IranianOccasionSelection::selected(row.sourceTitle),
                  (OccasionTitles{std::string(row.persianTitle), std::string(row.englishTitle)}));
    }
    EXPECT_EQ(sources.size(), 62u);
    EXPECT_EQ(pairs.size(), 61u); // Imam Ali's birthday and Father's Day share one

    // The loop above only shows that lookup and table agree; these literals fix the wording
    // itself, down to the curly apostrophes.
    const struct {
        const char* source;
        const char* persian;
        const char* english;
    } telling[] = {
        {"آغاز نوروز", "نوروز", "Nowruz (Persian New Year)"},
        {"عید نوروز", "تعطیلات نوروز", "Nowruz holiday"},
        {"روز طبیعت", "سیزده\u200cبه\u200cدر (روز طبیعت)", "Sizdah Bedar (Nature Day)"},
        {"عید سعید فطر", "عید فطر", "Eid al-Fitr"},
        {"ولادت حضرت امام علی", "روز پدر (تولد امام علی)", "Father’s Day in Iran (Imam Ali’s birthday)"},
        {"روز پدر (ایران)", "روز پدر (تولد امام علی)", "Father’s Day in Iran (Imam Ali’s birthday)"},
        {"روز جهانی کودک", "روز کودک (ایران)", "Children’s Day in Iran"},
        {"روز مهندسی", "روز مهندس", "Engineers’ Day in Iran"},
        {"روز آتش\u200cنشانی و ایمنی", "روز آتش\u200cنشانی", "Firefighters’ Day in Iran"},
    };
    for (const auto& row : telling)
        EXPECT_EQ(IranianOccasionSelection::selected(row.source), (OccasionTitles{row.persian, row.english})) << row.source;

    // Matching is strict: a missing non-joiner, a trailing space and an empty title each find
    // nothing.
    EXPECT_FALSE(IranianOccasionSelection::selected("روز آتشنشانی و ایمنی"));
    EXPECT_FALSE(IranianOccasionSelection::selected("عید سعید فطر "));
    EXPECT_FALSE(IranianOccasionSelection::selected(""));
}

TEST(Occasion, TitleFallsBackToPersian)
{
    Occasion occasion{.id = "x", .persianTitle = "شب یلدا", .englishTitle = "Yalda Night", .sourceURL = "https://example.org/"};
    EXPECT_EQ(occasion.title(true), "شب یلدا");
    EXPECT_EQ(occasion.title(false), "Yalda Night");
    // With no English title, asking for English gives the Persian one, not an empty string.
    occasion.englishTitle.reset();
    EXPECT_EQ(occasion.title(false), "شب یلدا");
}

} // namespace
} // namespace tirak
