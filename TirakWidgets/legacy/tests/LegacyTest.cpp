/*
 * Checks the legacy widget set against a test world with a clock that moves only when told: which
 * prices a widget selects, how its timeline is spaced and when it reloads, what a failed task read
 * leaves behind, which link a face opens and whether painting respects the caller's clip. The
 * fixture gives each test its own world and price rotation store. A test changes preferences,
 * clock or data there before it asks a provider for an entry or timeline. The painting tests start
 * the view test application first.
 */
#include "TirakCore/views/testing/ViewTesting.h"
#include "TirakWidgets/legacy/LegacyKinds.h"
#include "TirakWidgets/legacy/LegacyProvider.h"
#include "TirakWidgets/legacy/LegacyWidgetFace.h"
#include "TirakWidgets/testing/WidgetTestWorld.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

namespace tirak::widgets {
namespace {

using namespace std::chrono_literals;
using testing::TestWorld;
using testing::utc;

// The result is dereferenced unchecked, so `id` must be one that `fromID` knows.
MarketInstrument instrument(const char* id) { return *MarketInstrument::fromID(id); }

std::vector<MarketInstrument> instruments(std::initializer_list<const char*> ids)
{
    std::vector<MarketInstrument> result;
    for (const char* id : ids) result.push_back(instrument(id));
    return result;
}

class Legacy : public ::testing::Test {
protected:
    Legacy()
    {
        // 06:30 UTC is 10:00 in Tehran, far enough from midnight that a reload after 1800 s falls
        // within the same day unless a test moves the clock.
        test.setNow(utc("2026-05-12T06:30:00"));
        // With an answer set, a price refresh completes at once; without one its future would stay
        // pending until `release()`.
        test.prices->refreshedMarket = MarketSnapshot::empty();
        test.prices->refreshedFiat = FiatSnapshot::empty();
    }

    // Each call builds a new provider over the same world and rotation store, so what is kept in
    // either carries over between calls within a test.
    LegacyProvider provider(LegacyKind kind) { return LegacyProvider(kind, test.world, rotations); }
    void favourites(std::vector<std::string> ids) { test.defaults().set("market.favoriteIDs", PreferenceValue::StringList(ids)); }

