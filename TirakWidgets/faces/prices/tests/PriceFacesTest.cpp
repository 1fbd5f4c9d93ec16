/*
 * Paints whole price faces onto an image and checks the click regions they return, not the pixels.
 * Each test builds an entry from fixed market snapshots and sends it with a face kind and a family
 * through render. Links, the empty hint, the caps and the next-price button are then read from the
 * FaceResult. The fixture sets up the application and the world's clock before a test builds its
 * first entry.
 */
#include "TirakCore/views/prices/PriceFixture.h"
#include "TirakCore/views/testing/ViewTesting.h"
#include "TirakWidgets/faces/prices/PriceFaces.h"
#include "TirakWidgets/faces/prices/PriceKindFaces.h"
#include "TirakWidgets/intents/WidgetIntents.h"
#include "TirakWidgets/testing/WidgetTestWorld.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace tirak::widgets {
namespace {

using testing::TestWorld;

MarketInstrument instrument(const char* id) { return *MarketInstrument::fromID(id); }

std::vector<MarketInstrument> instruments(std::initializer_list<const char*> ids)
{
    std::vector<MarketInstrument> result;
    for (const char* id : ids) result.push_back(instrument(id));
    return result;
}

class PriceFaces : public ::testing::Test {
protected:
    PriceFaces()
    {
        // Qt needs an application object before fonts can be used, so this comes before any
        // painting.
        viewtesting::application();
        world.setNow(pricefixture::moment());
    }

    // Starts from the world's entry, then replaces its market data with the fixture's, so the
    // prices on the face do not depend on the test world. `shown` need not be among `ids`.
    TirakEntry entry(bool persian, std::initializer_list<const char*> ids, const char* shown = "USD")
    {
        TirakEntry e = TirakEntry::starting(*world.world, pricefixture::moment());
        const auto snapshots = pricefixture::snapshots();
        e.market = snapshots->crypto;
        e.fiat = snapshots->fiat;
        e.persian = persian;
        e.selectedPrices = instruments(ids);
        e.instrument = instrument(shown);
        return e;
    }

    FaceResult render(PriceFaceKind kind, const TirakEntry& e, WidgetFamily family, QImage* image = nullptr)
    {
        WidgetEnvironment environment;
        environment.family = family;
        // The environment's time is the entry's own, so the face is painted as of the moment its
        // data belongs to.
        environment.now = e.when;
        FaceResult result;
        // The lambda fills `result` by reference while the image is being painted, so it holds the
        // regions by the time `drawn` is ready.
        const QImage drawn = viewtesting::paint(familySize(family), [&](QPainter& painter) {
            result = paintPriceKindFace(kind, painter, e, environment, {});
        });
        if (image) *image = drawn;
        return result;
    }

    static std::vector<const ClickRegion*> priceRegions(const FaceResult& face)
    {
        std::vector<const ClickRegion*> found;
        for (const auto& region : face.regions)
            if (region.url.path().size() > 1 && region.url.host() == QStringLiteral("prices")) found.push_back(&region);
        return found;
    }

