/*
 * Pins down the widget surface and its brand pieces, from the decision taken out of inputs,
 * options and environment to the regions and pixels that come of it. The decision tests build a
 * WidgetSurface and read its decision straight away. The layout tests turn nodes into a FacePlan
 * and look the items up by tag, so the tag strings are part of what is checked. Many cases are
 * table rows run in one loop, so a new case is a new row. Tests on ChromeTest set the application
 * up first; the others do without it.
 */
#include "TirakCore/views/testing/ViewTesting.h"
#include "TirakWidgets/faces/chrome/Numeral.h"
#include "TirakWidgets/faces/chrome/WidgetChrome.h"
#include "TirakWidgets/faces/chrome/WidgetSurface.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace tirak::widgets::face {
namespace {

class ChromeTest : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so layout and painting find the application in place.
    void SetUp() override { viewtesting::application(); }
};

TEST(NumeralTest, WritesDigitsWithoutGrouping)
{
    struct Case {
        std::int64_t value;
        bool persian;
        const char* text;
    };
    // Seven digits show that no separator creeps in, and -12 that the minus stays an ASCII sign in
    // front of Persian digits.
    const Case cases[] = {
        {0, true, "۰"},       {1404, true, "۱۴۰۴"},   {12345, false, "12345"},
        {1234567, true, "۱۲۳۴۵۶۷"}, {-12, true, "-۱۲"}, {7, false, "7"},
    };
    for (const auto& c : cases) EXPECT_EQ(numeral(c.value, c.persian), QString::fromUtf8(c.text)) << c.value;
}

// Inputs first, then the expected decision. The rows fill it by position, so the order counts: two
// neighbouring bools swapped would still compile.
struct SurfaceCase {
    const char* name;
    WidgetAppearance appearance;
    ColorScheme system;
    WidgetBackgroundStyle background;
    bool simpleWidgets;
    bool reduced;
    bool contrast;
    RenderingMode rendering;
    bool themeBackground;
    // expected
    bool dark;
    BaseLayer base;
    bool artwork;
    bool scene;
};

TEST(WidgetSurfaceTest, DecidesSchemeBaseArtworkAndSceneFromItsInputs)
{
    using A = WidgetAppearance;
    using B = WidgetBackgroundStyle;
    using S = ColorScheme;
    using R = RenderingMode;
    // Neighbouring rows differ in few inputs to show which one tips the result. With a dark system
    // and the illustrated background the base is glass; adding the theme background turns it into
    // paper and switches the scene on; reduced transparency then keeps the paper but takes away
    // both artwork and scene. In the accented and vibrant rows the base is none although artwork
    // stays allowed.
    const SurfaceCase cases[] = {
        {"dark on a light system", A::dark, S::light, B::illustrated, false, false, false, R::fullColor, false,
         true, BaseLayer::paper, true, false},
        {"light on a dark system", A::light, S::dark, B::illustrated, false, false, false, R::fullColor, false,
         false, BaseLayer::paper, true, false},
        {"system dark, illustrated: glass", A::system, S::dark, B::illustrated, false, false, false, R::fullColor, false,
         true, BaseLayer::glass, true, false},
        {"glass gives way to the scene", A::system, S::dark, B::illustrated, false, false, false, R::fullColor, true,
         true, BaseLayer::paper, true, true},
        {"reduced transparency", A::system, S::dark, B::illustrated, false, true, false, R::fullColor, true,
         true, BaseLayer::paper, false, false},
        {"increased contrast", A::system, S::dark, B::illustrated, false, false, true, R::fullColor, false,
         true, BaseLayer::paper, false, false},
        {"follow app, simple widgets on", A::system, S::dark, B::followApp, true, false, false, R::fullColor, true,
         true, BaseLayer::paper, false, false},
        {"follow app, simple widgets off", A::system, S::light, B::followApp, false, false, false, R::fullColor, true,
         false, BaseLayer::paper, true, true},
        {"simple", A::system, S::light, B::simple, false, false, false, R::fullColor, true,
         false, BaseLayer::paper, false, false},
        {"accented: no background layers", A::system, S::dark, B::illustrated, false, false, false, R::accented, true,
         true, BaseLayer::none, true, false},
        {"vibrant", A::dark, S::light, B::illustrated, false, false, false, R::vibrant, false,
         true, BaseLayer::none, true, false},
    };
    for (const auto& c : cases) {
        WidgetEnvironment environment;
        environment.colorScheme = c.system;
        environment.reduceTransparency = c.reduced;
        environment.increasedContrast = c.contrast;
        environment.renderingMode = c.rendering;
        SurfaceInputs inputs;
        inputs.appearance = c.appearance;
        inputs.background = c.background;
        inputs.simpleWidgets = c.simpleWidgets;
        const WidgetSurface surface(inputs, {.themeBackground = c.themeBackground}, environment);
        const auto& d = surface.decision();
        EXPECT_EQ(d.dark, c.dark) << c.name;
        // The paper follows the scheme in force, not the system's. QColor keeps 16 bits a channel
        // and compares them all, so the light paper is expected through fromRgbF; the nearest
        // 8-bit colour would not be equal.
        EXPECT_EQ(d.paper, c.dark ? QColor(0x10, 0x1E, 0x44) : QColor::fromRgbF(0.91f, 0.92f, 0.89f)) << c.name;
        EXPECT_EQ(d.base, c.base) << c.name;
        EXPECT_EQ(d.artworkAllowed, c.artwork) << c.name;
        // Faces are handed the context, not the decision, so the two must agree on artwork and,
        // below, on the scheme.
        EXPECT_EQ(surface.context().artworkEnabled, c.artwork) << c.name;
        EXPECT_EQ(d.sceneLayer, c.scene) << c.name;
        EXPECT_EQ(surface.context().dark, c.dark) << c.name;
    }
}

