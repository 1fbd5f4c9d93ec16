/*
 * Paints market emblems, scenery, icons and glass into small images and checks single pixels. Most
 * tests write plain coloured pictures into a temporary bundle, open it and pass its images to the
 * painters, so a pixel's colour tells which part of which file was drawn. Others use the shared
 * images of the real bundle. Two tests build a second TirakImages over the same disk cache to
 * stand for a later process, which starts with empty memory but finds the stored pictures.
 */
#include "KitFixture.h"

#include "TirakCore/kit/MarketArtworkChoice.h"
#include "TirakCore/views/kit/ArtworkPainters.h"
#include "TirakCore/views/kit/PictureDiskCache.h"
#include "TirakCore/views/kit/TirakColors.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace tirak {
namespace {

using kittest::at;
using kittest::Bundle;
using kittest::writePicture;

// A listed share whose text fields all hold the same id, so the expected ticker and file name
// follow from that one string.
MarketInstrument listing(const std::string& id)
{
    return MarketInstrument::listed({id, id, id, id, ListedGroup::iranStock, ListedUnit::tomanPerShare});
}

// The emblem on a 100x100 canvas it fills entirely, so the circle has its centre at (50, 50) and a
// radius of 50.
QImage emblem(Bundle& b, const MarketInstrument& item, bool dark = false)
{
    return viewtesting::paint({100, 100}, [&](QPainter& p) {
        paintMarketArtwork(p, QRectF(0, 0, 100, 100), item, dark, *b.images);
    });
}

// Scaled to fill the circle, the 200x100 flag keeps its size and only 100 of its columns show.
// Which ones show depends on the placement.
TEST(ArtworkPainters, AFlagIsClippedToACircleAndKeepsItsLeftEdge)
{
    Bundle b;
    // A wide flag: left half red, right half blue.
    QImage flag(200, 100, QImage::Format_RGB32);
    flag.fill(Qt::blue);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            flag.setPixelColor(x, y, Qt::red);
    ASSERT_TRUE(flag.save(QString::fromStdString((b.folder / "flag-us.png").string())));
    ASSERT_TRUE(flag.save(QString::fromStdString((b.folder / "flag-eu.png").string())));
    b.open();

    const QImage usd = emblem(b, MarketInstrument::fiat(FiatCurrency::usd));
    EXPECT_EQ(usd.size(), QSize(100, 100));
    // The corner pixel lies about 68 from the centre, well beyond the radius of 50.
    EXPECT_EQ(at(usd, 2, 2).alpha(), 0); // outside the circle
    EXPECT_EQ(at(usd, 50, 50), QColor(Qt::red)); // the left half fills the circle
    // Placed at the left, columns 0 to 99 show and all are red. A centred flag would already be
    // blue here.
    EXPECT_EQ(at(usd, 90, 50), QColor(Qt::red));

    // The euro is cropped around its centre: red left of the middle, blue right.
    const QImage eur = emblem(b, MarketInstrument::fiat(FiatCurrency::eur));
    // Centred, columns 50 to 149 show, so the colours meet in the middle of the circle.
    EXPECT_EQ(at(eur, 20, 50), QColor(Qt::red));
    EXPECT_EQ(at(eur, 80, 50), QColor(Qt::blue));

    // Persian views draw the same emblem: the painter's direction plays no part.
    const QImage rtl = viewtesting::paint({100, 100}, [&](QPainter& p) {
        p.setLayoutDirection(Qt::RightToLeft);
        paintMarketArtwork(p, QRectF(0, 0, 100, 100), MarketInstrument::fiat(FiatCurrency::usd), false, *b.images);
    });
    EXPECT_EQ(rtl, usd);
}

// The bundle is opened without any pictures, so every emblem has to take the fallback. The cases
// cover a currency, a coin, a metal and a listed share.
TEST(ArtworkPainters, MissingArtworkDrawsTheTickerOnADiscOfItsColour)
{
    Bundle b;
    b.open();
    const std::pair<MarketInstrument, std::string> cases[] = {
        {MarketInstrument::fiat(FiatCurrency::gbp), "GBP"},
        {MarketInstrument::crypto(CryptoAsset::hype), "HYPE"},
        {MarketInstrument::metal(MetalAsset::emami), "EMAMI"},
        {listing("IR-FOOLAD"), "IR-FOOLAD"},
    };
    for (const auto& [item, ticker] : cases) {
        const QImage image = emblem(b, item);
        // Above the ticker, inside the circle: the instrument's own colour, under the ring.
        EXPECT_EQ(at(image, 50, 8).rgb(), QColor::fromHsv(MarketArtwork::toneHue(ticker), 150, 200).rgb()) << item;
        EXPECT_EQ(at(image, 2, 2).alpha(), 0) << item;
    }
    // A coin logo alone: the same disc, no ring.
    const QImage coin = viewtesting::paint({60, 60}, [&](QPainter& p) {
        paintCoinLogo(p, QRectF(0, 0, 60, 60), CryptoAsset::hype, *b.images);
    });
    EXPECT_EQ(coin.size(), QSize(60, 60));
    // This point is 25 from the centre of a circle with radius 30; the corner checked next is
    // about 40 away.
    EXPECT_EQ(at(coin, 30, 5).rgb(), QColor::fromHsv(MarketArtwork::toneHue("HYPE"), 150, 200).rgb());
    EXPECT_EQ(at(coin, 2, 2).alpha(), 0);
}

// The artwork is plain red and the photograph plain blue, so any other colour inside the circle
// must come from the disc.
TEST(ArtworkPainters, GoldSitsOnAPaleDiscAndAListingFallsBackToItsPhotograph)
{
    Bundle b;
    kittest::writeSvg(b.folder / "metal-18k.svg", "#ff0000");
    kittest::writeSvg(b.folder / "metal-half.svg", "#ff0000");
    writePicture(b.folder / "listed-ir-foolad.jpg", {300, 200}, QColor(0, 0, 255), "JPG");
    b.open();

    const QImage gold = emblem(b, MarketInstrument::metal(MetalAsset::gold18k));
    EXPECT_EQ(at(gold, 50, 50), QColor(Qt::red));
    // Inside the circle but in the 8 % padding: the pale gold disc.
    const QColor disc = at(gold, 50, 4);
    EXPECT_NEAR(disc.redF(), 0.97, 0.02);
    EXPECT_NEAR(disc.greenF(), 0.89, 0.02);
    EXPECT_NEAR(disc.blueF(), 0.69, 0.02);
    // A half coin is only fitted: its artwork reaches the edge.
    EXPECT_EQ(at(emblem(b, MarketInstrument::metal(MetalAsset::halfCoin)), 50, 4), QColor(Qt::red));

    const QImage listed = emblem(b, listing("IR-FOOLAD"));
    // JPEG is lossy, so the blue is checked with bounds and not for equality.
    EXPECT_GT(at(listed, 50, 50).blue(), 220);
    EXPECT_LT(at(listed, 50, 50).red(), 30);
}

// Compares marketEmblem, which goes through the caches, with painting the same instrument
// directly. The images must be identical for a flag and for a ticker disc, light and dark, at both
// pixel ratios.
TEST(ArtworkPainters, AKeptEmblemDrawsWhatPaintingItWouldAndALaterStartReadsItFromDisk)
{
    Bundle b;
    // Red above blue, in horizontal bands, so cropping the sides does not affect the pixels
    // checked later.
    QImage flag(200, 100, QImage::Format_RGB32);
    flag.fill(QColor(30, 90, 200));
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 200; ++x)
            flag.setPixelColor(x, y, QColor(220, 40, 40));
    ASSERT_TRUE(flag.save(QString::fromStdString((b.folder / "flag-us.png").string())));
    b.open();
    PictureDiskCache disk(b.folder / "cache");
    TirakImages images(*b.bundle, &disk);

