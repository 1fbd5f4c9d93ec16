// The palette colours of calendars without a colour of their own.

#include "TirakCore/events/tests/CalendarStoreTestSupport.h"
#include "TirakCore/platform/CalendarStoreColors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace tirak {
namespace {

namespace fs = std::filesystem;
using namespace calendarcolors;
using namespace testing;

// Builds calendars with no colour of their own: std::nullopt is what makes assign() pick one for
// them.
std::vector<Listed> named(std::initializer_list<const char*> identifiers)
{
    std::vector<Listed> listed;
    for (const char* identifier : identifiers) listed.push_back({identifier, std::nullopt});
    return listed;
}

// How many calendars show each colour.
std::map<RGB, int> counted(const std::vector<RGB>& colors)
{
    std::map<RGB, int> counts;
    for (const RGB color : colors) ++counts[color];
    return counts;
}

// The colour each listed calendar got, by identifier.
std::map<std::string, RGB> byIdentifier(const std::vector<Listed>& listed, const Assigned& assigned)
{
    // Relies on assigned.colors running parallel to listed, index by index. An identifier listed
    // twice would leave only its last colour here, so the tests use distinct ones.
    std::map<std::string, RGB> colors;
    for (std::size_t i = 0; i < listed.size(); ++i) colors[listed[i].identifier] = assigned.colors[i];
    return colors;
}

TEST(CalendarColors, CalendarsGetDistinctColoursWhileThePaletteHasUnusedOnesThenTheLeastShown)
{
    // The palette's eight colours plus four more. The cases below hold only a span over this
    // vector, so it has to outlive them.
    const std::vector<RGB> twelve = [] {
        std::vector<RGB> colors(palette().begin(), palette().end());
        colors.insert(colors.end(), {0x3949AB, 0xC0CA33, 0xD81B60, 0x546E7A});
        return colors;
    }();
    std::vector<Listed> listed;
    for (int i = 0; i < 20; ++i) listed.push_back({"calendar-" + std::to_string(i), std::nullopt});
    const auto first = [&](std::size_t count) { return std::vector<Listed>(listed.begin(), listed.begin() + count); };

    // The expected numbers are an even spread. 20 calendars over 8 colours give each colour 2, and
    // the 4 left over make a third for some, hence 2 and 3. 9 over 12 leave three colours unshown,
    // hence 0 and 1.
    const struct {
        const char* name;
        std::vector<Listed> listed;
        std::span<const RGB> colors;
        int fewest; // calendars that show any one colour of the palette
        int most;
    } cases[] = {
        {"9 of a palette of 12", first(9), twelve, 0, 1},
        {"12 of a palette of 12", first(12), twelve, 1, 1},
        {"8 of the palette", first(8), palette(), 1, 1},
        {"9 of the palette", first(9), palette(), 1, 2},
        {"20 of the palette", first(20), palette(), 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Assigned assigned = assign(c.listed, {}, c.colors);
        const auto counts = counted(assigned.colors);
        for (const RGB color : assigned.colors)
            EXPECT_NE(std::find(c.colors.begin(), c.colors.end(), color), c.colors.end()) << std::hex << color;
        // Starts at the number of calendars, which no colour's count can exceed, so the first
        // colour looked at can only lower it or leave it.
        int fewest = static_cast<int>(c.listed.size());
        int most = 0;
        for (const RGB color : c.colors) {
            const auto found = counts.find(color);
            // A colour nobody shows has no entry in counts, so a missing one must count as 0.
            // Otherwise the case of 9 calendars over 12 colours would report 1 as its fewest.
            fewest = std::min(fewest, found == counts.end() ? 0 : found->second);
            most = std::max(most, found == counts.end() ? 0 : found->second);
        }
        EXPECT_EQ(fewest, c.fewest);
        EXPECT_EQ(most, c.most);
        EXPECT_EQ(assigned.given, byIdentifier(c.listed, assigned)) << "every colour given is remembered";
    }
}

TEST(CalendarColors, ACalendarKeepsItsColourWhenOthersComeAndGo)
{
    std::vector<Listed> listed = named({"a", "b", "c", "d", "e", "f"});
    Assigned assigned = assign(listed, {});
    const auto before = byIdentifier(listed, assigned);
    ASSERT_EQ(counted(assigned.colors).size(), 6u);

    // One added between the others: everyone keeps theirs, the new one takes one nobody shows.
    listed.insert(listed.begin() + 2, {"new", std::nullopt});
    // The given map returned by one call and passed to the next is the only memory between calls,
    // so each step has to hand on the latest one.
    assigned = assign(listed, assigned.given);
    auto now = byIdentifier(listed, assigned);
    for (const auto& [identifier, color] : before) EXPECT_EQ(now[identifier], color) << identifier;
    EXPECT_EQ(counted(assigned.colors).size(), 7u);

    // One removed: the rest keep theirs, and the gone one's colour is remembered for it.
    const RGB ofC = now["c"];
    listed.erase(std::find_if(listed.begin(), listed.end(), [](const Listed& l) { return l.identifier == "c"; }));
    // Six calendars are listed now, while given still holds seven entries, the seventh being that
    // of "c".
    assigned = assign(listed, assigned.given);
    for (const auto& [identifier, color] : byIdentifier(listed, assigned)) EXPECT_EQ(now[identifier], color) << identifier;
    EXPECT_EQ(assigned.given.at("c"), ofC);

    // Another new one takes the colour nobody had rather than the gone one's; the gone one comes back to its own.
    listed.push_back({"other", std::nullopt});
    // Seven calendars for eight colours: six are shown, one is remembered for "c" and one was
    // never given. "other" has to get the last of these.
    assigned = assign(listed, assigned.given);
    now = byIdentifier(listed, assigned);
    EXPECT_NE(now["other"], ofC);
    listed.push_back({"c", std::nullopt});
    assigned = assign(listed, assigned.given);
    EXPECT_EQ(byIdentifier(listed, assigned)["c"], ofC);
    EXPECT_EQ(counted(assigned.colors).size(), 8u);

    // With every colour shown, a gone calendar's colour goes to a new one, and is no longer remembered for it.
    listed.erase(std::find_if(listed.begin(), listed.end(), [](const Listed& l) { return l.identifier == "a"; }));
    // now was filled before "c" came back, while "a" was still listed, so it still holds the
    // colour of "a" after the erase.
    const RGB ofA = now["a"];
    assigned = assign(listed, assigned.given);
    ASSERT_EQ(assigned.given.at("a"), ofA);
    // The seven calendars left show seven colours, so the only one of the eight not on show is the
    // one remembered for "a".
    listed.push_back({"last", std::nullopt});
    assigned = assign(listed, assigned.given);
    EXPECT_EQ(byIdentifier(listed, assigned)["last"], ofA);
    EXPECT_FALSE(assigned.given.contains("a"));
    EXPECT_EQ(counted(assigned.colors).size(), 8u);
}

TEST(CalendarColors, OwnColoursAreKeptAndTakeThePaletteColourTheyLookLike)
{
    const RGB blue = palette()[0];
    const RGB dodgerBlue = 0x1E90FF;
    const RGB red = palette()[4];
    std::vector<Listed> listed = named({"a", "b", "c", "d", "e", "f"});
    listed.push_back({"mine", dodgerBlue});
    listed.push_back({"red", red});
    // "mine" comes in with blue remembered from a time without its own colour. That entry must not
    // override its own colour, and must be gone from the result.
    const Assigned assigned = assign(listed, {{"mine", blue}});
    EXPECT_EQ(assigned.colors[6], dodgerBlue);
    EXPECT_EQ(assigned.colors[7], red);
    const auto counts = counted(assigned.colors);
    // Blue counts as taken by dodger blue, and red by "red", which leaves 8 - 2 = 6 palette
    // colours for "a" to "f". With the two own colours that makes 8 different ones. The count
    // alone would not show that blue was held back, so that is checked next.
    EXPECT_EQ(counts.size(), 8u) << "the six others take the six colours left";
    EXPECT_FALSE(counts.contains(blue));
    EXPECT_FALSE(assigned.given.contains("mine")) << "a colour of its own is not remembered";
    EXPECT_FALSE(assigned.given.contains("red"));

    // A colour of its own far from any of the palette takes none.
    EXPECT_EQ(counted(assign({{"mine", 0x000000}, {"x", std::nullopt}}, {}, std::span(palette()).first(1)).colors).size(), 2u);
}

TEST(CalendarColors, OnlyColoursAreReadFromThePreferences)
{
    // Covers both edges of the range: -1 and 0x1000000 lie just outside 0 to 0xFFFFFF and are
    // dropped, while 0 is a valid colour and stays. "b" has the wrong type. One bad entry must not
    // cost the good ones.
    const PreferenceValue::Dictionary stored{{"a", 0x43A047}, {"b", "green"}, {"c", -1}, {"d", 0x1000000}, {"e", 0}};
    EXPECT_EQ(givenFrom(PreferenceValue(stored)), (Given{{"a", 0x43A047}, {"e", 0}}));
    EXPECT_EQ(givenFrom(PreferenceValue("not a dictionary")), Given{});
    EXPECT_EQ(givenFrom(std::nullopt), Given{});
    const Given given{{"a", 0x43A047}, {"b", 0x6D4C41}};
    // What storedFrom() writes has to be read back unchanged by givenFrom(), or calendars would
    // lose their colours between runs.
    EXPECT_EQ(givenFrom(PreferenceValue(storedFrom(given))), given);
}

// Nine calendar files without a colour in an added folder.
class StoreColors : public ::testing::Test {
protected:
    // Nine is one more than the palette has, so every colour can be shown and one has to be
    // shared.
    StoreColors()
    {
        for (int i = 1; i <= 9; ++i) add("c" + std::to_string(i));
    }
    // The name serves as both file name and calendar title, so a test can find by title the
    // calendar whose file it adds or removes.
    void add(const std::string& name)
    {
        writeCalendar(folder / "calendars" / (name + ".ics"),
                      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:" + name + "\r\nEND:VCALENDAR\r\n");
    }
    // Makes a new store on every call, so colours can carry over from one call to the next only
    // through the preferences. The result is keyed by title, so two calendars with the same title
    // would count as one.
    std::map<std::string, CalendarColor> colors(Preferences& shared)
    {
        std::map<std::string, CalendarColor> found;
        for (const auto& calendar : CalendarStore(folders, shared).calendars()) found[calendar.title] = calendar.color;
        return found;
    }

    // Must stay declared first: the initialisers of folders and preferences use its path, and
    // members are initialised in order of declaration.
    TempDir folder;
    CalendarStore::Folders folders{folder / "data", {folder / "calendars"}};
    Preferences preferences{folder / "shared.json"};
};

TEST_F(StoreColors, NineCalendarsShowEveryPaletteColourAndKeepTheirsAsFilesComeAndGo)
{
    const auto first = colors(preferences);
    ASSERT_EQ(first.size(), 9u);
    std::set<RGB> shown;
    for (const auto& [title, color] : first) shown.insert(rgbOf(color));
    // The set drops the colour shown twice, so nine calendars have to yield exactly the palette's
    // eight.
    EXPECT_EQ(shown, std::set<RGB>(palette().begin(), palette().end()));
    // Entries are per calendar, not per colour, so the two that share a colour are both
    // remembered.
    EXPECT_EQ(givenFrom(preferences.value(CalendarStore::colorsKey)).size(), 9u) << "remembered in the preferences";

    // The other program, over the same preferences, shows the same colours.
    Preferences other{folder / "shared.json"};
    EXPECT_EQ(colors(other), first);

    // A file added between the others, then one removed, leave the others' colours.
    add("c45");
    const auto added = colors(preferences);
    ASSERT_EQ(added.size(), 10u);
    for (const auto& [title, color] : first) EXPECT_EQ(added.at(title), color) << title;
    fs::remove(folder / "calendars" / "c2.ics");
    const auto removed = colors(preferences);
    ASSERT_EQ(removed.size(), 9u);
    // Goes through the calendars that are left, since "c2" is in added but no longer in removed.
    // "c45" is among them and has to keep its colour too.
    for (const auto& [title, color] : removed) EXPECT_EQ(color, added.at(title)) << title;
}

} // namespace
} // namespace tirak