    TestWorld test;
    // Initialised from `test.world`, so it must stay declared after `test`.
    std::shared_ptr<PriceRotationStore> rotations = std::make_shared<PriceRotationStore>(test.world);
};

TEST_F(Legacy, PriceWidgetsShowTheFavouritesToppedUpFromTheDefaults)
{
    // Favourites come first in their own order, then USD, EUR and AED fill the free places,
    // skipping one already chosen: the favourite EUR gives EUR, USD, AED. The asset kind takes one
    // price and the other kinds here three, so a fourth favourite is dropped.
    const struct {
        const char* name;
        std::vector<std::string> favourites;
        LegacyKind kind;
        std::vector<MarketInstrument> selected;
    } cases[]{
        {"no favourites", {}, LegacyKind::market, instruments({"USD", "EUR", "AED"})},
        {"no favourites, one price", {}, LegacyKind::asset, instruments({"USD"})},
        {"one favourite", {"BTC"}, LegacyKind::rows, instruments({"BTC", "USD", "EUR"})},
        {"a default favourite is not repeated", {"EUR"}, LegacyKind::combined, instruments({"EUR", "USD", "AED"})},
        {"more than three", {"BTC", "ETH", "XAU", "GOLD18K"}, LegacyKind::market, instruments({"BTC", "ETH", "XAU"})},
    };
    for (const auto& c : cases) {
        // The cases share one world, so each overwrites the favourites left by the one before.
        favourites(c.favourites);
        const TirakEntry entry = provider(c.kind).entry(test.clock->now(), false);
        EXPECT_EQ(entry.selectedPrices, c.selected) << c.name;
        EXPECT_EQ(entry.instrument, c.selected.front()) << c.name;
        EXPECT_TRUE(entry.events.empty()) << c.name;
        // The counter runs on across the cases; zero means that none of these kinds, the combined
        // one included, has read the calendar.
        EXPECT_EQ(test.eventReads.load(), 0) << c.name;
    }
}

TEST_F(Legacy, CalendarAndBoardEndTheirTimelineAtMidnight)
{
    for (const auto kind : {LegacyKind::calendar, LegacyKind::board}) {
        const auto timeline = provider(kind).timeline();
        // One entry for now and one for the start of the next day.
        ASSERT_EQ(timeline.entries.size(), 2u);
        const Date dayEnd = test.world->dayEnd(test.clock->now());
        EXPECT_EQ(timeline.entries[1].when, dayEnd);
        EXPECT_EQ(timeline.reloadAfter, test.clock->now() + 1800s);
    }
    // Close to midnight the day's end comes first.
    test.setNow(test.world->dayEnd(test.clock->now()) - 600s);
    EXPECT_EQ(provider(LegacyKind::board).timeline().reloadAfter, test.clock->now() + 600s);
}

TEST_F(Legacy, BoardRecordsAFailedReadAndCalendarReadsTheDaysEvents)
{
    // Makes the world's task callback throw. The board entry must still be built, with no cards
    // and the failure marked, so that it differs from a board that is merely empty.
    test.tasksFail = true;
    const auto board = provider(LegacyKind::board).entry(test.clock->now(), false);
    EXPECT_TRUE(board.taskReadFailed);
    EXPECT_TRUE(board.cards.empty());
    test.tasksFail = false;
    test.events.emplace_back("a", "Meeting", test.clock->now(), test.clock->now() + 600s, false, "177C70", std::nullopt,
                             TimeZoneID{"Asia/Tehran"});
    const auto calendar = provider(LegacyKind::calendar).entry(test.clock->now(), false);
    EXPECT_EQ(calendar.events.size(), 1u);
    EXPECT_FALSE(calendar.taskReadFailed);
}

TEST_F(Legacy, TheRotatingTimelineCarriesTwentyFourTurns)
{
    const auto timeline = provider(LegacyKind::rotating).timeline();
    // The opening entry plus 24 turns of 300 s, so the timeline spans 7200 s.
    ASSERT_EQ(timeline.entries.size(), 25u);
    const auto& first = timeline.entries.front();
    EXPECT_EQ(first.selectedPrices, instruments({"USD", "EUR", "AED"}));
    EXPECT_EQ(first.instrument, instrument("USD")); // a new anchor starts at the first price
    EXPECT_EQ(timeline.entries[1].when, first.when + 300s);
    // Starts at 2 because the step from entry 0 to entry 1 is checked above.
    for (std::size_t i = 2; i < timeline.entries.size(); ++i)
        EXPECT_EQ(timeline.entries[i].when - timeline.entries[i - 1].when, std::chrono::microseconds(300s));
    EXPECT_EQ(timeline.entries[1].instrument, instrument("EUR"));
    // Three prices take turns, so the third turn wraps round: USD, EUR, AED, USD.
    EXPECT_EQ(timeline.entries[3].instrument, instrument("USD"));
}

TEST_F(Legacy, TheClockWidgetsTakeTheFavouritesTheSameWay)
{
    favourites({"BTC"});
    LegacyClockPriceProvider clocks(test.world);
    EXPECT_EQ(clocks.load(false).selectedPrices, instruments({"BTC", "USD", "EUR"}));
    EXPECT_EQ(clocks.load(false).appearance, WidgetAppearance::system);
    const auto placeholder = clocks.placeholder();
    EXPECT_TRUE(placeholder.isPreview);
    // The placeholder is marked as a preview, yet it lists the stored favourites and not a fixed
    // sample.
    EXPECT_EQ(placeholder.quote.selectedPrices, instruments({"BTC", "USD", "EUR"}));
    const auto timeline = clocks.timeline();
    // A lower bound, not an exact count; it also ends the test before `front()` could run on an
    // empty list.
    ASSERT_GE(timeline.entries.size(), 60u);
    EXPECT_TRUE(timeline.entries.front().usesScheduledTime);
}

TEST_F(Legacy, EachWidgetOpensItsPage)
{
    // One entry serves all the kinds below. With no favourites its instrument is USD, and its day
    // in Tehran is 2026-05-12, which accounts for the dates and the price in the links.
    TirakEntry entry = provider(LegacyKind::asset).entry(test.clock->now(), false);
    const struct {
        LegacyKind kind;
        QString link;
    } cases[]{
        {LegacyKind::calendar, QStringLiteral("lomarin://date/2026-05-12")},
        {LegacyKind::combined, QStringLiteral("lomarin://date/2026-05-12")},
        {LegacyKind::rows, QStringLiteral("lomarin://prices")},
        {LegacyKind::market, QStringLiteral("lomarin://prices")},
        {LegacyKind::board, QStringLiteral("lomarin://board")},
        {LegacyKind::asset, QStringLiteral("lomarin://prices/USD")},
        {LegacyKind::rotating, QStringLiteral("lomarin://prices/USD")},
    };
    viewtesting::application();
    for (const auto& c : cases) {
        EXPECT_EQ(legacyWidgetURL(c.kind, entry).toString(), c.link);
        for (const auto family : legacyKindSizes(c.kind)) {
            WidgetEnvironment environment;
            environment.family = family;
            FaceResult face;
            // The result leaves the callback through the captured reference to `face`.
            viewtesting::paint(familySize(family), [&](QPainter& painter) {
                face = paintLegacyWidgetFace(painter, c.kind, entry, environment, {});
            });
            ASSERT_FALSE(face.regions.empty());
            EXPECT_EQ(face.regions.front().url.toString(), c.link);
            // No region may carry a link of its own, or taps on one widget would lead to different
            // pages.
            for (const auto& region : face.regions) EXPECT_EQ(region.url.toString(), c.link);
        }
    }
}

TEST_F(Legacy, EveryFaceKeepsWithinTheCallersRoundedClip)
{
    viewtesting::application();
    const auto kinds = makeLegacyKinds(test.world, rotations);
    for (const auto& kind : kinds) {
        for (const auto family : kind->description().families) {
            SCOPED_TRACE(kind->description().kind.toStdString() + " " + familyName(family).toStdString());
            const QSize size = familySize(family);
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            // Starts fully transparent, so any alpha found at a corner must come from the face.
            image.fill(Qt::transparent);
            QPainter painter(&image);
            QPainterPath rounded;
            rounded.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 20, 20);
            // A face that replaced this clip instead of narrowing it would paint the corners. With
            // radius 20 the arc's centre is (20,20), and the pixel (1,1) lies about 27 away from
            // it, clearly outside.
            painter.setClipPath(rounded);
            WidgetEnvironment environment;
            environment.family = family;
            const TimelineContext context{family, false, size};
            kind->paint(painter, *kind->placeholder(context), environment);
            painter.end();
            // The corners lie outside the rounded clip; the middle is painted.
            for (const QPoint corner : {QPoint(1, 1), QPoint(size.width() - 2, 1), QPoint(1, size.height() - 2),
                                        QPoint(size.width() - 2, size.height() - 2)})
                EXPECT_EQ(image.pixelColor(corner).alpha(), 0) << corner.x() << "," << corner.y();
            EXPECT_EQ(image.pixelColor(size.width() / 2, size.height() / 2).alpha(), 255);
        }
    }
}

TEST_F(Legacy, TheSetHasNineWidgetsUnderTheConfigurableKinds)
{
    const auto kinds = makeLegacyKinds(test.world, rotations);
    // Compared by index, so the order in which `makeLegacyKinds` returns the kinds counts as well
    // as their identifiers and sizes. The last two are the clock widgets, which have no
    // `LegacyKind` in these tests.
    const std::vector<std::pair<QString, std::vector<WidgetFamily>>> expected{
        {QStringLiteral("app.tirak.widget.calendar"), {WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge}},
        {QStringLiteral("app.tirak.widget.asset"), {WidgetFamily::systemSmall, WidgetFamily::systemMedium}},
        {QStringLiteral("app.tirak.widget.priceRows"), {WidgetFamily::systemSmall}},
        {QStringLiteral("app.tirak.widget.rotatingPrice"), {WidgetFamily::systemSmall}},
        {QStringLiteral("app.tirak.widget.prices"), {WidgetFamily::systemMedium, WidgetFamily::systemLarge}},
        {QStringLiteral("app.tirak.widget.combined"), {WidgetFamily::systemLarge}},
        {QStringLiteral("app.tirak.widget.tasks"), {WidgetFamily::systemMedium, WidgetFamily::systemLarge}},
        {QStringLiteral("app.tirak.widget.digitalClockPrices"), {WidgetFamily::systemMedium}},
        {QStringLiteral("app.tirak.widget.analogClockPrices"), {WidgetFamily::systemMedium}},
    };
    // Ends the test on a different count, since the loop uses one index for both lists.
    ASSERT_EQ(kinds.size(), expected.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(kinds[i]->description().kind, expected[i].first);
        EXPECT_EQ(kinds[i]->description().families, expected[i].second);
        EXPECT_TRUE(kinds[i]->configurationSchema().parameters.empty());
    }
    EXPECT_EQ(legacyCardLimit(WidgetFamily::systemLarge), 10u);
    EXPECT_EQ(legacyCardLimit(WidgetFamily::systemMedium), 4u);
}

} // namespace
} // namespace tirak::widgets
