/*
 * Tests how WidgetInstanceStore saves and loads the list of placed widgets, and what becomes of
 * data it cannot read. Damage is handled at two levels. A file that is unreadable as a whole is
 * moved aside under a new name and the load comes back empty, while a single bad entry is skipped
 * and handed back, so that the caller can pass it to the next save. Each test that touches the
 * disk works in a temporary folder of its own.
 */
#include "TirakCore/testing/TempDir.h"
#include "TirakWidgets/host/WidgetInstanceStore.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <functional>
#include <string>

namespace tirak::widgets {
namespace {

namespace fs = std::filesystem;

// The values are chosen to strain the round trip: a negative coordinate, a plain string and a
// nested array in the configuration.
std::vector<WidgetInstance> sample()
{
    return {
        {QStringLiteral("5f0c1a9e-0000-4000-8000-000000000001"), QStringLiteral("app.tirak.widget.calendar"),
         WidgetFamily::systemLarge, {{QStringLiteral("appearance"), QStringLiteral("dark")}}, QPoint(40, -20)},
        {QStringLiteral("5f0c1a9e-0000-4000-8000-000000000002"), QStringLiteral("app.tirak.widget.digitalClockPrices"),
         WidgetFamily::systemMedium,
         {{QStringLiteral("prices"), QJsonArray{QStringLiteral("USD"), QStringLiteral("BTC")}}}, QPoint(1200, 800)},
    };
}

TEST(WidgetInstanceStore, RoundTrip)
{
    testing::TempDir dir;
    // The "host" folder does not exist yet, so the first save has to create it.
    const WidgetInstanceStore store(dir / "host" / "instances.json");
    EXPECT_TRUE(store.load().instances.empty()); // no file yet
    ASSERT_EQ(store.save(sample()), std::nullopt);
    const auto load = store.load();
    EXPECT_EQ(load.instances, sample());
    EXPECT_TRUE(load.problem.isEmpty());
    EXPECT_FALSE(load.setAside);

    // An empty list is a valid state to save and must replace the two widgets written before.
    ASSERT_EQ(store.save({}), std::nullopt);
    EXPECT_TRUE(store.load().instances.empty());
}

TEST(WidgetInstanceStore, ARepeatedIdKeepsItsFirstWidget)
{
    const auto decoded = WidgetInstanceStore::decode(R"({"version": 1, "instances": [
        {"id": "a", "kind": "k1", "family": "systemSmall", "position": {"x": 1, "y": 2}},
        {"id": "a", "kind": "k2", "family": "systemLarge"},
        {"id": "b", "kind": "k3", "family": "systemMedium"}]})");
    ASSERT_TRUE(decoded);
    // Three entries give two widgets: the second "a" is dropped whole, and nothing of it is merged
    // into the first. "b" has no position, which is allowed.
    ASSERT_EQ(decoded->instances.size(), 2u);
    EXPECT_EQ(decoded->instances[0].kind, QStringLiteral("k1"));
    EXPECT_EQ(decoded->instances[0].position, QPoint(1, 2));
    EXPECT_EQ(decoded->instances[1].id, QStringLiteral("b"));
}

TEST(WidgetInstanceStore, DefaultFileLivesInTheHostsConfigFolder)
{
    // XDG_CONFIG_HOME has to be set when this test runs, because its value goes straight into a
    // path.
    EXPECT_EQ(WidgetInstanceStore::defaultFile(),
              fs::path(std::getenv("XDG_CONFIG_HOME")) / "tirak-widget-host" / "instances.json");
}

// Expects the copy in the same folder, with a name such as "instances.json.unreadable-" and some
// ending, which is left open here.
bool keptAsUnreadable(const fs::path& keptAs, const fs::path& file)
{
    return keptAs.parent_path() == file.parent_path()
        && keptAs.filename().string().starts_with(file.filename().string() + ".unreadable-");
}

