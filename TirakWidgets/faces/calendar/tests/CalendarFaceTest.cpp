/*
 * Checks the calendar face and its agenda at two levels. Plain tests call dayURL, dayCell and
 * selectAgenda and compare the returned values; tests on the fixture lay nodes out and look up
 * text runs, shapes and link regions in the resulting plan by tag. contextFor with layout
 * exercises the grid alone, while facePlan sends a whole face through WidgetSurface. The fixtures'
 * today is Tuesday 22 Ordibehesht 1405, so the expected dates, inks and labels can be written out
 * by hand.
 */
#include "TirakCore/views/testing/ViewTesting.h"
#include "TirakWidgets/faces/calendar/CalendarAgenda.h"
#include "TirakWidgets/faces/calendar/CalendarFace.h"
#include "TirakWidgets/faces/testing/FaceFixtures.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace tirak::widgets::face {
namespace {

using namespace fixtures;

// For laying out one piece without a surface; persian must match the entry's, since the cells take
// words from both.
FaceContext contextFor(WidgetFamily family, bool persian, RenderingMode rendering = RenderingMode::fullColor, bool dark = false)
{
    FaceContext context;
    context.family = family;
    context.persian = persian;
    context.rendering = rendering;
    context.dark = dark;
    return context;
}

// Takes the context from the surface instead of contextFor, so margins and rendering mode reach
// the face through the environment and the language comes from the entry.
FacePlan facePlan(const TirakEntry& entry, WidgetFamily family, const OccasionLookup& occasions,
                  RenderingMode rendering = RenderingMode::fullColor, QMarginsF margins = {16, 16, 16, 16})
{
    WidgetEnvironment environment;
    environment.family = family;
    environment.contentMargins = margins;
    environment.renderingMode = rendering;
    SurfaceInputs inputs;
    inputs.persian = entry.persian;
    inputs.background = WidgetBackgroundStyle::simple;
    const WidgetSurface surface(inputs, {.themeBackground = true}, environment);
    return surface.plan(calendarFace(entry, surface.context(), occasions));
}

// Repeats the key format of the face, whose own helper is local to its file. If the format changes
// there, it must change here too, or the lookups by tag find nothing.
QString key(const CivilDay& d)
{
    const auto g = d.gregorian();
    return QString::asprintf("%04d-%02d-%02d", int(g.year), int(g.month), int(g.day));
}

// Laying out text needs Qt's application object for its fonts, so tests that build a plan use this
// fixture; those that compare plain values use TEST.
class CalendarFaceTest : public ::testing::Test {
protected:
    void SetUp() override { viewtesting::application(); }
};

TEST(CalendarDayTest, DayLinksCarryTheGregorianDate)
{
    struct Case {
        CivilDay day;
        const char* url;
    };
    // 29 Esfand 1404 and 1 Farvardin 1405 are neighbouring days across the Solar Hijri new year.
    // 11 Dey 1405 is 1 January, where the Gregorian year changes inside a Solar Hijri one and both
    // month and day need zero padding.
    const Case cases[] = {
        {day(1405, 1, 1), "lomarin://date/2026-03-21"},
        {day(1405, 2, 22), "lomarin://date/2026-05-12"},
        {day(1404, 12, 29), "lomarin://date/2026-03-20"},
        {day(1405, 10, 11), "lomarin://date/2027-01-01"},
    };
    for (const auto& c : cases) EXPECT_EQ(dayURL(c.day).toString(), c.url);
}

TEST(CalendarDayTest, CellStatesInksAndSpokenValue)
{
    // The last two flags of occasion mark it international and provisional, so the holiday on 23
    // Ordibehesht is only a projected one.
    const auto occasions = [](const CivilDay& d) -> std::vector<Occasion> {
        if (d == day(1405, 2, 22)) return {occasion("h", "Holiday", true)};
        if (d == day(1405, 2, 23)) return {occasion("p", "Projected", true, false, true)};
        if (d == day(1405, 1, 31)) return {occasion("prev", "Previous month holiday", true)};
        return {};
    };
    struct Case {
        const char* name;
        CivilDay cell;
        bool persian;
        bool inMonth, today, holiday;
        const char* label;
        const char* value;
    };
    // 22 Khordad has the same day number as today and shows that the month counts too.
    const Case cases[] = {
        {"today and a holiday", day(1405, 2, 22), false, true, true, true, "Tuesday 22 Ordibehesht 1405", "Today, Public holiday"},
        {"in Persian", day(1405, 2, 22), true, true, true, true, "سه\u200cشنبه ۲۲ اردیبهشت ۱۴۰۵", "امروز، تعطیل رسمی"},
        {"provisional holiday", day(1405, 2, 23), false, true, false, false, "Wednesday 23 Ordibehesht 1405", ""},
        {"previous month's holiday", day(1405, 1, 31), false, false, false, true, "Monday 31 Farvardin 1405", "Public holiday"},
        {"same day number, next month", day(1405, 3, 22), false, false, false, false, "Friday 22 Khordad 1405", ""},
    };
    for (const auto& c : cases) {
        // The entry stays on today and only the examined date changes, so inMonth is judged
        // against Ordibehesht.
        TirakEntry entry = entryOn(today(), c.persian);
        const DayCell cell = dayCell(c.cell, entry, occasions);
        EXPECT_EQ(cell.inMonth, c.inMonth) << c.name;
        EXPECT_EQ(cell.today, c.today) << c.name;
        EXPECT_EQ(cell.holiday, c.holiday) << c.name;
        EXPECT_EQ(cell.accessibilityLabel, QString::fromUtf8(c.label)) << c.name;
        EXPECT_EQ(cell.accessibilityValue, QString::fromUtf8(c.value)) << c.name;
    }
}

TEST_F(CalendarFaceTest, GridColoursFridaysHolidaysAndNeighbouringDays)
{
    // One holiday inside the month and one before it. Ordibehesht 1405 begins on a Tuesday, so the
    // first grid row opens with 29, 30 and 31 Farvardin, which puts the second date in the grid.
    const auto occasions = [](const CivilDay& d) -> std::vector<Occasion> {
        if (d == day(1405, 2, 25)) return {occasion("friday-holiday", "Holiday on a Friday", true)};
        if (d == day(1405, 1, 31)) return {occasion("prev", "Previous month holiday", true)};
        return {};
    };
    for (const bool persian : {false, true}) {
        const TirakEntry entry = entryOn(today(), persian);
        const FaceContext context = contextFor(WidgetFamily::systemLarge, persian);
        // The direction comes from the context, so Persian is laid out from right to left and the
        // columns are mirrored.
        const FacePlan plan = layout(monthGrid(entry, context, occasions, false, false), {332, 300}, context.direction());
        // The calendar core's seventh column is Friday.
        const auto grid = entry.day.monthGrid();
        // Visits the last column of each row. monthGrid colours its seventh heading by position,
        // so this ties that position to Friday.
        for (std::size_t i = 6; i < grid.size(); i += 7) EXPECT_EQ(grid[i].weekday(), 6) << grid[i];
        const auto headings = plan.tagged<TextRun>("grid.heading");
        ASSERT_EQ(headings.size(), 7u);
        for (std::size_t i = 0; i < 7; ++i)
            EXPECT_EQ(headings[i]->color, i == 6 ? context.holidayInk() : context.widgetMuted()) << i;
        // Friday sits at the trailing edge: right in English, left in Persian.
        const qreal fridayX = headings[6]->rect.center().x();
        const qreal saturdayX = headings[0]->rect.center().x();
        EXPECT_EQ(fridayX > saturdayX, !persian);

        // The date must be in the grid, since front() needs at least one match.
        const auto ink = [&](const CivilDay& d) { return plan.tagged<TextRun>("day." + key(d)).front()->color; };
        EXPECT_EQ(ink(day(1405, 2, 25)), context.holidayInk()) << "a holiday Friday";
        // A Friday colours only its heading; the day itself needs a holiday to get the holiday
        // ink.
        EXPECT_EQ(ink(day(1405, 2, 18)), context.primary()) << "an ordinary Friday";
        EXPECT_EQ(ink(day(1405, 1, 31)), context.adjacentDayInk()) << "the previous month's holiday";
        // The adjacent ink does not show the holiday, so the spoken text has to carry it.
        EXPECT_EQ(plan.region("day." + key(day(1405, 1, 31)))->accessibilityText,
                  persian ? QStringLiteral("دوشنبه ۳۱ فروردین ۱۴۰۵، تعطیل رسمی")
                          : QStringLiteral("Monday 31 Farvardin 1405, Public holiday"));
    }
}

TEST_F(CalendarFaceTest, TodayIsWhiteOnAFilledCircleOnlyInFullColour)
{
    const auto holidayToday = [](const CivilDay& d) -> std::vector<Occasion> {
        if (d == today()) return {occasion("h", "Holiday", true)};
        return {};
    };
    struct Case {
        RenderingMode rendering;
        bool holiday;
    };
    // The vibrant case adds a holiday to show that the number keeps the holiday ink where no
    // filled marker lies behind it. The other two pass an empty lookup, which dayCell takes as no
    // occasions.
    for (const auto c : {Case{RenderingMode::fullColor, false}, Case{RenderingMode::accented, false},
                         Case{RenderingMode::vibrant, true}}) {
        const FaceContext context = contextFor(WidgetFamily::systemLarge, false, c.rendering);
        const TirakEntry entry = entryOn(today(), false);
        const FacePlan plan = layout(monthGrid(entry, context, c.holiday ? OccasionLookup(holidayToday) : OccasionLookup(), false, false),
                                     {332, 300}, Qt::LeftToRight);
        const TextRun& number = *plan.tagged<TextRun>("day." + key(today())).front();
        const ShapeItem& marker = *plan.tagged<ShapeItem>("today.marker").front();
        EXPECT_EQ(number.font.weight(), QFont::Bold);
        if (c.rendering == RenderingMode::fullColor) {
            EXPECT_EQ(number.color, QColor(Qt::white));
            EXPECT_EQ(marker.fill.color(), context.selectedFill());
            EXPECT_EQ(marker.strokeWidth, 0);
        } else {
            EXPECT_EQ(number.color, c.holiday ? context.holidayInk() : context.primary());
            EXPECT_EQ(marker.fill.style(), Qt::NoBrush);
            EXPECT_DOUBLE_EQ(marker.strokeWidth, 1.3);
        }
        // The marker has a fixed diameter while the number's frame fills the column, so equal
        // centres show that it is not pinned to an edge.
        EXPECT_NEAR(marker.rect.center().x(), number.rect.center().x(), 0.01);
    }
}

TEST_F(CalendarFaceTest, MediumGridTightensForSixWeekMonths)
{
    // Searches the year for one month of each length. In 1405 Farvardin starts on a Saturday and
    // its 31 days fit in five rows, while Khordad starts on a Friday, so 6 leading days plus 31
    // need six.
    std::optional<CivilDay> six, five;
    for (std::int64_t month = 1; month <= 12; ++month) {
        const CivilDay first = day(1405, month, 1);
        if (first.monthWeekCount() == 6 && !six) six = first;
        if (first.monthWeekCount() == 5 && !five) five = first;
    }
    ASSERT_TRUE(six && five);
    struct Case {
        CivilDay day;
        int weeks;
        qreal marker;
    };
    // The marker's diameter equals the compact row height, so it reveals which height was chosen:
    // 15 when tight, 18 otherwise.
    for (const auto& c : {Case{*six, 6, 15}, Case{*five, 5, 18}}) {
        const FacePlan plan = facePlan(entryOn(c.day, false), WidgetFamily::systemMedium, {});
        int dayRegions = 0;
        // The prefix keeps the face's own link out of the count.
        for (const auto& region : plan.regions) dayRegions += region.identifier.startsWith("day.") ? 1 : 0;
        EXPECT_EQ(dayRegions, c.weeks * 7) << c.day;
        const auto marker = plan.tagged<ShapeItem>("today.marker");
        ASSERT_EQ(marker.size(), 1u);
        EXPECT_EQ(marker.front()->rect.size(), QSizeF(c.marker, c.marker)) << c.day;
        // The whole face links to today, under the day cells.
        EXPECT_EQ(plan.regions.front().url, dayURL(c.day));
        // The plan is 364 by 170 at this size; a grid that grew too tall would push a link past
        // the edge.
        for (const auto& region : plan.regions) EXPECT_TRUE(QRectF(0, 0, 364, 170).contains(region.rect)) << region.identifier.toStdString();
    }
}

TEST_F(CalendarFaceTest, EveryFamilyShowsItsOwnParts)
{
    for (const bool persian : {false, true}) {
        const TirakEntry entry = sampleEntry(persian);
        const FacePlan small = facePlan(entry, WidgetFamily::systemSmall, sampleOccasions());
        const FacePlan medium = facePlan(entry, WidgetFamily::systemMedium, sampleOccasions());
        const FacePlan large = facePlan(entry, WidgetFamily::systemLarge, sampleOccasions());
        // Small: the day stamp with the year and the week strip from Saturday.
        EXPECT_EQ(small.text("calendar.year"), persian ? QStringLiteral("۱۴۰۵") : QStringLiteral("1405"));
        EXPECT_EQ(small.tagged<TextRun>("strip.heading").size(), 7u);
        EXPECT_TRUE(small.tagged<TextRun>("agenda.row").empty());
        EXPECT_EQ(small.text("calendar.gregorian"), persian ? QStringLiteral("برابر با ۱۲ مه") : QStringLiteral("May 12"));
        // Medium: grid, stamp without the year, two agenda rows at most.
        EXPECT_TRUE(medium.tagged<TextRun>("calendar.year").empty());
        EXPECT_FALSE(medium.tagged<TextRun>("grid.heading").empty());
        EXPECT_FALSE(medium.tagged<TextRun>("agenda.row").empty());
        // Large: the agenda's date line and up to three rows.
        EXPECT_EQ(large.text("agenda.date"), QString::fromStdString(entry.day.agendaDateLabel(persian)));
        EXPECT_EQ(large.tagged<TextRun>("agenda.row").size(), 3u);
        // The extra 0.5 allows for fractional text positions.
        for (const auto* plan : {&small, &medium, &large})
            for (const auto* run : plan->texts())
                EXPECT_LE(run->rect.right(), plan->size.width() + 0.5) << run->text.toStdString();
    }
}

TEST_F(CalendarFaceTest, MediumAgendaFallsBackToOneRowWhenTwoDoNotFit)
{
    TirakEntry entry = entryOn(today(), false);
    // Both titles wrap onto two lines in the 114-wide column, and each line is a text run of its
    // own, so two rows give four runs and one row gives two.
    entry.events = {event("long", "A very long personal event title that needs both of its lines to be read")};
    entry.cards = {task(1, "Another long task title due today that also wraps onto two lines", TaskColumn::todo, 0, today())};
    struct Case {
        qreal topMargin;
        std::vector<QString> starts;
    };
    // A top margin of 34 instead of 16 cuts the content height from 138 to 120, and two rows no
    // longer fit. The single row is the event, because events reserve before tasks.
    for (const auto& c : {Case{16, {"A very", "personal", "Another", "task"}}, Case{34, {"A very", "personal"}}}) {
        const FacePlan plan = facePlan(entry, WidgetFamily::systemMedium, {}, RenderingMode::fullColor, {16, c.topMargin, 16, 16});
        const auto rows = plan.tagged<TextRun>("agenda.row");
        ASSERT_EQ(rows.size(), c.starts.size()) << c.topMargin;
        for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_TRUE(rows[i]->text.startsWith(c.starts[i])) << c.topMargin;
        if (c.topMargin == 16) {
            EXPECT_LE(rows.back()->rect.bottom(), 170 - 16 + 0.5);
        }
    }
}

// How many items of each kind to generate, and the rows expected from them in order. Ids count up
// from 1 within a kind: o1, h1, e1, t1.
struct AgendaCase {
    const char* name;
    int limit;
    int ordinary;
    int holidays;
    int events;
    int tasks;
    std::vector<QString> rows; // ids
};

TEST(CalendarAgendaTest, RowsForALimit)
{
    // In "2: two occasions, event, task" the event and the task each reserve a row, which leaves 0
    // for ordinary occasions. In "1: three occasions" nothing is reserved, so the first occasion
    // takes the row.
    const std::vector<AgendaCase> cases = {
        {"1: occasion, event, task", 1, 1, 0, 1, 1, {"e1"}},
        {"1: holiday, event, task", 1, 0, 1, 1, 1, {"h1"}},
        {"1: occasion, task", 1, 1, 0, 0, 1, {"t1"}},
        {"1: three occasions", 1, 3, 0, 0, 0, {"o1"}},
        {"2: two occasions, event, task", 2, 2, 0, 1, 1, {"e1", "t1"}},
        {"2: holiday, event, task", 2, 0, 1, 1, 1, {"h1", "e1"}},
        {"2: holiday, two tasks", 2, 0, 1, 0, 2, {"h1", "t1"}},
        {"2: three events, two tasks", 2, 0, 0, 3, 2, {"e1", "t1"}},
        {"3: two occasions, two events, two tasks", 3, 2, 0, 2, 2, {"o1", "e1", "t1"}},
        {"3: occasion, five events", 3, 1, 0, 5, 0, {"o1", "e1", "e2"}},
        {"3: four occasions, holidays first", 3, 3, 1, 0, 0, {"h1", "o1", "o2"}},
        {"3: five events", 3, 0, 0, 5, 0, {"e1", "e2", "e3"}},
    };
    for (const auto& c : cases) {
        std::vector<Occasion> occasions;
        // Ordinary occasions go in before the holidays, so h1 can lead only if selectAgenda moves
        // it forward.
        for (int i = 1; i <= c.ordinary; ++i) occasions.push_back(occasion("o" + std::to_string(i), "Occasion", false));
        for (int i = 1; i <= c.holidays; ++i) occasions.push_back(occasion("h" + std::to_string(i), "Holiday", true));
        TirakEntry entry = entryOn(today(), false);
        for (int i = 1; i <= c.events; ++i) entry.events.push_back(event("e" + std::to_string(i), "Event"));
        for (int i = 1; i <= c.tasks; ++i) entry.cards.push_back(task(i, "t" + std::to_string(i), TaskColumn::todo, i, today()));
        std::vector<QString> ids;
        // A task's row id comes from its numeric id, so the title, which holds t1 and so on, is
        // compared instead.
        for (const auto& row : selectAgenda(occasions, entry, c.limit).rows)
            ids.push_back(row.kind == AgendaRow::Kind::task ? row.title : row.id);
        EXPECT_EQ(ids, c.rows) << c.name;
    }
}

TEST(CalendarAgendaTest, RowLooksAndTheTasksThatCount)
{
    TirakEntry entry = entryOn(today(), true);
    // Three of the four drop out, being done, due tomorrow or without a date, which leaves the one
    // in progress.
    entry.cards = {task(1, "done today", TaskColumn::done, 0, today()), task(2, "tomorrow", TaskColumn::todo, 0, today().addingDays(1)),
                   task(3, "undated", TaskColumn::todo, 1), task(4, "in progress today", TaskColumn::inProgress, 0, today())};
    const std::vector<Occasion> occasions = {occasion("intl", "World day", false, true),
                                             occasion("projected", "Projected holiday", true, false, true)};
    // The holiday lowers base to 2, the task reserves one row, and the other two go to the
    // occasions.
    const Agenda agenda = selectAgenda(occasions, entry, 3);
    ASSERT_EQ(agenda.rows.size(), 3u);
    // The provisional holiday still counts as a holiday here: first, flagged, prefixed.
    EXPECT_EQ(agenda.rows[0].id, "projected");
    EXPECT_EQ(agenda.rows[0].icon, "flag.fill");
    EXPECT_TRUE(agenda.rows[0].holiday);
    EXPECT_EQ(agenda.rows[0].title, QStringLiteral("Projected holiday (fa) · پیش\u200cبینی"));
    EXPECT_EQ(agenda.rows[0].accessibility, QStringLiteral("تعطیل رسمی ایران، Projected holiday (fa) · پیش\u200cبینی"));
    EXPECT_EQ(agenda.rows[1].icon, "globe");
    EXPECT_EQ(agenda.rows[2].title, "in progress today");
    EXPECT_EQ(agenda.rows[2].icon, "checklist");

    entry.persian = false;
    entry.cards.clear();
    // Neither a holiday nor international, yet provisional: the suffix does not depend on the
    // holiday flag.
    const Agenda english = selectAgenda({occasion("p", "Projected", false, false, true)}, entry, 1);
    EXPECT_EQ(english.rows.at(0).title, "Projected · projected");
    EXPECT_EQ(english.rows.at(0).icon, "sun.max");
}

TEST(CalendarAgendaTest, EmptyDaySaysSoAndNamesAFailedTaskRead)
{
    struct Case {
        bool persian;
        bool failed;
        bool hasEvent;
        std::optional<QString> text;
    };
    // A failed read is reported only when there is nothing else to show; the last case has an
    // event, so it gets a row and no text.
    const Case cases[] = {
        {false, false, false, QStringLiteral("No items today")},
        {true, false, false, QStringLiteral("برنامه\u200cای برای امروز نیست")},
        {false, true, false, QStringLiteral("Tasks unavailable")},
        {true, true, false, QStringLiteral("کارها در دسترس نیستند")},
        {false, true, true, std::nullopt},
    };
    for (const auto& c : cases) {
        TirakEntry entry = entryOn(today(), c.persian);
        entry.taskReadFailed = c.failed;
        if (c.hasEvent) entry.events.push_back(event("e", "Event"));
        const Agenda agenda = selectAgenda({}, entry, 2);
        EXPECT_EQ(agenda.emptyText, c.text);
        // Rows and text exclude each other: exactly one of them is present in each case.
        EXPECT_EQ(agenda.rows.empty(), c.text.has_value());
    }
}

} // namespace
} // namespace tirak::widgets::face
