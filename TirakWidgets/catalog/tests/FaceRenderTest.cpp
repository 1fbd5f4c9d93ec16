// The calendar and board faces drawn the way the host's render command draws
// them (kind → timeline entry → image and region file), over a world with a
// fixed clock, a sample board and an event.

#include "TirakWidgets/catalog/tests/CatalogTestApplication.h"
#include "TirakWidgets/catalog/TirakWidgetCatalog.h"
#include "TirakWidgets/faces/testing/FaceFixtures.h"
#include "TirakWidgets/host/HostServices.h"
#include "TirakWidgets/host/WidgetRenderer.h"
#include "TirakWidgets/testing/WidgetTestWorld.h"

#include <QApplication>

#include <atomic>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace tirak::widgets {
namespace {

using namespace std::chrono_literals;
using testing::TestWorld;
using testing::utc;

// Forwards to the one shared object, so test files linked into the same program never build a
// second QApplication, which Qt does not allow.
QApplication& application() { return testing::catalogApplication(); }

// Host services frozen at one instant. Reload requests are dropped, so nothing is redrawn behind a
// test's back and a test that needs a new timeline has to ask for it.
class PinnedHost final : public WidgetHostServices {
public:
    void reloadTimelines(const QString&) override {}
    void reloadAllTimelines() override {}
    // The same instant that the fixture gives the world's clock. The timeline is built over the
    // world and its entry is picked with this time, so change both together.
    WidgetDate now() const override { return utc("2026-05-12T06:30:00"); }
    QString systemLanguage() const override { return QStringLiteral("en"); }
    bool legacyWidgets() const override { return false; }
};

// Result of one draw. It stays a null image and an empty object when the kind or its timeline
// could not be had, so later size and region checks fail instead of crashing.
struct Rendered {
    QImage image;
    QJsonObject regions;
};

// GoogleTest builds a new fixture for each test, so stored preferences, tasks and replaced
// services do not carry over from one test to the next.
class FaceRender : public ::testing::Test {
protected:
    FaceRender()
    {
        // Member initialisers run before this body, so this call makes sure of the application
        // object before any test draws, not before the members below are built.
        application();
        test.setNow(utc("2026-05-12T06:30:00"));
        test.tasks = face::fixtures::sampleBoard(false);
        test.events = {face::fixtures::event("design-review", "Design review")};
        catalog.initialize(host);
    }

    // Draws one kind from start to end: store the language, find the kind, wait up to 30 seconds
    // for a timeline, pick the entry for the pinned time, then draw it and parse its region
    // document. Failures are reported with EXPECT and an early return, because ASSERT macros
    // cannot be used in a function that returns a value.
    Rendered render(const QString& kindName, WidgetFamily family, bool persian, ColorScheme scheme,
                    const WidgetConfiguration& configuration = {})
    {
        // Written before the timeline is requested, so that both the entry and the drawing see it.
        // The value stays stored for later draws of the same test, which is why each call sets it
        // anew.
        test.defaults().set("language", persian ? "fa" : "en");
        const WidgetKind* kind = nullptr;
        for (const auto* candidate : catalog.kinds())
            if (candidate->description().kind == kindName) kind = candidate;
        EXPECT_NE(kind, nullptr);
        if (!kind) return {};
        const auto timeline = awaitTimeline(*kind, {family, false, familySize(family)}, configuration, 30s);
        EXPECT_TRUE(timeline && !timeline->entries.empty());
        if (!timeline || timeline->entries.empty()) return {};
        // Picks the entry by time and does not assume that the first one of the timeline is the
        // current one.
        const auto entry = entryAt(*timeline, host.now());
        WidgetEnvironment environment;
        environment.family = family;
        environment.now = host.now();
        environment.colorScheme = scheme;
        // Scale 2 gives two image pixels per widget point. The regions stay in points, so tests
        // double the family size for the image but not for the rectangles.
        const RenderedFace face = renderFace(*kind, *entry, environment, 2);
        // The region document is parsed back from its serialised form, so the tests check what a
        // reader of the file would get. Text that is not a JSON object turns into an empty object.
        return {face.image, QJsonDocument::fromJson(regionDocument(kindName, environment, 2, *entry, face.face)).object()};
    }

    // Copies the matching regions in document order. A document without a "regions" array gives an
    // empty list, so callers must check before they use front().
    static std::vector<QJsonObject> regionsWhere(const QJsonObject& document, const std::function<bool(const QJsonObject&)>& keep)
    {
        std::vector<QJsonObject> found;
        for (const auto& value : document.value("regions").toArray())
            if (keep(value.toObject())) found.push_back(value.toObject());
        return found;
    }

