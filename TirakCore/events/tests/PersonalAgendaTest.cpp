/*
 * Tests how calendar events are read for a span of Persian days and how widgets obtain theirs. The
 * fixture tests connect a store over sample calendars, read through PersonalAgenda, and reduce the
 * result to title, all-day flag and start before comparing. Other tests build their own store,
 * because they need it unconnected or filled with special events. The widget tests first drive the
 * access and selection checks with scripted callbacks, then run the real read in a child process
 * that shares only files and environment with the test. Reads give nothing until the store is
 * connected, so that step comes first wherever events are expected.
 */
#include "TirakCore/events/EventDayIndex.h"
#include "TirakCore/events/PersonalAgenda.h"
#include "TirakCore/events/tests/EventTestSupport.h"
#include "TirakCore/storage/SharedSpace.h"
#include "TirakCore/testing/ChildProcess.h"
#include "TirakCore/testing/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>

namespace tirak {
namespace {

namespace fs = std::filesystem;
using testing::CalendarHome;
using testing::persianDay;
using testing::tehran;
using testing::tehranAt;
using testing::utcAt;

// The part of an event that the list comparisons look at. Ids, ends and colours are left out, so
// tests that care about them check those fields separately.
struct Listed {
    std::string title;
    bool allDay;
    Date start;

    bool operator==(const Listed&) const = default;
};

// GoogleTest finds this operator by argument-dependent lookup and prints readable entries when a
// list comparison fails, instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Listed& listed)
{
    return out << '{' << listed.title << (listed.allDay ? " all-day " : " ") << secondsSince1970(listed.start) << '}';
}

// Keeps the order of the events, so comparing the result with a vector checks the sorting as well
// as the contents.
std::vector<Listed> listed(const std::vector<SharedEvent>& events)
{
    std::vector<Listed> result;
    for (const auto& event : events) result.push_back({event.title, event.allDay, event.start});
    return result;
}

// 1 Farvardin 1405 is 21 March 2026, 31 Farvardin 20 April, 1 Ordibehesht 21 April.
std::vector<SharedEvent> readFarvardin(const CalendarStore& store)
{
    // Both end days are included. The nullopt selection stands for every calendar, unlike an empty
    // set, which selects none.
    return PersonalAgenda::read(store, persianDay(1405, 1, 1), persianDay(1405, 1, 31), std::nullopt, tehran);
}

class PersonalAgendaTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the fixture's tests do not run
    // against an unconnected store.
    void SetUp() override { ASSERT_TRUE(store.connect()); }

    // Gives the first calendar with this title, or an empty string when there is none; a caller
    // that selects by the result should check for that first.
    std::string calendarID(const std::string& title) const
    {
        for (const auto& calendar : store.calendars())
            if (calendar.title == title) return calendar.identifier;
        return {};
    }