TEST(WidgetInstanceStore, ADamagedFileIsSetAsideAndReported)
{
    const auto bytes = [](std::string text) {
        // Captures the text by value, because the returned function runs long after the parameter
        // is gone.
        return [text](const fs::path& file) { testing::writeFile(file, text); };
    };
    // Covers broken JSON, valid JSON of the wrong shape, a well-formed file of a version the store
    // does not know, and something that is no file at all. The folder is not empty, so it has to
    // be moved with its content.
    const std::pair<const char*, std::function<void(const fs::path&)>> damages[] = {
        {"cut short", bytes("{\"version\": 1, \"instances\": [")},
        {"not an object", bytes("[1, 2, 3]")},
        {"another version", bytes("{\"version\": 9, \"instances\": []}")},
        {"a folder in its place", [](const fs::path& file) { fs::create_directories(file / "inside"); }},
    };
    for (const auto& [name, damage] : damages) {
        SCOPED_TRACE(name);
        testing::TempDir dir;
        const WidgetInstanceStore store(dir / "instances.json");
        damage(store.file());
        // Type and content are noted before load(), which moves the file away. A folder has no
        // bytes to compare, so its text stays empty.
        const auto type = fs::symlink_status(store.file()).type();
        const std::string before = type == fs::file_type::regular ? testing::readFile(store.file()) : std::string();
        const auto load = store.load();
        EXPECT_TRUE(load.instances.empty());
        EXPECT_FALSE(load.problem.isEmpty());
        ASSERT_TRUE(load.setAside);
        EXPECT_TRUE(keptAsUnreadable(*load.setAside, store.file())) << load.setAside->string();
        EXPECT_EQ(fs::symlink_status(*load.setAside).type(), type);
        if (type == fs::file_type::regular) { EXPECT_EQ(testing::readFile(*load.setAside), before); } // the user's bytes are kept
        // The original path must be free again, or the save that follows could not put a new file
        // there.
        EXPECT_FALSE(fs::exists(store.file()));
        ASSERT_EQ(store.save(sample()), std::nullopt);
        EXPECT_EQ(store.load().instances, sample());

        // A second damaged file does not replace the first copy.
        testing::writeFile(store.file(), "garbage");
        const auto again = store.load();
        ASSERT_TRUE(again.setAside);
        // Both copies come from the same file name, so their endings have to differ, or the second
        // would overwrite the first.
        EXPECT_NE(*again.setAside, *load.setAside);
        EXPECT_TRUE(keptAsUnreadable(*again.setAside, store.file()));
        EXPECT_EQ(testing::readFile(*again.setAside), "garbage");
        if (type == fs::file_type::regular) { EXPECT_EQ(testing::readFile(*load.setAside), before); }
    }
}

TEST(WidgetInstanceStore, AnUnreadableEntryIsSkippedAndKeptWhileTheOthersLoad)
{
    // Four good widgets and, among them, entries no host can show.
    const char* bytes = R"({"version": 1, "instances": [
        {"id": "a", "kind": "app.tirak.widget.calendar", "family": "systemSmall"},
        {"id": "b", "kind": "app.tirak.widget.prices", "family": "huge"},
        {"id": "c", "kind": "app.tirak.widget.asset", "family": "systemMedium", "position": {"x": 5, "y": 6}},
        {"id": "d", "kind": "app.tirak.widget.tasks"},
        "not an entry",
        {"id": "e", "kind": "app.tirak.widget.tasks", "family": "systemLarge", "configuration": [1]},
        {"id": "f", "kind": "app.tirak.widget.tasks", "family": "systemLarge"},
        {"id": "g", "kind": "app.tirak.widget.calendar", "family": "large"}]})";
    testing::TempDir dir;
    const WidgetInstanceStore store(dir / "instances.json");
    testing::writeFile(store.file(), bytes);
    const auto load = store.load();
    EXPECT_TRUE(load.problem.isEmpty());
    EXPECT_FALSE(load.setAside);
    EXPECT_TRUE(fs::exists(store.file()));
    QStringList ids;
    for (const auto& instance : load.instances) ids << instance.id;
    // "b" has an unknown family, "d" has none, one entry is a bare string, and the configuration
    // of "e" is an array. The other four load in file order, and "large" is accepted as a family
    // for "g".
    EXPECT_EQ(ids, (QStringList{"a", "c", "f", "g"}));
    EXPECT_EQ(load.instances[1].position, QPoint(5, 6));
    ASSERT_EQ(load.unreadable.size(), 4);
    ASSERT_EQ(load.unreadableWhy.size(), 4);
    // "b" is the second entry of the file, so the reason given for it should contain a 2.
    EXPECT_TRUE(load.unreadableWhy[0].contains(QStringLiteral("2"))) << load.unreadableWhy[0].toStdString();

    // A save keeps the skipped entries for a later look, unchanged.
    ASSERT_EQ(store.save(load.instances, load.unreadable), std::nullopt);
    const auto again = store.load();
    EXPECT_EQ(again.instances, load.instances);
    EXPECT_EQ(again.unreadable, load.unreadable);
}

} // namespace
} // namespace tirak::widgets
