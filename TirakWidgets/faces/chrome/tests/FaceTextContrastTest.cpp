// The faces' secondary texts against what each face really paints behind
// them (paper, theme scene, price picture, plates and capsules), drawn by the
// catalogue's kinds as the widgets draw them.

#include "TirakCore/testing/DesktopTesting.h"
#include "TirakCore/views/prices/PriceFixture.h"
#include "TirakCore/views/testing/ViewTesting.h"
#include "TirakCore/widgetkit/TirakWidgetKind.h"
#include "TirakWidgets/catalog/CatalogKinds.h"
#include "TirakWidgets/faces/chrome/WidgetSurface.h"
#include "TirakWidgets/faces/testing/FaceFixtures.h"
#include "TirakWidgets/testing/WidgetTestWorld.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>

namespace tirak::widgets {
namespace {

// One widget to draw. The strings in prices and shown must be ids that MarketInstrument::fromID
// knows, because entry() dereferences the result unchecked; shown becomes the entry's single
// instrument.
struct FaceCase {
    const char* name;
    std::string_view kind;
    WidgetFamily family;
    std::vector<const char*> prices; // the calendar and the board draw the sample day
    const char* shown = "USD";
};

class WidgetFacesTest : public ::testing::Test {
protected:
    WidgetFacesTest()
    {
        viewtesting::application();
        kinds = makeCatalogKinds(world.world, std::make_shared<PriceRotationStore>(world.world));
    }

    // Looks the kind up by its description and throws when the catalogue has none, so a mistyped
    // row ends the test instead of drawing something else. The reference stays valid as long as
    // the fixture, which owns the kinds.
    const WidgetKind& kind(std::string_view name) const
    {
        for (const auto& k : kinds)
            if (k->description().kind.toStdString() == name) return *k;
        throw std::invalid_argument(std::string(name));
    }

    // The sample day and board, with the fixture prices.
    static WidgetEntryPtr entry(const FaceCase& c, bool persian, Date when)
    {
        // Calendar and board content stays that of the sample; the time, the prices and the
        // selection are replaced, with the snapshots made for the same moment as the entry.
        TirakEntry e = face::fixtures::sampleEntry(persian);
        e.when = when;
        const auto snapshots = pricefixture::snapshots(when);
        e.market = snapshots->crypto;
        e.fiat = snapshots->fiat;
        e.selectedPrices.clear();
        for (const char* id : c.prices) e.selectedPrices.push_back(*MarketInstrument::fromID(id));
        e.instrument = *MarketInstrument::fromID(c.shown);
        // The two clock kinds are handed the clock entry type, built from the same data; the
        // others get the plain entry.
        if (c.kind == TirakWidgetKind::digitalClockPrices || c.kind == TirakWidgetKind::analogClockPrices)
            return std::make_shared<ClockPriceEntry>(std::move(e));
        return std::make_shared<TirakEntry>(std::move(e));
    }

    // The same drawing with and without its texts, in images of equal size, so that a pixel in one
    // can be compared with the same pixel in the other.
    struct Painted {
        QImage face;
        viewtesting::TextlessPainting textless;
    };

    // At twice the point size, as the host renders, over the paper (which
    // stands for what a translucent base lets through).
    Painted paint(const FaceCase& c, bool persian, bool dark, Date when) const
    {
        WidgetEnvironment environment;
        environment.family = c.family;
        environment.now = when;
        environment.colorScheme = dark ? ColorScheme::dark : ColorScheme::light;
        const WidgetEntryPtr drawn = entry(c, persian, when);
        const QSize pixels = familySize(c.family) * 2;
        // Runs twice, once for each image, so whatever it draws must depend only on the entry and
        // the environment fixed above. A difference between the runs would be taken for a glyph.
        const auto draw = [&](QPainter& painter) {
            // The rectangle is in pixels and so has to be filled before the scale; from there on
            // the kind draws in points.
            painter.fillRect(QRect(QPoint(), pixels), face::surfacePaper(dark));
            painter.scale(2, 2);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
            kind(c.kind).paint(painter, *drawn, environment);
        };
        return {viewtesting::paint(pixels, draw), viewtesting::paintWithoutTexts(pixels, draw)};
    }