    // Declaration order matters: the catalogue's initialiser reads test.world, so the world has to
    // come first. Destruction runs the other way, so the catalogue goes while the host and the
    // world still exist.
    TestWorld test;
    PinnedHost host;
    TirakWidgetCatalog catalog{test.world};
};

// Draws five kind and family pairs in two languages and two schemes, 20 pictures in all, and
// checks size and links for each.
TEST_F(FaceRender, EveryFamilyLanguageAndSchemeHasItsSizeAndItsLinks)
{
    struct Case {
        const char* kind;
        WidgetFamily family;
    };
    const Case cases[] = {
        {"app.tirak.widget.calendar", WidgetFamily::systemSmall},
        {"app.tirak.widget.calendar", WidgetFamily::systemMedium},
        {"app.tirak.widget.calendar", WidgetFamily::systemLarge},
        {"app.tirak.widget.tasks", WidgetFamily::systemMedium},
        {"app.tirak.widget.tasks", WidgetFamily::systemLarge},
    };
    for (const auto& c : cases)
        for (const bool persian : {false, true})
            for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
                // Label added to each failure, since the assertion's own line does not tell which
                // of the combinations broke.
                const std::string name = std::string(c.kind) + " " + familyName(c.family).toStdString()
                    + (persian ? " fa" : " en") + (scheme == ColorScheme::dark ? " dark" : " light");
                const Rendered r = render(QString::fromLatin1(c.kind), c.family, persian, scheme);
                EXPECT_EQ(r.image.size(), familySize(c.family) * 2) << name;
                const auto regions = r.regions.value("regions").toArray();
                ASSERT_FALSE(regions.isEmpty()) << name;
                // The first region stands for the whole face: it must span the full width in
                // points and carry the general link. For the calendar that is the pinned day, for
                // the board the board itself.
                const QJsonObject whole = regions.first().toObject();
                const bool calendar = QString::fromLatin1(c.kind).endsWith("calendar");
                EXPECT_EQ(whole.value("url").toString(), calendar ? "lomarin://date/2026-05-12" : "lomarin://board") << name;
                EXPECT_EQ(whole.value("rect").toObject().value("width").toDouble(), familySize(c.family).width()) << name;
                if (calendar) {
                    // Every day cell links to its own day.
                    const auto days = regionsWhere(r.regions, [](const QJsonObject& o) {
                        // Both conditions are needed, because the whole calendar face links to a
                        // date as well and must not be counted as a day cell.
                        return o.value("url").toString().startsWith("lomarin://date/") && o.value("identifier").toString().startsWith("day.");
                    });
                    // One week is the least a calendar face may show. It is a lower bound, so the
                    // same check serves all three sizes.
                    EXPECT_GE(days.size(), 7u) << name;
                } else {
                    EXPECT_EQ(regionsWhere(r.regions, [](const QJsonObject& o) { return o.value("url").toString() == "lomarin://new-task"; }).size(), 1u)
                        << name;
                    const auto advances = regionsWhere(r.regions, [](const QJsonObject& o) {
                        return o.value("intent").toObject().value("name").toString() == "AdvanceTask";
                    });
                    // Stops here when there is no such region, as front() on an empty vector is
                    // undefined.
                    ASSERT_FALSE(advances.empty()) << name;
                    const QJsonObject parameters = advances.front().value("intent").toObject().value("parameters").toObject();
                    EXPECT_FALSE(parameters.value("task").toString().isEmpty()) << name;
                    EXPECT_TRUE(parameters.value("currentStage").toString() == "todo"
                                || parameters.value("currentStage").toString() == "inProgress") << name;
                }
            }
}