    // The order of these members matters: the store is constructed from the home's folders and the
    // preferences, and the preferences from the settings folder. Destruction runs in reverse, so
    // the store goes before what it was built on.
    CalendarHome home;
    testing::TempDir settings;
    Preferences preferences{settings / "preferences.json"};
    CalendarStore store{home.folders(), preferences};
};

TEST_F(PersonalAgendaTest, ReadsARangeSortedAllDayFirstThenByStart)
{
    const auto events = readFarvardin(store);
    // Trip on 19 April comes before the timed events of March because the all-day flag outranks
    // the start. Among the timed ones, 10:00 UTC is 13:30 in Tehran and so precedes the moved
    // standup at 14:00.
    EXPECT_EQ(listed(events), (std::vector<Listed>{
                                  {"Nowruz", true, tehranAt(2026, 3, 21)},
                                  {"Trip", true, tehranAt(2026, 4, 19)},
                                  {"\u2014", false, utcAt(2026, 3, 24, 10)}, // untitled
                                  {"Standup (moved)", false, tehranAt(2026, 3, 24, 14)},
                                  {"Dinner", false, tehranAt(2026, 3, 25, 18)}, // floating, read in Tehran
                                  {"Standup", false, tehranAt(2026, 3, 30, 9)},
                                  {"Standup", false, tehranAt(2026, 4, 6, 9)},
                              }));
    const std::string work = calendarID("Work");
    // Index 3 is the place in the sorted list above. The number in its id counts from 1 January
    // 2001 UTC: 9212 days give 795916800 seconds, and 05:30 adds 19800, making 795936600. The new
    // start on 24 March does not enter into it.
    const auto& moved = events[3];
    // The moved occurrence keeps the id of its original slot, 23 March 05:30 UTC.
    EXPECT_EQ(moved.id, work + "|standup@tirak.test|795936600.0");
    EXPECT_EQ(moved.calendarID, work);
    EXPECT_EQ(moved.colorHex, "FF2968");
    EXPECT_EQ(events[0].colorHex, "40E0D0");
    EXPECT_EQ(events[0].allDayStart, persianDay(1405, 1, 1));
    // The end day is exclusive: Nowruz covers 1 Farvardin alone, yet ends on the 2nd.
    EXPECT_EQ(events[0].allDayEnd, persianDay(1405, 1, 2));
    // Both are occurrences of one weekly title; the start time within the id is what keeps them
    // apart.
    EXPECT_NE(events[5].id, events[6].id);
}

TEST_F(PersonalAgendaTest, AllDayEventOverAMonthBoundaryIsFiledOnEachOfItsDays)
{
    const CivilDay from = persianDay(1405, 1, 25);
    const CivilDay through = persianDay(1405, 2, 5);
    const auto events = PersonalAgenda::read(store, from, through, std::nullopt, tehran);
    // Fatal on a mismatch, since the lines below index the first event.
    ASSERT_EQ(listed(events), (std::vector<Listed>{{"Trip", true, tehranAt(2026, 4, 19)}}));
    EXPECT_EQ(events[0].allDayStart, persianDay(1405, 1, 30));
    EXPECT_EQ(events[0].allDayEnd, persianDay(1405, 2, 2));

    // Farvardin has 31 days, so a trip from the 30th to the exclusive 2 Ordibehesht falls on the
    // 30th, the 31st and the 1st. The range spans twelve days, and the comparison also requires
    // that the nine without events have no entry in the index.
    const EventDayIndex index(events, from, through, tehran);
    std::vector<CivilDay> filed;
    for (const auto& [day, dayEvents] : index.byDay) filed.push_back(day);
    EXPECT_EQ(filed, (std::vector{persianDay(1405, 1, 30), persianDay(1405, 1, 31), persianDay(1405, 2, 1)}));
}

TEST_F(PersonalAgendaTest, ADayHoldsOnlyItsOwnEventsThoughTheWindowIsWider)
{
    // 4 Farvardin is 24 March; the floating dinner of the 25th came in with the widened window.
    const CivilDay day = persianDay(1405, 1, 4);
    const auto events = PersonalAgenda::read(store, day, day, std::nullopt, tehran);
    EXPECT_EQ(listed(events), (std::vector<Listed>{{"\u2014", false, utcAt(2026, 3, 24, 10)},
                                                   {"Standup (moved)", false, tehranAt(2026, 3, 24, 14)}}));
}

TEST_F(PersonalAgendaTest, SelectionAndRangeRefusals)
{
    const CivilDay from = persianDay(1405, 1, 1);
    const CivilDay through = persianDay(1405, 1, 31);
    const std::string family = calendarID("Family");
    // Without this check a missing calendar would turn the selection into a set holding an empty
    // id, and the comparison below would fail for a misleading reason.
    ASSERT_FALSE(family.empty());

    const auto selected = PersonalAgenda::read(store, from, through, std::set{family}, tehran);
    EXPECT_EQ(listed(selected), (std::vector<Listed>{{"Nowruz", true, tehranAt(2026, 3, 21)},
                                                     {"Trip", true, tehranAt(2026, 4, 19)},
                                                     {"\u2014", false, utcAt(2026, 3, 24, 10)}}));

    // Each row spoils one thing and keeps the rest valid, so an empty result can be traced to the
    // selection or the range it names.
    const struct {
        const char* name;
        CivilDay from;
        CivilDay through;
        std::optional<std::set<std::string>> calendars;
    } empties[] = {
        {"empty selection", from, through, std::set<std::string>{}},
        {"only unknown calendars", from, through, std::set<std::string>{"no-such-calendar"}},
        {"reversed range", through, from, std::nullopt},
    };
    for (const auto& c : empties)
        EXPECT_TRUE(PersonalAgenda::read(store, c.from, c.through, c.calendars, tehran).empty()) << c.name;

    // The stop is requested before the read begins. The same range without a token yields seven
    // events, so the emptiness comes from the token.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(PersonalAgenda::read(store, from, through, std::nullopt, tehran, stop.get_token()).empty());
}

// Does without the fixture, whose SetUp would already have connected. The second read of the same
// store shows that the first was empty for want of access, not of events.
TEST(PersonalAgenda, NothingWithoutReadAccess)
{
    CalendarHome home;
    testing::TempDir settings;
    Preferences preferences(settings / "preferences.json");
    CalendarStore store(home.folders(), preferences);
    EXPECT_TRUE(readFarvardin(store).empty());
    ASSERT_TRUE(store.connect());
    EXPECT_FALSE(readFarvardin(store).empty());
}

// B is written ahead of A in the file, so getting A first shows that the id breaks the tie.
// Backwards ends at 07:00, before its 09:00 start, and is dropped, while A and B, which have no
// DTEND, stay.
TEST(PersonalAgenda, EqualStartsAreOrderedByIdAndEndsBeforeStartsDropped)
{
    testing::TempDir folder;
    testing::writeFile(folder / "c.ics",
                       "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
                       "BEGIN:VEVENT\r\nUID:b\r\nSUMMARY:B\r\nDTSTART:20260324T080000Z\r\nEND:VEVENT\r\n"
                       "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:A\r\nDTSTART:20260324T080000Z\r\nEND:VEVENT\r\n"
                       "BEGIN:VEVENT\r\nUID:c\r\nSUMMARY:Backwards\r\nDTSTART:20260324T090000Z\r\n"
                       "DTEND:20260324T070000Z\r\nEND:VEVENT\r\n"
                       "BEGIN:VEVENT\r\nUID:d\r\nSUMMARY:Late all-day\r\nDTSTART;VALUE=DATE:20260326\r\nEND:VEVENT\r\n"
                       "END:VCALENDAR\r\n");
    Preferences preferences(folder / "preferences.json");
    // The test writes nothing under the first path; the events come from the folder in the list,
    // which also holds the preferences file.
    CalendarStore store({folder / "none", {folder.path()}}, preferences);
    ASSERT_TRUE(store.connect());
    const auto events =
        PersonalAgenda::read(store, persianDay(1405, 1, 1), persianDay(1405, 1, 10), std::nullopt, tehran);
    std::vector<std::string> titles;
    for (const auto& event : events) titles.push_back(event.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Late all-day", "A", "B"}));
}

// Channels are clamped to 0 through 1 and NaN counts as 0, so 1.7, -0.3 and NaN give FF, 00 and
// 00. A missing colour falls back to 347760.
TEST(PersonalAgenda, ColourText)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        std::optional<CalendarColor> color;
        const char* text;
    } cases[] = {
        {CalendarColor{1, 0, 0}, "FF0000"},
        {CalendarColor{0.5, 0.5, 0.5}, "808080"}, // 127.5 rounds away from zero
        {CalendarColor{1.7, -0.3, nan}, "FF0000"},
        {CalendarColor{0x34 / 255.0, 0x77 / 255.0, 0x60 / 255.0}, "347760"},
        {std::nullopt, "347760"},
    };
    for (const auto& c : cases) EXPECT_EQ(PersonalAgenda::colorHex(c.color), c.text);
}