    TestWorld world;
};

TEST_F(PriceFaces, EveryPriceFaceLinksItsPricesAndTheWholeWidget)
{
    // Faces showing one price link the whole widget to it and need no inner links. Faces showing
    // several link the widget to the price list and add one link for each of the three prices.
    const struct {
        const char* name;
        PriceFaceKind kind;
        WidgetFamily family;
        QString widgetLink;
        std::size_t priceLinks; // inner links to one price
    } cases[]{
        {"single small", PriceFaceKind::single, WidgetFamily::systemSmall, QStringLiteral("lomarin://prices/USD"), 0},
        {"single medium", PriceFaceKind::single, WidgetFamily::systemMedium, QStringLiteral("lomarin://prices/USD"), 0},
        {"rows", PriceFaceKind::rows, WidgetFamily::systemSmall, QStringLiteral("lomarin://prices"), 3},
        {"rotating", PriceFaceKind::rotating, WidgetFamily::systemSmall, QStringLiteral("lomarin://prices/USD"), 0},
        {"market medium", PriceFaceKind::market, WidgetFamily::systemMedium, QStringLiteral("lomarin://prices"), 3},
        {"market large", PriceFaceKind::market, WidgetFamily::systemLarge, QStringLiteral("lomarin://prices"), 3},
    };
    for (const bool persian : {false, true}) {
        for (const auto& c : cases) {
            const auto face = render(c.kind, entry(persian, {"USD", "BTC", "GOLD18K"}), c.family);
            // Fatal when empty, because front() is read next.
            ASSERT_FALSE(face.regions.empty()) << c.name;
            EXPECT_EQ(face.regions.front().url.toString(), c.widgetLink) << c.name;
            EXPECT_EQ(face.regions.front().rect.size(), QSizeF(familySize(c.family)) - QSizeF(0, 0)) << c.name;
            auto inner = priceRegions(face);
            // On the single and rotating faces the widget's own link names a price too, so it is
            // dropped before counting. On the other faces the first match is a tile and stays.
            if (!inner.empty() && inner.front() == &face.regions.front()) inner.erase(inner.begin());
            ASSERT_EQ(inner.size(), c.priceLinks) << c.name;
            for (const auto* region : inner) EXPECT_FALSE(region->accessibilityText.isEmpty()) << c.name;
        }
    }
}

// The regions keep the order of the selection in both languages and only their places are
// mirrored: USD is the first region either way, but stands leftmost in English and rightmost in
// Persian.
TEST_F(PriceFaces, GridTilesFollowTheWritingDirection)
{
    for (const bool persian : {false, true}) {
        const auto face = render(PriceFaceKind::market, entry(persian, {"USD", "BTC", "GOLD18K"}), WidgetFamily::systemMedium);
        const auto tiles = priceRegions(face);
        ASSERT_EQ(tiles.size(), 3u);
        EXPECT_EQ(tiles[0]->url.toString(), QStringLiteral("lomarin://prices/USD"));
        // One row of three; the first price leads.
        EXPECT_EQ(tiles[0]->rect.top(), tiles[2]->rect.top());
        EXPECT_EQ(tiles[0]->rect.left() < tiles[2]->rect.left(), !persian) << persian;
    }
}

TEST_F(PriceFaces, AnEmptySelectionShowsTheHintInEveryFamily)
{
    const std::pair<PriceFaceKind, WidgetFamily> faces[]{
        {PriceFaceKind::market, WidgetFamily::systemMedium},
        {PriceFaceKind::market, WidgetFamily::systemLarge},
        {PriceFaceKind::combined, WidgetFamily::systemLarge},
        {PriceFaceKind::rows, WidgetFamily::systemSmall},
    };
    for (const auto& [kind, family] : faces) {
        const auto face = render(kind, entry(true, {}), family);
        // Looked up by identifier, because the widget's own link may come before it and can carry
        // the same address.
        const auto hint = std::find_if(face.regions.begin(), face.regions.end(), [](const ClickRegion& region) {
            return region.identifier == QStringLiteral("widget.prices.empty");
        });
        // Fatal when missing, since the iterator is dereferenced below.
        ASSERT_NE(hint, face.regions.end()) << static_cast<int>(kind) << " " << familyName(family).toStdString();
        EXPECT_EQ(hint->url.toString(), QStringLiteral("lomarin://prices"));
        EXPECT_EQ(hint->accessibilityText, chooseFavoritesText(true));
        EXPECT_TRUE(priceRegions(face).empty());
    }
}

TEST_F(PriceFaces, GridsAndRowsKeepToTheFamilysCap)
{
    // Seven prices are more than any of these faces takes, so the counts come from the cap and not
    // from the length of the list.
    const auto many = entry(false, {"USD", "EUR", "AED", "BTC", "ETH", "GOLD18K", "XAU"});
    EXPECT_EQ(priceRegions(render(PriceFaceKind::rows, many, WidgetFamily::systemSmall)).size(), 3u);
    EXPECT_EQ(priceRegions(render(PriceFaceKind::market, many, WidgetFamily::systemMedium)).size(), 6u);
    EXPECT_EQ(priceRegions(render(PriceFaceKind::market, many, WidgetFamily::systemLarge)).size(), 5u);
    // Every tile stays inside the widget.
    for (const auto* region : priceRegions(render(PriceFaceKind::market, many, WidgetFamily::systemLarge)))
        EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(familySize(WidgetFamily::systemLarge))).contains(region->rect));
}

TEST_F(PriceFaces, TheRotatingFacesButtonRunsTheNextPriceFromThePriceOnShow)
{
    // Returns the first region that carries an intent, or null when the face has no button.
    const auto buttonOf = [](const FaceResult& face) -> const ClickRegion* {
        for (const auto& region : face.regions)
            if (region.intent) return &region;
        return nullptr;
    };
    const auto shown = render(PriceFaceKind::rotating, entry(false, {"USD", "USDT", "BTC"}, "USDT"), WidgetFamily::systemSmall);
    const ClickRegion* button = buttonOf(shown);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->intent->name, NextWidgetPrice::name);
    // The intent carries the price on show, not the next one; the next is worked out from it when
    // the intent is performed.
    EXPECT_EQ(NextWidgetPrice::from(*button->intent).current, QStringLiteral("USDT"));
    // Measures the clickable area, which has to be at least 44 points each way however small the
    // button's text is.
    EXPECT_GE(button->rect.width(), 44);
    EXPECT_GE(button->rect.height(), 44);
    EXPECT_EQ(button->accessibilityText, QStringLiteral("Next price, 2 of 3"));

    // ETH is not in the list, so the button counts from the first price: the spoken text says 1 of
    // 3 and the intent carries USD.
    const auto absent = render(PriceFaceKind::rotating, entry(true, {"USD", "USDT", "BTC"}, "ETH"), WidgetFamily::systemSmall);
    ASSERT_TRUE(buttonOf(absent));
    EXPECT_EQ(NextWidgetPrice::from(*buttonOf(absent)->intent).current, QStringLiteral("USD"));
    EXPECT_EQ(buttonOf(absent)->accessibilityText, QStringLiteral("قیمت بعدی, ۱ از ۳"));

    // With one price there is nothing to turn to, so no region has an intent.
    EXPECT_FALSE(buttonOf(render(PriceFaceKind::rotating, entry(false, {"BTC"}, "BTC"), WidgetFamily::systemSmall)));
}

} // namespace
} // namespace tirak::widgets
