/*
 * Pins the names, sizes, cache keys and launch timings that the views depend on, along with
 * locale-free lower casing. Each test compares results with literal values, so a renamed image or
 * a shifted step fails here. Size checks that guard front() or back() use ASSERT, which ends the
 * test before an empty sequence is read.
 */
#include "TirakCore/kit/BrandPlate.h"
#include "TirakCore/kit/NavigationGlyph.h"
#include "TirakCore/platform/Text.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

using namespace std::chrono_literals;

TEST(NavigationGlyph, ImageNamesAndRawValues)
{
    EXPECT_EQ(NavigationGlyph(NavigationGlyph::converter).imageName(true), "nav-converter-selected");
    EXPECT_EQ(NavigationGlyph(NavigationGlyph::tasks).imageName(false), "nav-tasks");
    EXPECT_EQ(NavigationGlyph::fromRawValue("calendar"), NavigationGlyph::calendar);
    // Raw values match by exact case.
    EXPECT_FALSE(NavigationGlyph::fromRawValue("Calendar"));
    ASSERT_EQ(NavigationGlyph::allCases().size(), 7u);
    EXPECT_EQ(NavigationGlyph::allCases().back(), NavigationGlyph::converter);
}

TEST(BrandPlate, NamesSizesAndKeys)
{
    EXPECT_EQ(BrandPlate(BrandPlate::enBrowLeft).resourceName(), "lomarin-en-brow-left");
    EXPECT_EQ(BrandPlate(BrandPlate::backdrop).defaultMaxPixels(), 1536);
    EXPECT_EQ(BrandPlate(BrandPlate::fa).defaultMaxPixels(), 1024);
    // The pixel size is part of the key, so one plate at two sizes gets two entries.
    EXPECT_EQ(BrandPlate(BrandPlate::en).cacheKey(144), "en-144");
    EXPECT_EQ(BrandPlate(BrandPlate::backdrop).cacheKey(1536), "backdrop-1536");
}

TEST(LaunchTimeline, MarkWidthAndSteps)
{
    EXPECT_DOUBLE_EQ(LaunchTimeline::markWidth(1000), 350);
    // Not the same proportion as above: 0.35 of 400 would be 140, so narrow windows follow a
    // different rule.
    EXPECT_DOUBLE_EQ(LaunchTimeline::markWidth(400), 220);
    const auto full = LaunchTimeline::steps(false);
    ASSERT_EQ(full.size(), 6u);
    EXPECT_EQ(full.front().at, 100ms);
    EXPECT_EQ(full.back().at, 1850ms);
    EXPECT_EQ(full.back().change, LaunchStep::Change::finish);
    // Strictly increasing: two steps may not share an instant.
    for (std::size_t i = 1; i < full.size(); ++i)
        EXPECT_LT(full[i - 1].at, full[i].at);
    const auto still = LaunchTimeline::steps(true);
    ASSERT_EQ(still.size(), 1u);
    EXPECT_EQ(still.front().at, 160ms);
    EXPECT_EQ(still.front().change, LaunchStep::Change::finish);
}

TEST(Text, LowerCasingIgnoresTheUsersLocale)
{
    EXPECT_EQ(lowerCased("IR-TEDPIX"), "ir-tedpix");
    EXPECT_EQ(lowerCased("BRK.B"), "brk.b");
    EXPECT_EQ(lowerCased("TRY"), "try"); // no dotless i, whatever the locale
}

} // namespace
} // namespace tirak