// The seconds keep their fraction and show at least one decimal, so 1500 ms becomes 1.5 and the
// reference itself 0.0. Instants before the reference are negative.
TEST(PersonalAgenda, EventIdsCarryTheOccurrenceAsSecondsSince2001)
{
    const Date reference = dateFromSecondsSinceReferenceDate(0);
    EXPECT_EQ(PersonalAgenda::eventID("c", "e", reference + std::chrono::seconds(795936600)), "c|e|795936600.0");
    EXPECT_EQ(PersonalAgenda::eventID("c", "e", reference + std::chrono::milliseconds(1500)), "c|e|1.5");
    EXPECT_EQ(PersonalAgenda::eventID("c", "e", reference - std::chrono::seconds(86400)), "c|e|-86400.0");
    EXPECT_EQ(PersonalAgenda::eventID("c", "e", reference), "c|e|0.0");
}

// The id doubles as the title, and the times are the same for all, so only the calendar
// distinguishes these events to a filter.
SharedEvent widgetEvent(const std::string& id, std::optional<std::string> calendar)
{
    return SharedEvent(id, id, utcAt(2026, 3, 24, 8), utcAt(2026, 3, 24, 9), false, "347760", std::move(calendar),
                       TimeZoneID::utc());
}

TEST(SharedSpaceWidgetEvents, FollowsAccessAndTheSelectionBeforeAndAfterTheRead)
{
    using Selection = SharedSpace::CalendarSelection;
    // The event without a calendar passes when all calendars are selected, but not once the
    // selection names particular ones.
    const std::vector<SharedEvent> read = {widgetEvent("a1", "a"), widgetEvent("b1", "b"),
                                           widgetEvent("none", std::nullopt)};
    // The refusal rows turn permissive in their second answer, so they fail if the first answer is
    // not acted on before the read.
    const struct {
        const char* name;
        std::vector<bool> access; // before and after the read
        std::vector<Selection> selections;
        bool readRuns;
        std::vector<std::string> ids;
    } cases[] = {
        {"no access", {false, true}, {std::nullopt, std::nullopt}, false, {}},
        {"empty selection", {true, true}, {std::set<std::string>{}, std::nullopt}, false, {}},
        {"all calendars", {true, true}, {std::nullopt, std::nullopt}, true, {"a1", "b1", "none"}},
        {"access gone during the read", {true, false}, {std::nullopt, std::nullopt}, true, {}},
        {"selection changed during the read", {true, true}, {std::nullopt, std::set<std::string>{"b"}}, true, {"b1"}},
        {"selection emptied during the read", {true, true}, {std::set<std::string>{"a"}, std::set<std::string>{}}, true,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // These count the questions asked. The index stops at the last answer, so further
        // questions repeat it; the lists must therefore not be empty.
        size_t accessAsked = 0;
        size_t selectionAsked = 0;
        // Two layers of optional: the outer one tells whether the read ran, the inner one is the
        // selection it received, which may itself be nullopt for all calendars.
        std::optional<Selection> readWith;
        const auto events = SharedSpace::widgetEvents(
            [&] { return c.access.at(std::min(accessAsked++, c.access.size() - 1)); },
            [&] { return c.selections.at(std::min(selectionAsked++, c.selections.size() - 1)); },
            [&](const Selection& selection) {
                // Returns all three events whatever the selection, so any filtering seen in the
                // result was done by widgetEvents after the read.
                readWith = selection;
                return read;
            });
        std::vector<std::string> ids;
        for (const auto& event : events) ids.push_back(event.id);
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(readWith.has_value(), c.readRuns);
        if (readWith) {
            EXPECT_EQ(*readWith, c.selections.front());
        }
    }
}

// The widgets' read in a real process: arguments are the data and config
// folders, the configuration file, the zone and the file to write the events to.
TIRAK_CHILD_ROLE("shared-space-events")
{
    ::setenv("XDG_DATA_HOME", args.at(0).c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", args.at(1).c_str(), 1);
    ::setenv("TIRAK_CONFIG", args.at(2).c_str(), 1);
    ::setenv("TZ", args.at(3).c_str(), 1);
    // Starts as an array so that a day without events is still written as valid JSON, which the
    // parent tells apart from an unreadable file.
    Json coded = Json::array();
    for (const auto& event : SharedSpace::events(persianDay(1405, 1, 4))) coded.push_back(event.toJson());
    testing::writeFile(args.at(4), dumpJson(coded));
    return 0;
}

TEST(SharedSpaceEvents, WidgetsReadTheSelectedCalendarsOfADayInTheirOwnProcess)
{
    CalendarHome home;
    testing::TempDir root;
    const std::string group = "group.test.events";
    const fs::path config = root / "tirak.conf";
    testing::writeFile(config, R"({"calendarFolders": [")" + home.added().string() + R"("]})");
    // Lies where the child will look, given the config folder and the group name passed to it
    // below. Settings written here thus reach the other process through the file.
    Preferences shared(root / "config" / group / "preferences.json");
    // A separate file keeps the store that merely lists calendars away from the preferences shared
    // with the child.
    Preferences probe(root / "probe.json");
    const auto calendars = CalendarStore(home.folders(), probe).calendars();
    ASSERT_EQ(calendars.size(), 3u);
    const std::string family = calendars[2].identifier;

    // Runs one fresh child and returns the titles it wrote. The checks inside are EXPECTs because
    // GoogleTest's ASSERT macros need a function returning void.
    const auto run = [&]() -> std::vector<std::string> {
        const fs::path out = root / "events.json";
        auto child = testing::ChildProcess::start(
            "shared-space-events",
            {home.data().string(), (root / "config").string(), config.string(), "Asia/Tehran", out.string()},
            {"TIRAK_APP_GROUP=" + group, "TIRAK_LOCAL_BUILD=1", "TIRAK_DIRECT_DISTRIBUTION=0"});
        // Waiting comes before reading, as the output is complete only after the child exits. The
        // path is reused between runs, so the status also guards against taking an earlier run's
        // file for this one.
        EXPECT_EQ(child.wait(), 0);
        std::vector<std::string> titles;
        const auto coded = parseJson(testing::readFile(out));
        // A title that no expectation contains, so unusable output fails the comparison even where
        // an empty list is expected.
        if (!coded || !coded->is_array()) return {"unreadable"};
        for (const auto& item : *coded) titles.push_back(SharedEvent::fromJson(item).value_or(SharedEvent()).title);
        return titles;
    };

    EXPECT_EQ(run(), std::vector<std::string>{}) << "before the connect step";
    // A false result from set means success here. The settings build up from step to step: access
    // stays granted while the selection changes.
    ASSERT_FALSE(shared.set(CalendarStore::readAccessKey, true));
    EXPECT_EQ(run(), (std::vector<std::string>{"\u2014", "Standup (moved)"}));
    ASSERT_FALSE(shared.set("selectedCalendars", PreferenceValue::StringList{family}));
    EXPECT_EQ(run(), (std::vector<std::string>{"\u2014"}));
    // An empty stored list selects no calendars, whereas the earlier run with no stored selection
    // showed them all.
    ASSERT_FALSE(shared.set("selectedCalendars", PreferenceValue::StringList{}));
    EXPECT_EQ(run(), std::vector<std::string>{});
}

} // namespace
} // namespace tirak
