/*
 * Checks the clock face from three sides: the layout plan by its numbers, the whole widget by the
 * regions and refresh it returns, and the analog clock by single pixels. The widget tests go
 * through a fixture that builds an entry from fixed prices at a fixed moment and renders it at the
 * medium size. Their expected values therefore depend on the order in which the face adds its
 * regions.
 */
#include "TirakCore/views/prices/PriceFixture.h"
#include "TirakCore/views/testing/ViewTesting.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakWidgets/faces/clocks/ClockMarketFace.h"
#include "TirakWidgets/faces/prices/PriceKindFaces.h"
#include "TirakWidgets/testing/WidgetTestWorld.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace tirak::widgets {
namespace {

using testing::TestWorld;
using testing::utc;

// The id must be one that fromID knows, as its result is dereferenced directly.
MarketInstrument instrument(const char* id) { return *MarketInstrument::fromID(id); }

// In the table, 117 is 39% of a width of 300, while 120 and 145.6 are 40% of 300 and 364. In the
// face 100 high the height decides instead: 100 less two insets of 8 leaves 84. The heights 149
// and 150 sit on either side of the compact limit.
TEST(ClockFacePlan, ClockSideAndSidesFollowTheCardsAndTheLanguage)
{
    const struct {
        QSizeF size;
        int cards;
        bool persian;
        double side;
        bool compact;
    } cases[]{
        {{300, 150}, 1, false, 117, false}, {{300, 150}, 2, false, 120, false}, {{300, 150}, 3, true, 120, false},
        {{300, 100}, 1, false, 84, true},   {{300, 149}, 3, false, 120, true},  {{364, 170}, 0, false, 145.6, false},
    };
    for (const auto& c : cases) {
        const auto plan = clockFacePlan(c.size, c.cards, c.persian);
        EXPECT_NEAR(plan.clock.width(), c.side, 1e-9) << c.size.width() << "x" << c.size.height() << " " << c.cards;
        EXPECT_EQ(plan.compact, c.compact);
        // An assertion that stops the test, since the checks below index into the cards. The case
        // with no cards also covers the plan's early return.
        ASSERT_EQ(plan.cards.size(), static_cast<std::size_t>(c.cards));
        for (const auto& card : plan.cards) {
            // The clock leads: cards beside it, on the trailing side.
            EXPECT_EQ(card.left() > plan.clock.left(), !c.persian);
            EXPECT_FALSE(card.intersects(plan.clock));
            EXPECT_GE(card.left(), 8);
            // The small tolerance absorbs rounding in the sums that give the right edge.
            EXPECT_LE(card.right(), c.size.width() - 8 + 1e-9);
        }
        if (c.cards > 1) {
            EXPECT_NEAR(plan.cards[1].top() - plan.cards[0].bottom(), 4, 1e-9);
        }
    }
}

class ClockFace : public ::testing::Test {
protected:
    // Fonts and their metrics need a Qt application object, so this comes before anything is
    // painted.
    ClockFace() { viewtesting::application(); }

    // Replaces the starting selection with the given ids in their order. The scheduled flag
    // decides whether the clock is fixed to the entry's time or follows the present.
    ClockPriceEntry entry(std::initializer_list<const char*> ids, bool scheduled, bool persian = false)
    {
        TirakEntry quote = TirakEntry::starting(*world.world, pricefixture::moment());
        const auto snapshots = pricefixture::snapshots();
        quote.market = snapshots->crypto;
        quote.fiat = snapshots->fiat;
        quote.persian = persian;
        quote.selectedPrices.clear();
        for (const char* id : ids) quote.selectedPrices.push_back(instrument(id));
        ClockPriceEntry clock(quote);
        clock.usesScheduledTime = scheduled;
        return clock;
    }

    FaceResult render(ClockStyle style, bool legacy, const ClockPriceEntry& e, QImage* image = nullptr)
    {
        WidgetEnvironment environment;
        environment.family = WidgetFamily::systemMedium;
        // The present lies 17 seconds after the entry's moment, so a clock following it differs
        // from one fixed to the entry.
        environment.now = pricefixture::moment() + std::chrono::seconds(17);
        FaceResult result;
        // The painting function fills result through its reference capture while the image is
        // being made, so it is set by the time it is returned.
        const QImage drawn = viewtesting::paint(familySize(WidgetFamily::systemMedium), [&](QPainter& painter) {
            result = paintClockKindFace(style, legacy, painter, e, environment, *world.world);
        });
        if (image) *image = drawn;
        return result;
    }