// The configured appearance has to win over the environment's scheme, so the same colours are
// expected in both rounds of the loop.
TEST_F(FaceRender, ForcedDarkPaperWhateverTheSystemScheme)
{
    // The "simple" background matters as much as the appearance: the sampled points must show
    // plain paper, not artwork.
    const WidgetConfiguration dark{{"appearance", "dark"}, {"background", "simple"}};
    const WidgetConfiguration light{{"appearance", "light"}, {"background", "simple"}};
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        const Rendered calendar = render("app.tirak.widget.calendar", WidgetFamily::systemMedium, false, scheme, dark);
        const Rendered board = render("app.tirak.widget.tasks", WidgetFamily::systemLarge, true, scheme, dark);
        const Rendered bright = render("app.tirak.widget.calendar", WidgetFamily::systemSmall, true, scheme, light);
        // Points are image pixels at scale 2, so (720, 330) is (360, 165) in widget points.
        // Comparing rgb() brings both sides to eight bits per channel: 0.91, 0.92 and 0.89 become
        // 232, 235 and 227.
        for (const auto& [image, point, colour] : {std::tuple{calendar.image, QPoint(3, 3), QColor(0x10, 0x1E, 0x44)},
                                                   std::tuple{calendar.image, QPoint(720, 330), QColor(0x10, 0x1E, 0x44)},
                                                   std::tuple{board.image, QPoint(3, 760), QColor(0x10, 0x1E, 0x44)},
                                                   std::tuple{bright.image, QPoint(3, 3), QColor::fromRgbF(0.91f, 0.92f, 0.89f)}})
            EXPECT_EQ(image.pixelColor(point).rgb(), colour.rgb()) << point.x() << "," << point.y() << " scheme " << int(scheme);
        // Today's marker in the small face's week strip: the selected fill of the light scheme.
        bool marker = false;
        // Searches the picture instead of fixing a position, so the marker may move with the
        // layout. The match is exact, so blended edge pixels do not count, and the first hit ends
        // both loops.
        for (int y = 0; y < bright.image.height() && !marker; ++y)
            for (int x = 0; x < bright.image.width() && !marker; ++x)
                marker = bright.image.pixelColor(x, y).rgb() == QColor(0x00, 0x69, 0x77).rgb();
        EXPECT_TRUE(marker);
    }
}

// A clock face is drawn every second: the faces' preferences come from memory,
// read again once a reload says something may have changed.
TEST_F(FaceRender, FacesReadTheirPreferencesOnceUntilAReload)
{
    // Atomic so that the count holds even if a read happens on another thread than the test's.
    std::atomic<int> reads{0};
    // Puts a counting reader in place before any timeline is requested; it still returns the real
    // preferences, so the faces draw as usual.
    test.world->facePreferences =
        std::make_shared<FacePreferences>(test.world->defaults, [&](const Preferences& suite) {
            ++reads;
            return readSurfacePreferences(suite);
        });
    struct Face {
        const WidgetKind* kind;
        WidgetFamily family;
        WidgetEntryPtr entry;
    };
    // Price refreshes answer at once with what is cached.
    test.prices->refreshedMarket = test.prices->market;
    test.prices->refreshedFiat = test.prices->fiat;
    std::vector<Face> faces;
    for (const auto& [name, family] : {std::pair{"app.tirak.widget.analogClockPrices", WidgetFamily::systemMedium},
                                       std::pair{"app.tirak.widget.calendar", WidgetFamily::systemSmall},
                                       std::pair{"app.tirak.widget.asset", WidgetFamily::systemSmall}}) {
        const WidgetKind* kind = nullptr;
        for (const auto* candidate : catalog.kinds())
            if (candidate->description().kind == QLatin1String(name)) kind = candidate;
        // ASSERT works here, unlike in render(), because a test body returns nothing.
        ASSERT_NE(kind, nullptr) << name;
        const auto timeline = awaitTimeline(*kind, {family, false, familySize(family)}, {}, 30s);
        ASSERT_TRUE(timeline && !timeline->entries.empty()) << name;
        faces.push_back({kind, family, entryAt(*timeline, host.now())});
    }
    // Three ticks over three faces make nine draws of the entries already held, with no timeline
    // requested in between. The pictures are thrown away, so scale 1 is enough.
    const auto drawAll = [&] {
        for (int tick = 0; tick < 3; ++tick)
            for (const auto& face : faces) {
                WidgetEnvironment environment;
                environment.family = face.family;
                environment.now = host.now() + std::chrono::seconds(tick);
                renderFace(*face.kind, *face.entry, environment, 1);
            }
    };
    // Clears what building the timelines may have read. The requests leave the preferences due for
    // reading, so the first of the nine draws reads once and the other eight use memory.
    reads = 0;
    drawAll();
    EXPECT_EQ(reads, 1);

    // Only the request matters here; its entries are not drawn. The counter is not cleared, so 2
    // means one more read for the reload and the nine further draws together.
    const auto reloaded = awaitTimeline(*faces.front().kind, {faces.front().family, false, {}}, {}, 30s);
    ASSERT_TRUE(reloaded);
    drawAll();
    EXPECT_EQ(reads, 2);
}

} // namespace
} // namespace tirak::widgets
