/*
 * Renders the share card offscreen and judges it by sampling pixels: ink at the bottom, another
 * colour at the top, the cyan footer rule at its inset. One test compares a scaled preview with
 * the shrunken full card by mean colour difference, and another reads back the PNG written for
 * sharing. Positions in the rendered picture are canvas points times three.
 */
#include "TirakCore/views/tools/MarketShareCard.h"

#include "TirakCore/market/MarketInk.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

namespace tirak {
namespace {

MarketPriceDisplay dollar(bool persian)
{
    MarketPriceDisplay quote;
    quote.primary = persian ? "82,350 تومان" : "82,350 toman";
    quote.asOf = dateFromSecondsSince1970(1'778'563'800);
    quote.change = "↑ 1.24%";
    quote.movementColor = MarketInk::red;
    return quote;
}

MarketShareContent content(bool persian)
{
    return *MarketShareContent::make(MarketInstrument::fiat(FiatCurrency::usd), dollar(persian), persian);
}

// The top-left corner of the brand-cyan rule of the footer, searched in the lower half.
std::optional<QPoint> cyanRule(const QImage& image, int tolerance = 0)
{
    // Rows are scanned downwards from the middle and each from the left, within the left third, so
    // the first match is the leftmost cyan pixel of the topmost row that has one. At tolerance 0
    // all three channels must match exactly.
    const QColor cyan = TirakColors::brandCyan();
    for (int y = image.height() / 2; y < image.height(); ++y)
        for (int x = 0; x < image.width() / 3; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - cyan.red()) <= tolerance && std::abs(pixel.green() - cyan.green()) <= tolerance
                && std::abs(pixel.blue() - cyan.blue()) <= tolerance)
                return QPoint(x, y);
        }
    return std::nullopt;
}

class MarketShareCardTest : public ::testing::Test {
protected:
    void SetUp() override { viewtesting::application(); }
};

TEST_F(MarketShareCardTest, BothFormatsAtThreeTimesTheCanvas)
{
    for (const bool persian : {false, true}) {
        const QImage square = MarketShareCard::render(content(persian), MarketShareFormat::square);
        const QImage story = MarketShareCard::render(content(persian), MarketShareFormat::story);
        EXPECT_EQ(square.size(), QSize(1080, 1080));
        EXPECT_EQ(story.size(), QSize(1080, 1920));
        EXPECT_FALSE(square.hasAlphaChannel());
        EXPECT_FALSE(story.hasAlphaChannel());

        for (const QImage* image : {&square, &story}) {
            // Ink at the bottom; the photograph and the shade above.
            const QColor bottom = image->pixelColor(2, image->height() - 3);
            // Column 2 lies well left of the footer rule's inset, so the plain background is
            // sampled here.
            EXPECT_EQ(bottom.rgb(), MarketShareCard::ink().rgb());
            EXPECT_NE(image->pixelColor(2, 2).rgb(), MarketShareCard::ink().rgb());
            // The footer's cyan rule starts at the left inset, 23 points in, in both languages.
            const auto rule = cyanRule(*image);
            ASSERT_TRUE(rule);
            // 23 × 3 = 69 pixels, give or take one canvas point.
            EXPECT_NEAR(rule->x(), 23 * 3, 3);
            EXPECT_GT(rule->y(), image->height() * 3 / 4);
        }
    }
}

TEST_F(MarketShareCardTest, WithoutAPhotographOnlyTheShadeDarkensTheTop)
{
    // A listing the bundle has no photograph of.
    const auto listing = MarketInstrument::listed(
        {"IR-NOPHOTO", "TEST", "آزمون", "Test", ListedGroup::iranStock, ListedUnit::tomanPerShare});
    MarketPriceDisplay quote;
    quote.primary = "12,340 toman";
    quote.asOf = dateFromSecondsSince1970(1'778'563'800);
    const auto card = MarketShareContent::make(listing, quote, false);
    ASSERT_TRUE(card);
    const QImage image = MarketShareCard::render(*card, MarketShareFormat::square);
    // With no photograph the corner must be darker than ink; testing only for a difference would
    // also pass for a lighter picture.
    EXPECT_LT(image.pixelColor(2, 2).lightness(), MarketShareCard::ink().lightness());
    // At the right edge, where a photograph would be kept, row 600 is plain ink: canvas point 359,
    // 200.
    EXPECT_EQ(image.pixelColor(1077, 600).rgb(), MarketShareCard::ink().rgb());
}

TEST_F(MarketShareCardTest, APreviewIsTheCanvasScaledFromItsCorner)
{
    const MarketShareContent card = content(false);
    const auto paintAt = [&](qreal width) {
        QImage image(400, 700, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // The offset of 10 shows that scaling starts at the target's corner and not at the
        // painter's origin. A width of 360 gives a height of 640, a width of 180 gives 320.
        MarketShareCard::paint(painter, QRectF(10, 10, width, width * 640 / 360), card, MarketShareFormat::story);
        return image;
    };
    // The full card shrunk to half matches the half-size preview, pixel by pixel within smoothing.
    const QImage shrunk = paintAt(360).copy(10, 10, 360, 640).scaled(180, 320, Qt::IgnoreAspectRatio,
                                                                     Qt::SmoothTransformation);
    const QImage preview = paintAt(180).copy(10, 10, 180, 320);
    double difference = 0;
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 180; ++x) {
            const QColor a = shrunk.pixelColor(x, y);
            const QColor b = preview.pixelColor(x, y);
            difference += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        }
    // The sum runs over 180 × 320 pixels and three channels, 172,800 values, so this is the mean
    // difference per channel on a scale of 255.
    EXPECT_LT(difference / (180 * 320 * 3), 6.0);
    // A card drawn in the other format differs far more: the comparison sees composition.
    QImage square(400, 700, QImage::Format_RGB32);
    square.fill(Qt::white);
    {
        QPainter painter(&square);
        MarketShareCard::paint(painter, QRectF(10, 10, 180, 180), card, MarketShareFormat::square);
    }
    double other = 0;
    // The square card covers only the top 180 rows of this copy; the 140 below stay white and
    // count in the difference.
    const QImage squarePreview = square.copy(10, 10, 180, 320);
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 180; ++x) {
            const QColor a = squarePreview.pixelColor(x, y);
            const QColor b = preview.pixelColor(x, y);
            other += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        }
    EXPECT_GT(other / (180 * 320 * 3), 30.0);
}

TEST_F(MarketShareCardTest, PngWrittenToThePrivateShareFolder)
{
    testing::TempDir runtime;
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied at once, because setenv may invalidate the pointer getenv returned.
    const std::string previous = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    const auto path = MarketShareCard::writeForSharing(content(true), MarketShareFormat::story);
    // Put back before the first assertion, which could otherwise leave the function with the
    // variable pointing at a temporary folder.
    if (saved)
        ::setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");

    ASSERT_TRUE(path);
    // Exactly one folder lies between the shared one and the file; its mode is checked below.
    EXPECT_EQ(path->parent_path().parent_path(), runtime.path() / "LomarinSharedPrices");
    EXPECT_EQ(path->filename(), "Lomarin-USD-Story.png") << "the name the share sheet saves under";
    struct stat folder {};
    ASSERT_EQ(::stat(path->parent_path().c_str(), &folder), 0);
    // The mask keeps the set-id and sticky bits too, so nothing but the owner's three permissions
    // may be set.
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    const QImage read(QString::fromStdString(path->string()), "png");
    EXPECT_EQ(read.size(), QSize(1080, 1920));
    EXPECT_EQ(read.pixelColor(2, 1900).rgb(), MarketShareCard::ink().rgb());
}

} // namespace
} // namespace tirak