    // Declared before the kinds, which are built from it: members are destroyed in reverse order,
    // so the kinds go first.
    testing::TestWorld world;
    std::vector<std::unique_ptr<WidgetKind>> kinds;
};

// The lowest contrast of `ink` against what lies behind the pixels its text
// drew (where the face differs from the face without texts) within `box`;
// none when it drew none there.
std::optional<double> glyphContrast(const QImage& face, const QImage& behind, const QRect& box, const QColor& ink)
{
    // Stays empty when the box is empty or no pixel in it changed. The caller must clip the box to
    // the image, as pixels are read without a range check.
    std::optional<double> least;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            // Channel differences are summed and anything under 24 is passed over, so faint traces
            // do not count: 8 + 8 + 7 is skipped, 8 + 8 + 8 is measured.
            const QRgb drawn = face.pixel(x, y), under = behind.pixel(x, y);
            if (std::abs(qRed(drawn) - qRed(under)) + std::abs(qGreen(drawn) - qGreen(under))
                    + std::abs(qBlue(drawn) - qBlue(under))
                < 24)
                continue;
            // The full ink is measured, not the blended colour of a glyph's soft edge, against the
            // one pixel behind it. A single bad spot under a letter thus decides the result.
            const double ratio = tirak::testing::leastContrast(behind, QRect(x, y, 1, 1), ink);
            least = std::min(least.value_or(ratio), ratio);
        }
    return least;
}

TEST_F(WidgetFacesTest, WithoutItsTextsAFaceIsPaintedAsBeforeEverywhereElse)
{
    // What the contrast is read against: clips, pictures, translucent plates
    // and the paper under texts on artwork, replayed pixel for pixel.
    const FaceCase faces[] = {
        {"combined large", TirakWidgetKind::combined, WidgetFamily::systemLarge, {"USD", "EUR", "BTC"}},
        {"digital clock", TirakWidgetKind::digitalClockPrices, WidgetFamily::systemMedium, {"USD", "BTC"}},
        {"board medium", TirakWidgetKind::board, WidgetFamily::systemMedium, {}},
    };
    const Date when = face::fixtures::entryOn(face::fixtures::today(), false).when;
    for (const FaceCase& c : faces)
        for (const bool dark : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (dark ? " dark" : " light"));
            const Painted painted = paint(c, true, dark, when);
            // Without recorded texts the mask below would be empty and the comparison would say
            // nothing about leaving texts out.
            ASSERT_FALSE(painted.textless.texts.empty());
            // A mask: white where a text may have drawn, black where both images have to agree.
            QImage texts(painted.face.size(), QImage::Format_Grayscale8);
            texts.fill(0);
            QPainter cover(&texts);
            // Two pixels more on each side leave room for glyph edges that reach past the text's
            // box.
            for (const auto& text : painted.textless.texts) cover.fillRect(text.box.adjusted(-2, -2, 2, 2), Qt::white);
            cover.end();
            int differing = 0;
            for (int y = 0; y < texts.height(); ++y)
                for (int x = 0; x < texts.width(); ++x) {
                    if (qGray(texts.pixel(x, y)) != 0) continue;
                    const QRgb a = painted.face.pixel(x, y), b = painted.textless.behind.pixel(x, y);
                    // The largest channel difference counts, and 2 is allowed for rounding; a
                    // pixel that is off by 3 in one channel is a failure.
                    if (std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))}) > 2)
                        ++differing;
                }
            EXPECT_EQ(differing, 0);
        }
}