    TestWorld world;
};

// Four prices are given so that the cut to three shows: EUR must not appear among the links. The
// clock's link equals that of the whole widget, so the position in the list tells them apart.
TEST_F(ClockFace, CardsOpenTheirPriceTheRestThePricesPage)
{
    for (const bool legacy : {false, true}) {
        const auto face = render(ClockStyle::analog, legacy, entry({"USD", "BTC", "GOLD18K", "EUR"}, true));
        std::vector<QString> links;
        for (const auto& region : face.regions) links.push_back(region.url.toString());
        // The widget, three cards (never the fourth price), then the clock.
        EXPECT_EQ(links, (std::vector<QString>{QStringLiteral("lomarin://prices"), QStringLiteral("lomarin://prices/USD"),
                                                QStringLiteral("lomarin://prices/BTC"),
                                                QStringLiteral("lomarin://prices/GOLD18K"),
                                                QStringLiteral("lomarin://prices")}))
            << legacy;
    }
}

// The cases walk through the face's refresh choice. A preview fixed to its date has no running
// seconds and asks for nothing, yet an analog preview without a date still runs every second,
// since a missing date is enough by itself. A digital clock has no second hand, so following the
// present costs one redraw a minute.
TEST_F(ClockFace, LiveClocksAskToBeRedrawn)
{
    const struct {
        const char* name;
        ClockStyle style;
        bool legacy;
        bool scheduled;
        bool preview;
        LiveRefresh refresh;
    } cases[]{
        {"analog with live seconds", ClockStyle::analog, false, true, false, LiveRefresh::everySecond},
        {"analog preview", ClockStyle::analog, false, true, true, LiveRefresh::none},
        {"analog following the present", ClockStyle::analog, false, false, true, LiveRefresh::everySecond},
        {"legacy analog at its date", ClockStyle::analog, true, true, false, LiveRefresh::none},
        {"digital at its date", ClockStyle::digital, false, true, false, LiveRefresh::none},
        {"digital following the present", ClockStyle::digital, false, false, false, LiveRefresh::everyMinute},
    };
    for (const auto& c : cases) {
        auto e = entry({"USD"}, c.scheduled);
        e.isPreview = c.preview;
        EXPECT_EQ(render(c.style, c.legacy, e).refresh, c.refresh) << c.name;
    }
}

TEST_F(ClockFace, TheClockSpeaksItsTimeAndDay)
{
    // 2026-12-14 10:00 UTC is 13:30 in Tehran, a Monday (23 Azar).
    const auto face = render(ClockStyle::analog, false, entry({"USD"}, true));
    // The clock's region is added last, which is why the back of the list is read here; the
    // identifier check would catch a change of that order.
    const ClickRegion& clock = face.regions.back();
    EXPECT_EQ(clock.identifier, QStringLiteral("widget.clock"));
    EXPECT_TRUE(clock.accessibilityText.contains(QStringLiteral("23 Azar"))) << clock.accessibilityText.toStdString();
    EXPECT_TRUE(clock.accessibilityText.contains(QStringLiteral("30"))) << clock.accessibilityText.toStdString();
}

TEST_F(ClockFace, HandsPointAtTheTime)
{
    // 15:00 in the device's zone: the hour hand at three, the minute hand (jade) at twelve.
    DeviceClockContext context;
    // Fixing the zone and the locale makes the hands and numerals independent of the machine
    // running the test.
    context.zone = QTimeZone::utc();
    context.locale = QLocale(QStringLiteral("en_US"));
    const Date three = utc("2026-05-12T15:00:20"); // the second hand away from both
    context.now = three;
    const QImage image = viewtesting::paint({200, 200}, [&](QPainter& painter) {
        // With a date and no live seconds, the second hand stands at 20 seconds, a third of a
        // turn, pointing to the lower right.
        paintAnalogDeviceClock(painter, QRectF(0, 0, 200, 200), three, *CivilDay::validated(1405, 2, 22), false, 0.05,
                               0.955, context);
    });
    // In a square of 200 the centre is at 100, the hour hand is 47 long and the minute hand 76.
    // The points 30 to the right and 55 up thus lie on the hands and well outside the cap's radius
    // of 4.4, and the third, to the lower left, lies on no hand.
    const QColor hour = image.pixelColor(100 + 30, 100);
    const QColor minute = image.pixelColor(100, 100 - 55);
    const QColor empty = image.pixelColor(100 - 30, 100 + 30);
    EXPECT_GT(hour.alpha(), 200);
    EXPECT_LT(hour.lightness(), 60); // the dark ink of the light scheme
    EXPECT_GT(minute.alpha(), 200);
    EXPECT_EQ(minute.rgb(), TirakColors::jade(false).rgb());
    // The clock paints no background of its own, so a spot between the hands stays transparent.
    EXPECT_EQ(empty.alpha(), 0);
}

} // namespace
} // namespace tirak::widgets
