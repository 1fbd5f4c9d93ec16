/*
 * Checks the picture layers drawn behind prices, from photograph to finished pixels. The tests put
 * a photograph in a Bundle's folder where one is needed, open the bundle and build PriceBackdrops
 * on its images. They then ask for a layer by instrument, pixel size and options, and sample
 * single pixels for opacity and colour. An empty result means that no backdrop is to be drawn.
 */
#include "KitFixture.h"

#include "TirakCore/views/kit/PriceBackdrop.h"
#include "TirakCore/views/kit/TirakColors.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace tirak {
namespace {

using kittest::at;
using kittest::Bundle;
using kittest::writePicture;

// Both instruments rest on market-usd.jpg here; no test writes a picture for tether.
const MarketInstrument usd = MarketInstrument::fiat(FiatCurrency::usd);
const MarketInstrument tether = MarketInstrument::crypto(CryptoAsset::usdt);

TEST(PriceBackdrop, TheFinishedLayerIsMadeOnceAndReused)
{
    Bundle b;
    writePicture(b.folder / "market-usd.jpg", {1200, 640}, QColor(120, 120, 120), "JPG");
    b.open();
    PriceBackdrops backdrops(*b.images);
    BackdropOptions options;
    const auto first = backdrops.processed(usd, {360, 170}, options);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), QSize(360, 170));
    // Equal cache keys mean the same image data, not merely equal pixels, so a layer made afresh
    // would fail here.
    EXPECT_EQ(backdrops.processed(usd, {360, 170}, options)->cacheKey(), first->cacheKey());
    // Another appearance is another layer.
    options.dark = true;
    EXPECT_NE(backdrops.processed(usd, {360, 170}, options)->cacheKey(), first->cacheKey());
}

// A card's layer is made from the photograph decoded just large enough to
// fill it; the full-size one stayed in memory for good, several megabytes a
// card. The layer looks as it did from the full photograph (a wide picture
// filling a tall card shows its right part).
TEST(PriceBackdrop, ALayerIsMadeFromThePhotographAtTheSizeItFills)
{
    Bundle b;
    QImage photo(QSize(1600, 800), QImage::Format_RGB32);
    // Red grows with x and green with y, reaching 255 at the last column and row, so a wrong crop
    // shows up as wrong colours.
    for (int x = 0; x < photo.width(); ++x)
        for (int y = 0; y < photo.height(); ++y)
            photo.setPixel(x, y, qRgb(x * 255 / 1599, y * 255 / 799, 90));
    ASSERT_TRUE(photo.save(QString::fromStdString((b.folder / "market-usd.jpg").string()), "JPG", 95));
    b.open();
    PriceBackdrops backdrops(*b.images);
    // Covering 300 x 200 needs the larger of 300/1600 and 200/800, which is 0.25, hence 400 x 200.
    // The 2400 x 900 request below would need 1.5, and the photograph is not enlarged.
    const auto small = backdrops.photograph(usd, {300, 200});
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), QSize(400, 200));
    EXPECT_EQ(backdrops.photograph(usd, {2400, 900})->size(), QSize(1600, 800));

    for (const bool dark : {false, true}) {
        BackdropOptions options;
        options.dark = dark;
        // Taller than wide: the height decides, 240/800 = 0.3, so the photograph becomes 480 x 240
        // and 180 of its columns show.
        const QSize pixels(180, 240);
        const auto layer = backdrops.processed(usd, pixels, options);
        ASSERT_TRUE(layer);
        EXPECT_FALSE(b.images->holdsBackdrop("market-usd"));
        // The reference is finished from the photograph in memory, before JPEG compression and at
        // full size.
        const QImage expected =
            PriceBackdrops::finish(photo, pixels, options, TirakColors::ink(dark));
        int apart = 0;
        for (int y = 0; y < pixels.height(); y += 4)
            for (int x = 0; x < pixels.width(); x += 4) {
                const QColor a = at(*layer, x, y);
                const QColor e = at(expected, x, y);
                // The comparison binds before +=, so each sample adds 0 or 1. A sample counts as
                // apart when its four channel differences sum to more than 16, which leaves room
                // for JPEG loss and scaling.
                apart += std::abs(a.red() - e.red()) + std::abs(a.green() - e.green()) +
                             std::abs(a.blue() - e.blue()) + std::abs(a.alpha() - e.alpha()) >
                         16;
            }
        EXPECT_EQ(apart, 0) << dark;
    }
}