    const MarketInstrument usd = MarketInstrument::fiat(FiatCurrency::usd);
    const MarketInstrument missing = MarketInstrument::fiat(FiatCurrency::gbp); // a ticker disc, no file
    for (const auto& item : {usd, missing}) {
        for (const bool dark : {false, true}) {
            for (const qreal ratio : {1.0, 2.0}) {
                // At ratio 2 the image has 68x68 pixels while the painter still works in 34x34
                // logical units, as set by the device pixel ratio below.
                QImage direct(QSize(34, 34) * ratio, QImage::Format_ARGB32_Premultiplied);
                direct.setDevicePixelRatio(ratio);
                direct.fill(Qt::transparent);
                {
                    QPainter p(&direct);
                    paintMarketArtwork(p, QRectF(0, 0, 34, 34), item, dark, images);
                }
                const QImage kept = marketEmblem(item, {34, 34}, ratio, dark, images);
                EXPECT_EQ(kept.devicePixelRatio(), ratio);
                EXPECT_EQ(kept, direct) << item << " dark " << dark << " @" << ratio;
            }
        }
    }

    // Another process over the same disk cache: the flag is never decoded.
    TirakImages later(*b.bundle, &disk);
    const QImage read = marketEmblem(usd, {34, 34}, 1, false, later);
    // Had the emblem been painted again, the flag would now be held as a badge in memory.
    EXPECT_FALSE(later.holdsBadge("flag-us", "png"));
    // Rows 8 and 26 lie on either side of the middle row 17, one in each band.
    EXPECT_EQ(at(read, 17, 8), QColor(220, 40, 40));
    EXPECT_EQ(at(read, 17, 26), QColor(30, 90, 200));
    EXPECT_EQ(at(read, 1, 1).alpha(), 0);
}

