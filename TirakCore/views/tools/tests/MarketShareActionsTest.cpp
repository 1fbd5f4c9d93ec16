/*
 * Runs the share actions for one fixed dollar quote and reads the results back from the clipboard
 * and from disk.
 */
#include "TirakCore/views/tools/MarketShareActions.h"

#include "TirakCore/testing/TempDir.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

namespace tirak {
namespace {

// The date is fixed, so separate calls give equal captions and the clipboard text from one call
// can be compared with another's.
MarketShareContent dollar()
{
    MarketPriceDisplay quote;
    quote.primary = "82,350 toman";
    quote.asOf = dateFromSecondsSince1970(1'778'563'800);
    return *MarketShareContent::make(MarketInstrument::fiat(FiatCurrency::usd), quote, false);
}

TEST(MarketShareActions, CaptionAndPictureToTheClipboard)
{
    viewtesting::application();
    MarketShareActions::copyCaption(dollar());
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), dollar().text());
    MarketShareActions::copyPicture(dollar(), MarketShareFormat::square);
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(1080, 1080));
}

TEST(MarketShareActions, SavedWhereTheUserChose)
{
    viewtesting::application();
    testing::TempDir folder;
    const auto path = folder / "dollar.png";
    ASSERT_TRUE(MarketShareActions::savePicture(dollar(), MarketShareFormat::story, path));
    EXPECT_EQ(QImage(QString::fromStdString(path.string()), "png").size(), QSize(1080, 1920));
    // The parent folder does not exist and is not created on the way; saving reports false.
    EXPECT_FALSE(MarketShareActions::savePicture(dollar(), MarketShareFormat::story, folder / "missing" / "x.png"));
}

} // namespace
} // namespace tirak