// Draws 15 faces in two schemes, two languages and five scenes, 300 combinations, and holds each
// secondary text to 4.5 at its worst pixel. The light scheme has to meet the same bound as the
// dark one.
TEST_F(WidgetFacesTest, DarkSecondaryTextsReadAtFourAndAHalfToOne)
{
    const FaceCase faces[] = {
        {"calendar small", TirakWidgetKind::calendar, WidgetFamily::systemSmall, {}},
        {"calendar medium", TirakWidgetKind::calendar, WidgetFamily::systemMedium, {}},
        {"calendar large", TirakWidgetKind::calendar, WidgetFamily::systemLarge, {}},
        {"board medium", TirakWidgetKind::board, WidgetFamily::systemMedium, {}},
        {"board large", TirakWidgetKind::board, WidgetFamily::systemLarge, {}},
        {"single small", TirakWidgetKind::asset, WidgetFamily::systemSmall, {"BTC"}, "BTC"},
        {"single medium", TirakWidgetKind::asset, WidgetFamily::systemMedium, {"BTC"}, "BTC"},
        {"rows small", TirakWidgetKind::priceRows, WidgetFamily::systemSmall, {"USD", "BTC", "GOLD18K"}},
        {"rotating small", TirakWidgetKind::rotatingPrice, WidgetFamily::systemSmall, {"USD", "USDT", "BTC"}, "USDT"},
        {"market medium", TirakWidgetKind::prices, WidgetFamily::systemMedium, {"USD", "BTC", "GOLD18K"}},
        {"market medium, no favourites", TirakWidgetKind::prices, WidgetFamily::systemMedium, {}},
        {"market large", TirakWidgetKind::prices, WidgetFamily::systemLarge, {"USD", "BTC", "GOLD18K"}},
        {"combined large", TirakWidgetKind::combined, WidgetFamily::systemLarge, {"USD", "EUR", "BTC"}},
        {"digital clock", TirakWidgetKind::digitalClockPrices, WidgetFamily::systemMedium, {"USD", "BTC"}},
        {"analog clock", TirakWidgetKind::analogClockPrices, WidgetFamily::systemMedium, {"USD", "BTC"}},
    };
    const Date first = face::fixtures::entryOn(face::fixtures::today(), false).when;
    // Filled only with texts that really got a ratio. The closing check on it keeps the test from
    // passing because texts changed colour or were no longer drawn.
    std::set<QString> measured;
    for (const bool dark : {true, false}) {
        face::FaceContext palette;
        palette.dark = dark;
        // The inks are taken from the palette of the scheme being drawn, so a changed palette is
        // followed without touching the test.
        const QColor inks[] = {palette.widgetMuted(), palette.secondary()};
        for (const FaceCase& c : faces)
            for (const bool persian : {false, true})
                // Each of the theme's scenes: they turn every three hours.
                for (int scene = 0; scene < 5; ++scene) {
                    SCOPED_TRACE(std::string(c.name) + (dark ? " dark" : " light") + (persian ? " fa" : " en")
                                 + " scene " + std::to_string(scene));
                    const Painted painted = paint(c, persian, dark, first + std::chrono::hours(3 * scene));
                    const QImage& behind = painted.textless.behind;
                    for (const auto& text : painted.textless.texts) {
                        // Only texts in one of the two inks are judged. Comparing rgb() leaves
                        // alpha out, so a translucent use of an ink is matched too.
                        if (std::none_of(std::begin(inks), std::end(inks),
                                         [&](const QColor& ink) { return ink.rgb() == text.color.rgb(); }))
                            continue;
                        // The box is widened to whole pixels, then cut to the image so that the
                        // pixel reads stay in range.
                        const auto ratio = glyphContrast(painted.face, behind, text.box.toAlignedRect() & behind.rect(),
                                                         text.color);
                        // A text that changed no pixel, for instance one painted over, has nothing
                        // to measure and must not enter the set.
                        if (!ratio) continue;
                        measured.insert(text.text.trimmed());
                        EXPECT_GE(*ratio, 4.5) << text.text.toStdString();
                    }
                }
    }
    // The table reaches the texts that read worst before.
    for (const char* text : {"Start", "2 Khordad", "28 Ordibehesht", "May 12", "1405", "Choose favorites in Prices",
                             "USD estimate based on USDT", "≈ 10.255", "شروع"})
        EXPECT_TRUE(measured.contains(QString::fromUtf8(text))) << text;
}

} // namespace
} // namespace tirak::widgets