// The photograph is plain white, so differences in opacity come from the strength and the masks.
// The point (547, 163) lies at 547/720 = 0.76 and 163/340 = 0.48, inside the area of full
// strength.
TEST(PriceBackdrop, StrengthAndMasksShapeTheLayer)
{
    Bundle b;
    writePicture(b.folder / "market-usd.jpg", {720, 340}, QColor(255, 255, 255), "JPG");
    b.open();
    PriceBackdrops backdrops(*b.images);
    BackdropOptions card;
    const QImage layer = *backdrops.processed(usd, {720, 340}, card);
    // Full strength where both masks are 1 (x at 0.76, y at 0.43..0.53): 0.64 in a light app.
    EXPECT_NEAR(at(layer, 547, 163).alphaF(), 0.64, 0.01);
    // Faint at the left edge and towards the top.
    EXPECT_LT(at(layer, 1, 163).alphaF(), 0.64 * 0.15);
    EXPECT_LT(at(layer, 500, 1).alphaF(), 0.64 * 0.3);

    // A detail peaks at 0.47 and a card at 0.64, so the left edges are compared after dividing
    // each by its own peak.
    BackdropOptions detail;
    detail.layout = BackdropLayout::detail;
    const QImage strong = *backdrops.processed(usd, {720, 340}, detail);
    EXPECT_NEAR(at(strong, 547, 163).alphaF(), 0.47, 0.01);
    // A detail fades more gently at its left edge than a card.
    EXPECT_GT(at(strong, 1, 163).alphaF() / 0.47, at(layer, 1, 163).alphaF() / 0.64);

    BackdropOptions row;
    row.layout = BackdropLayout::row;
    const QImage early = *backdrops.processed(usd, {720, 340}, row);
    // x = 718 is almost the right edge, where a row must be fainter than a card.
    EXPECT_LT(at(early, 718, 163).alphaF(), at(layer, 718, 163).alphaF());
}

TEST(PriceBackdrop, ACardsLayerComesCutToItsRoundedCorners)
{
    Bundle b;
    writePicture(b.folder / "market-usd.jpg", {720, 340}, QColor(255, 255, 255), "JPG");
    b.open();
    PriceBackdrops backdrops(*b.images);
    BackdropOptions square;
    square.layout = BackdropLayout::detail;
    // Copied from `square`, so the radius is the only difference between the two layers.
    BackdropOptions rounded = square;
    rounded.cornerRadius = 19;
    const QImage whole = *backdrops.processed(usd, {360, 170}, square);
    const QImage cut = *backdrops.processed(usd, {360, 170}, rounded);
    EXPECT_NE(cut.cacheKey(), whole.cacheKey());
    // The corners are gone, the rest is the same layer.
    for (const QPoint corner : {QPoint(1, 1), QPoint(358, 1), QPoint(1, 168), QPoint(358, 168)}) {
        // Shows that the masks alone leave something in this corner; otherwise its absence in the
        // cut layer would prove nothing.
        ASSERT_GT(at(whole, corner.x(), corner.y()).alpha(), 0) << corner.x() << "," << corner.y();
        EXPECT_EQ(at(cut, corner.x(), corner.y()).alpha(), 0) << corner.x() << "," << corner.y();
    }
    for (const QPoint inside : {QPoint(180, 85), QPoint(20, 1), QPoint(358, 85)})
        EXPECT_EQ(cut.pixel(inside), whole.pixel(inside)) << inside.x() << "," << inside.y();
    // At twice the pixels the corners are twice as large.
    const QImage sharp = *backdrops.processed(usd, {720, 340}, rounded, 2);
    // The radius of 19 becomes 38 here. The point (6, 6) lies outside that curve but would lie
    // inside one of 19, so an unscaled radius fails. The point (40, 40) is past the corner
    // altogether.
    EXPECT_EQ(at(sharp, 6, 6).alpha(), 0);
    EXPECT_GT(at(sharp, 40, 40).alpha(), 0);
}

TEST(PriceBackdrop, SaturationAndMonochrome)
{
    Bundle b;
    writePicture(b.folder / "market-usd.jpg", {400, 200}, QColor(255, 0, 0), "PNG"); // lossless, named jpg
    b.open();
    PriceBackdrops backdrops(*b.images);
    BackdropOptions light;
    // The point is 304/400 = 0.76 across and 95/200 = 0.475 down, where both masks are full. The
    // channels come back multiplied by opacity, so they are divided by it before the colours are
    // compared.
    const QColor colour = at(*backdrops.processed(usd, {400, 200}, light), 304, 95).toRgb();
    // Desaturated to 0.9: pure red takes a little of its luma (0.2126 x 0.1 x 255) in green and blue.
    const QColor straight = QColor::fromRgba(qUnpremultiply(colour.rgba()));
    EXPECT_GE(straight.green(), 4);
    EXPECT_LE(straight.green(), 7);
    EXPECT_EQ(straight.green(), straight.blue());
    // 0.9 x 255 plus the 5.4 of luma gives 234.9.
    EXPECT_NEAR(straight.red(), 235, 2);

    BackdropOptions mono;
    mono.monochrome = true;
    mono.forWidget = true;
    // Only the opacity is checked: 0.32 x 54/255 x 0.85 is about 0.058.
    const QColor masked = at(*backdrops.processed(usd, {400, 200}, mono), 304, 95);
    // The text colour, at 0.32 x luminance of pure red (54/255) x the text colour's opacity.
    EXPECT_NEAR(masked.alphaF(), 0.32 * 54 / 255.0 * 0.85, 0.01);
}