// The picture is an even grey, so the shade's strength can be read from one pixel: 200 * 0.78 =
// 156. The remaining cases each remove the picture for a different reason.
TEST(ArtworkPainters, SceneryDrawsPaperThenThePictureUnderTheShade)
{
    Bundle b;
    writePicture(b.folder / "iran-kashan.jpg", {320, 200}, QColor(200, 200, 200), "JPG");
    b.open();
    const auto draw = [&](SceneryOptions options, IranScene scene) {
        return viewtesting::paint({160, 100}, [&](QPainter& p) {
            paintScenery(p, QRectF(0, 0, 160, 100), scene, options, *b.images);
        });
    };
    SceneryOptions options;
    const QImage page = draw(options, IranScene::kashan);
    // 200 grey under black at 0.22.
    EXPECT_NEAR(at(page, 80, 50).red(), 200 * 0.78, 3);
    EXPECT_EQ(at(page, 80, 50).alpha(), 255);

    // Missing picture (another theme's file), simple pages, reduced transparency: paper only.
    const QColor paper = TirakColors::paper(false);
    // The bundle holds only the Iran scene, so this theme finds no picture.
    options.theme = TirakTheme::space;
    EXPECT_EQ(at(draw(options, IranScene::kashan), 80, 50), paper);
    options.theme = TirakTheme::iran;
    // Pointers to members let the loop switch on one option at a time. Each round starts from a
    // fresh copy, so no flag carries over to the next.
    for (auto flag : {&SceneryOptions::simpleApp, &SceneryOptions::reduceTransparency,
                      &SceneryOptions::increasedContrast}) {
        SceneryOptions plain = options;
        plain.*flag = true;
        EXPECT_EQ(at(draw(plain, IranScene::kashan), 80, 50), paper);
        // Over a material not even the paper is drawn; the pixel stays fully transparent.
        plain.overMaterial = true;
        EXPECT_EQ(at(draw(plain, IranScene::kashan), 80, 50).alpha(), 0);
    }
    options.dark = true;
    options.theme = TirakTheme::cars;
    EXPECT_EQ(at(draw(options, IranScene::kashan), 80, 50), TirakColors::paper(true));
}

// The glyph serves as a mask: its shape is kept and its own colours are replaced by the tint.
TEST(ArtworkPainters, NavigationIconsAreTintedLikeTemplates)
{
    viewtesting::application();
    const QColor jade = TirakColors::jade(true);
    const QImage icon = viewtesting::paint({48, 48}, [&](QPainter& p) {
        paintNavigationIcon(p, QRectF(0, 0, 48, 48), NavigationGlyph::settings, true, jade, TirakImages::shared());
    });
    int tinted = 0;
    int other = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            const QColor c = at(icon, x, y);
            // Only fully opaque pixels are counted, since soft edges carry partial alpha and may
            // not keep the exact colour.
            if (c.alpha() == 255)
                (c.rgb() == jade.rgb() ? tinted : other) += 1;
        }
    }
    EXPECT_GT(tinted, 200);
    EXPECT_EQ(other, 0);
    // The plain glyph is drawn with lines only, so it covers less than the filled one.
    const QImage plain = viewtesting::paint({48, 48}, [&](QPainter& p) {
        paintNavigationIcon(p, QRectF(0, 0, 48, 48), NavigationGlyph::settings, false, jade, TirakImages::shared());
    });
    int plainInk = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            plainInk += at(plain, x, y).alpha() == 255;
    EXPECT_LT(plainInk, tinted);
}