TEST(WidgetSurfaceTest, InsetsFollowMarginsBrandTabAndEdgeToEdge)
{
    struct Case {
        const char* name;
        QMarginsF margins;
        bool edgeToEdge;
        bool brandTab;
        QMarginsF insets;
    };
    // With the tab the bottom inset is at least 16: 11 becomes 16, while 20 stays. Edge to edge
    // drops the margins to 0, and the tab then keeps 9 free at the bottom.
    const Case cases[] = {
        {"plain", {16, 16, 16, 16}, false, false, {16, 16, 16, 16}},
        {"tab raises a small bottom margin", {11, 11, 11, 11}, false, true, {11, 11, 11, 16}},
        {"tab keeps a larger one", {11, 11, 11, 20}, false, true, {11, 11, 11, 20}},
        {"edge to edge", {16, 16, 16, 16}, true, false, {0, 0, 0, 0}},
        {"edge to edge with tab", {16, 16, 16, 16}, true, true, {0, 0, 0, 9}},
    };
    for (const auto& c : cases) {
        WidgetEnvironment environment;
        environment.contentMargins = c.margins;
        const WidgetSurface surface({}, {.edgeToEdge = c.edgeToEdge, .brandTab = c.brandTab}, environment);
        EXPECT_EQ(surface.decision().insets, c.insets) << c.name;
    }
}

TEST_F(ChromeTest, FaceSitsInsideTheInsetsAndTheWidgetLinkLiesUnderIt)
{
    WidgetEnvironment environment;
    environment.family = WidgetFamily::systemMedium;
    // Four different margins, so that an inset taken from the wrong side shows. In Persian the
    // face starts 11 from the right edge, at x = 343; using the 13 instead would give 341.
    environment.contentMargins = {11, 12, 13, 14};
    for (const bool persian : {false, true}) {
        SurfaceInputs inputs;
        inputs.persian = persian;
        const WidgetSurface surface(inputs, {.brandTab = true}, environment);
        ShapeItem marker;
        marker.tag = "face";
        const FacePlan plan = surface.plan({frame(shape(marker), {.width = 10, .height = 10}), QUrl("lomarin://board"), "Board"});
        ASSERT_FALSE(plan.regions.empty());
        // The link region comes first in the list and covers the whole medium widget, which is
        // what puts it under the others.
        EXPECT_EQ(plan.regions.front().rect, QRectF(0, 0, 364, 170));
        EXPECT_EQ(plan.regions.front().url, QUrl("lomarin://board"));
        const QRectF face = plan.tagged<ShapeItem>("face").front()->rect;
        // Top-leading: the left inset in English, the trailing-side one mirrored in Persian.
        EXPECT_EQ(face, persian ? QRectF(364 - 11 - 10, 12, 10, 10) : QRectF(11, 12, 10, 10)) << persian;
        // The tab stands on the bottom edge, centred.
        const auto lip = plan.tagged<ShapeItem>("brandTab.lip");
        ASSERT_EQ(lip.size(), 1u);
        // 62 × 15 centred on 364 runs from x = 151 to 213 and ends exactly on the bottom edge at
        // 170.
        EXPECT_EQ(lip.front()->rect, QRectF(182 - 31, 170 - 15, 62, 15));
    }
}

TEST_F(ChromeTest, ForcedSchemePaintsItsPaperBehindTheFace)
{
    struct Case {
        WidgetAppearance appearance;
        ColorScheme system;
        QColor paper;
    };
    // Each appearance is set against the opposite system scheme, so a surface that ignored the
    // forced one would paint the other paper.
    const Case cases[] = {
        {WidgetAppearance::dark, ColorScheme::light, QColor(0x10, 0x1E, 0x44)},
        {WidgetAppearance::light, ColorScheme::dark, QColor::fromRgbF(0.91f, 0.92f, 0.89f)},
    };
    for (const auto& c : cases) {
        WidgetEnvironment environment;
        environment.colorScheme = c.system;
        SurfaceInputs inputs;
        inputs.appearance = c.appearance;
        inputs.background = WidgetBackgroundStyle::illustrated;
        const WidgetSurface surface(inputs, {}, environment);
        // The illustrated background on a dark system would give glass; a forced scheme has to
        // leave the material out, or the pixels below would not be plain paper.
        EXPECT_TRUE(surface.plan({}).tagged<ShapeItem>("surface.material").empty());
        const QImage image = viewtesting::paint({170, 170}, [&](QPainter& p) { paintPlan(p, surface.plan({})); });
        // Two opposite corners are read, as the paper has to reach across the widget. Here rgb()
        // brings both colours down to 8 bits a channel before they are compared.
        EXPECT_EQ(image.pixelColor(5, 5).rgb(), c.paper.rgb()) << int(c.appearance);
        EXPECT_EQ(image.pixelColor(160, 160).rgb(), c.paper.rgb()) << int(c.appearance);
    }
}