TEST(PriceBackdrop, PlainCardsAndAccessibilitySettingsDrawNothing)
{
    Bundle b;
    writePicture(b.folder / "market-usd.jpg", {400, 200}, Qt::gray, "JPG");
    b.open();
    PriceBackdrops backdrops(*b.images);
    BackdropOptions app;
    app.simplePriceCards = true;
    EXPECT_FALSE(backdrops.processed(usd, {360, 170}, app));
    // Keeps simplePriceCards set, so the layer that follows shows that a widget's face is drawn in
    // spite of it.
    BackdropOptions widget = app;
    widget.forWidget = true;
    widget.layout = BackdropLayout::face;
    EXPECT_TRUE(backdrops.processed(usd, {360, 170}, widget));
    widget.reduceTransparency = true;
    EXPECT_FALSE(backdrops.processed(usd, {360, 170}, widget));
    // Starts from defaults, so increased contrast alone must suppress the layer.
    BackdropOptions contrast;
    contrast.increasedContrast = true;
    EXPECT_FALSE(backdrops.processed(usd, {360, 170}, contrast));
    EXPECT_FALSE(backdrops.processed(MarketInstrument::fiat(FiatCurrency::gbp), {360, 170}, BackdropOptions{}));
}

TEST(PriceBackdrop, TetherIsTheDollarPhotographTintedGreen)
{
    Bundle b;
    writePicture(b.folder / "market-usd.jpg", {800, 400}, QColor(128, 128, 128), "PNG");
    b.open();
    PriceBackdrops backdrops(*b.images);
    const auto engraving = backdrops.widgetBackgroundImage(tether);
    ASSERT_TRUE(engraving);
    EXPECT_EQ(engraving->size(), QSize(800, 400));
    // The source is an even grey, so the lead of green over red can come only from the tint.
    const QColor green = at(*engraving, 10, 10);
    EXPECT_GT(green.green(), green.red() + 40);
    EXPECT_EQ(green.alpha(), 255);
    const auto compact = backdrops.cardThumbnail(tether);
    ASSERT_TRUE(compact);
    // The 800 x 400 photograph is scaled by 0.48 to a width of 384, keeping its shape.
    EXPECT_EQ(compact->size(), QSize(384, 192));
    // The dollar itself stays grey.
    EXPECT_EQ(at(*backdrops.widgetBackgroundImage(usd), 10, 10), QColor(128, 128, 128));
    // A widget card reads the thumbnail, so its layer comes from the 384-pixel picture.
    BackdropOptions widgetCard;
    widgetCard.forWidget = true;
    EXPECT_TRUE(backdrops.processed(tether, {360, 170}, widgetCard));
}

TEST(PriceBackdrop, NoDollarPhotographMeansNoTetherBackdrop)
{
    // The folder gets no photograph, so each way to a tether picture must come back empty.
    Bundle b;
    b.open();
    PriceBackdrops backdrops(*b.images);
    EXPECT_FALSE(backdrops.tetherEngraving());
    EXPECT_FALSE(backdrops.widgetBackgroundImage(tether));
    EXPECT_FALSE(backdrops.processed(tether, {360, 170}, BackdropOptions{}));
}

TEST(PriceBackdrop, PaintingDrawsTheCachedLayerAtTheDevicesPixelSize)
{
    Bundle b;
    writePicture(b.folder / "market-usd.jpg", {800, 400}, QColor(255, 255, 255), "JPG");
    b.open();
    PriceBackdrops backdrops(*b.images);
    QImage hiDpi(QSize(720, 340), QImage::Format_ARGB32_Premultiplied);
    // 720 x 340 pixels at ratio 2 make 360 x 170 units, the rectangle painted below. The ratio is
    // set before the painter begins, as the painter takes its scale from it.
    hiDpi.setDevicePixelRatio(2);
    // A new QImage holds undefined pixels; without clearing it, the opacity read back would mean
    // nothing.
    hiDpi.fill(Qt::transparent);
    QPainter painter(&hiDpi);
    backdrops.paint(painter, QRectF(0, 0, 360, 170), usd, BackdropOptions{});
    painter.end();
    // Full strength is 0.64 x 255, about 163, so 150 leaves some tolerance.
    EXPECT_GT(at(hiDpi, 547, 163).alpha(), 150);
    EXPECT_TRUE(backdrops.processed(usd, {720, 340}, BackdropOptions{}));
}

} // namespace
} // namespace tirak