// Covers symbol icons first, then the widget background chosen by time.
TEST(ArtworkPainters, SymbolsAndTheWidgetsTurningBackground)
{
    viewtesting::application();
    const QIcon icon = symbolIcon("symbol-photo.on.rectangle", Qt::red, 16);
    ASSERT_FALSE(icon.isNull());
    const QImage drawn = icon.pixmap(16, 16).toImage();
    // One strongly red pixel is enough here, whereas the blue check further down demands that no
    // solid pixel be red. Together they show that the second request did not get the first icon
    // back.
    bool red = false;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            red = red || (drawn.pixelColor(x, y).alpha() > 200 && drawn.pixelColor(x, y).red() > 200);
    EXPECT_TRUE(red);
    EXPECT_TRUE(symbolIcon("symbol-absent", Qt::red).isNull());
    // Kept icons are told apart by colour and size.
    const QImage blue = symbolIcon("symbol-photo.on.rectangle", Qt::blue, 16).pixmap(16, 16).toImage();
    bool blueOnly = true;
    for (int y = 0; y < blue.height(); ++y)
        for (int x = 0; x < blue.width(); ++x)
            blueOnly = blueOnly && (blue.pixelColor(x, y).alpha() < 200 || blue.pixelColor(x, y).red() < 50);
    EXPECT_TRUE(blueOnly);
    // Same name and colour as the first icon, so only the size can tell the two apart.
    EXPECT_EQ(symbolIcon("symbol-photo.on.rectangle", Qt::red, 24).availableSizes().front(), QSize(24, 24));

    Bundle b;
    writePicture(b.folder / "scene-space-prices.jpg", {1600, 1000}, Qt::blue, "JPG");
    b.open();
    // 10800 s after the reference date is the second slot: the prices scene.
    const auto image = themeWidgetImage(TirakTheme::space, dateFromSecondsSinceReferenceDate(10800), *b.images);
    ASSERT_TRUE(image);
    // 1600x1000 reduced to a longer side of 512 gives scale 0.32, hence a height of 320.
    EXPECT_EQ(image->size(), QSize(512, 320));
    // The bundle holds a single scene, so another slot, and below another kind of picture, yields
    // nothing.
    EXPECT_FALSE(themeWidgetImage(TirakTheme::space, dateFromSecondsSinceReferenceDate(0), *b.images));
    EXPECT_FALSE(sceneIllustration(IranScene::isfahan, *b.images));
}

// The widget host's render command is a process of its own each time: the
// scene it draws comes from the disk cache, not from the photograph again.
TEST(ArtworkPainters, TheWidgetSceneOfALaterProcessIsReadFromDisk)
{
    Bundle b;
    writePicture(b.folder / "scene-space-prices.jpg", {1600, 1000}, Qt::blue, "JPG");
    b.open();
    const auto source = b.folder / "scene-space-prices.jpg";
    const Date slot = dateFromSecondsSinceReferenceDate(10800);
    PictureDiskCache disk(b.folder / "cache");
    TirakImages earlier(*b.bundle, &disk);
    const auto first = themeWidgetImage(TirakTheme::space, slot, earlier);
    ASSERT_TRUE(first);
    const PictureKey key = widgetSceneKey("scene-space-prices");
    // Read straight from the disk cache under the key and source file that themeWidgetImage used,
    // which ties the test to both.
    const auto stored = disk.load(key, source);
    ASSERT_TRUE(stored) << "stored at its first making";
    EXPECT_EQ(*stored, *first);

    // The stored picture is replaced by a green one. The photograph is blue, so the colour shown
    // later reveals where the picture came from.
    QImage marked(first->size(), QImage::Format_RGB32);
    marked.fill(Qt::green);
    disk.store(key, source, marked);
    // A new object has nothing in memory, so it must go to the disk or to the photograph.
    TirakImages later(*b.bundle, &disk);
    const auto shown = themeWidgetImage(TirakTheme::space, slot, later);
    ASSERT_TRUE(shown);
    EXPECT_EQ(at(*shown, 100, 100), QColor(Qt::green));
    EXPECT_FALSE(later.holdsThumbnail("scene-space-prices", 512)) << "the photograph was decoded again";
}

TEST(ArtworkPainters, GlassIsThePanelWithAFaintOutline)
{
    viewtesting::application();
    QPainterPath shape;
    shape.addRect(QRectF(10, 10, 80, 40));
    // Without a tint the inside is exactly the panel colour. The outline runs along the edge of
    // the shape, so the middle is unaffected, and (2, 2) lies outside the shape.
    const QImage glass = viewtesting::paint({100, 60}, [&](QPainter& p) { paintGlass(p, shape, std::nullopt, true); });
    EXPECT_EQ(at(glass, 50, 30), TirakColors::panel(true));
    EXPECT_EQ(at(glass, 2, 2).alpha(), 0);
    // An alpha of 128 is about half, so the panel still shows through. The bounds below therefore
    // ask for a clear red cast and not for pure red.
    QColor tint(255, 0, 0, 128);
    const QImage tinted = viewtesting::paint({100, 60}, [&](QPainter& p) { paintGlass(p, shape, tint, false); });
    EXPECT_GT(at(tinted, 50, 30).red(), 200);
    EXPECT_LT(at(tinted, 50, 30).green(), 140);
}

} // namespace
} // namespace tirak