TEST_F(ChromeTest, BrandMarkAndTabFollowTheRenderingMode)
{
    // Fatal, because the checks below look for the pictures made from this image.
    ASSERT_TRUE(brandMarkImage().has_value()) << "the wordmark should be in the bundle";
    struct Case {
        const char* name;
        RenderingMode rendering;
        bool dark;
        bool onBlueTab;
        bool split;       // lettering tinted, emblem in its own colours
        bool wholeTinted; // vibrant
    };
    // The mark is split only where the lettering needs a tint of its own: in full colour on a
    // light face, and when accented, even on the tab. Elsewhere it is one picture, tinted only
    // when vibrant.
    const Case cases[] = {
        {"light", RenderingMode::fullColor, false, false, true, false},
        {"dark", RenderingMode::fullColor, true, false, false, false},
        {"on the tab", RenderingMode::fullColor, false, true, false, false},
        {"accented", RenderingMode::accented, true, true, true, false},
        {"vibrant", RenderingMode::vibrant, false, false, false, true},
    };
    for (const auto& c : cases) {
        FaceContext context;
        context.rendering = c.rendering;
        context.dark = c.dark;
        const FacePlan plan = layout(brandMark(context, 51, c.onBlueTab), {100, 40}, Qt::RightToLeft);
        const auto lettering = plan.tagged<ImageItem>("brandMark.lettering");
        const auto emblem = plan.tagged<ImageItem>("brandMark.emblem");
        const auto whole = plan.tagged<ImageItem>("brandMark");
        EXPECT_EQ(!lettering.empty() && !emblem.empty(), c.split) << c.name;
        if (c.split) {
            EXPECT_TRUE(lettering.front()->tint.has_value()) << c.name;
            EXPECT_FALSE(emblem.front()->tint.has_value()) << c.name;
            // Left to right even in a right-to-left face, 51 × 17.
            EXPECT_NEAR(lettering.front()->rect.width(), 51 * 157.0 / 181.0, 1e-9) << c.name;
            EXPECT_LT(lettering.front()->rect.left(), emblem.front()->rect.left()) << c.name;
            EXPECT_DOUBLE_EQ(lettering.front()->rect.height(), 17) << c.name;
        } else {
            // Fatal, since the next line reads the first element.
            ASSERT_EQ(whole.size(), 1u) << c.name;
            EXPECT_EQ(whole.front()->tint.has_value(), c.wholeTinted) << c.name;
        }
    }

    struct TabCase {
        RenderingMode rendering;
        bool topEdge;
        QSizeF size;
        bool gradient;
        bool stroked;
    };
    // The edge sets the size and the rendering mode the fill: a gradient in full colour only, a
    // stroke only when accented on the top edge.
    const TabCase tabs[] = {
        {RenderingMode::fullColor, false, {62, 15}, true, false},
        {RenderingMode::fullColor, true, {78, 19}, true, false},
        {RenderingMode::accented, true, {78, 19}, false, true},
        {RenderingMode::accented, false, {62, 15}, false, false},
    };
    for (const auto& t : tabs) {
        FaceContext context;
        context.rendering = t.rendering;
        const NodePtr tab = brandTab(context, t.topEdge);
        // The tab has to ask for its size by itself under an ideal proposal; the layout below then
        // gives it exactly that.
        EXPECT_EQ(tab->measure(Proposal::ideal()), t.size);
        const FacePlan plan = layout(tab, t.size, Qt::LeftToRight);
        const auto lips = plan.tagged<ShapeItem>("brandTab.lip");
        // The emptiness test guards front(), and it makes a row that expects a gradient fail when
        // no lip was drawn at all.
        EXPECT_EQ(!lips.empty() && lips.front()->fill.gradient() != nullptr, t.gradient) << t.topEdge;
        EXPECT_EQ(!lips.empty() && lips.front()->strokeWidth == 1, t.stroked) << t.topEdge;
    }
}

TEST(BrandLipTest, FlatTopHalfAsWideAsItsBase)
{
    // On a base of 100 the flat top runs from 25 to 75. Near the top, x = 50 is therefore inside
    // and x = 10 outside, while close to the base even x = 5 is inside.
    const QPainterPath lip = brandLip({100, 20});
    EXPECT_EQ(lip.boundingRect(), QRectF(0, 0, 100, 20));
    EXPECT_TRUE(lip.contains(QPointF(50, 1)));
    EXPECT_FALSE(lip.contains(QPointF(10, 1)));
    EXPECT_TRUE(lip.contains(QPointF(5, 19)));
}

} // namespace
} // namespace tirak::widgets::face
