/*
 * Tests the desktop style pieces by value and by pixel: digits and agenda times as text, then
 * backdrops, glass cards, headings, the brand mark and menu items as images. Most drawing tests
 * read single pixels or the extreme ones, and the others compare whole pictures with a reference
 * drawn in the same run, so no stored images are needed. Code that takes a SurfaceLook gets one
 * directly; widgets that read the current look are drawn under SurfaceLook::setOverride(). That
 * override is shared by the whole process, so it is cleared again before the results are checked.
 */
#include "TirakApp/style/AgendaTime.h"
#include "TirakApp/style/BrandMark.h"
#include "TirakApp/style/ControlStyle.h"
#include "TirakApp/style/QuietScrollStyle.h"
#include "TirakApp/style/DesktopSurfaces.h"
#include "TirakApp/style/Digits.h"
#include "TirakApp/style/Headings.h"
#include "TirakApp/style/LayeredView.h"
#include "TirakApp/style/SurfaceLook.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QStyleOption>
#include <QPainter>

#include <gtest/gtest.h>

namespace tirak {
namespace {

TEST(Digits, PersianAndLatinText)
{
    struct Case {
        std::int64_t value;
        bool fa;
        const char16_t* expected;
    };
    // Covers zero, a negative value in both scripts, and a seven-digit number that must come out
    // without group separators.
    const Case cases[] = {
        {0, true, u"۰"},       {1405, true, u"۱۴۰۵"}, {-12, true, u"-۱۲"},
        {-12, false, u"-12"},  {1405, false, u"1405"}, {1234567, true, u"۱۲۳۴۵۶۷"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(digits(c.value, c.fa), QString::fromUtf16(c.expected)) << c.value << " fa " << c.fa;
    }
    // The sign stays the ASCII hyphen-minus, never U+2212.
    EXPECT_EQ(digits(-3, true).at(0), QChar(u'-'));
}

class AgendaTimeTest : public ::testing::Test {
protected:
    // Declared before the helpers that use it; event() passes it on as the event's own zone.
    const TimeZoneID tehran{"Asia/Tehran"};
    // 22 Ordibehesht 1405 = 12 May 2026; Tehran is UTC+3:30 all year.
    const CivilDay day = *CivilDay::fromGregorian(2026, 5, 12);
    Date at(int dayOfMay, int hour, int minute) const
    {
        // Tehran wall time to UTC.
        const std::int64_t local = 1778544000 + std::int64_t(dayOfMay - 12) * 86400 + hour * 3600 + minute * 60;
        return dateFromSecondsSince1970(double(local - 12600));
    }
    SharedEvent event(Date start, Date end, bool allDay = false) const
    {
        return SharedEvent("id", "title", start, end, allDay, "FF0000", std::nullopt, tehran);
    }
};

TEST_F(AgendaTimeTest, AllDayWhateverTheTimes)
{
    // The event runs from 10 to 17 May, well past both ends of the day asked for, and still no
    // clock time may appear.
    const auto week = event(at(10, 0, 0), at(17, 0, 0), true);
    EXPECT_EQ(agendaTime(week, day, false, tehran), "All day");
    EXPECT_EQ(agendaTime(week, day, true, tehran), QStringLiteral("تمام روز"));
}

TEST_F(AgendaTimeTest, TimesAreCutToTheDay)
{
    struct Case {
        const char* name;
        SharedEvent event;
        const char* english;
    };
    // The day is 12 May. A start at 22:00 on the 11th is cut to 12:00 AM, and an event from the
    // 11th to the 13th is cut at both ends, giving midnight to midnight.
    const Case cases[] = {
        {"inside", event(at(12, 9, 0), at(12, 10, 30)), "9:00\u2009\u2013\u200910:30\u202fAM"},
        {"from the evening before", event(at(11, 22, 0), at(12, 1, 30)), "12:00\u2009\u2013\u20091:30\u202fAM"},
        {"the whole day", event(at(11, 8, 0), at(13, 8, 0)), "12:00\u202fAM \u2013 12:00\u202fAM"},
    };
    for (const auto& c : cases) {
        const QString text = agendaTime(c.event, day, false, tehran);
        // ICU versions differ in their spaces; compare with plain spaces.
        auto plain = [](QString s) {
            // Turns the thin and narrow no-break spaces into plain ones, then collapses runs of
            // them. Both sides of the comparison go through it.
            return s.replace(QChar(0x2009), u' ').replace(QChar(0x202F), u' ').simplified();
        };
        EXPECT_EQ(plain(text), plain(QString::fromUtf8(c.english))) << c.name << ": " << text.toStdString();
    }
}

TEST_F(AgendaTimeTest, PersianRangeUsesPersianDigits)
{
    const QString text = agendaTime(event(at(12, 9, 0), at(12, 10, 30)), day, true, tehran);
    // Either sign between hours and minutes is accepted; the digits must be Persian in both.
    EXPECT_TRUE(text.contains(QStringLiteral("۱۰:۳۰")) || text.contains(QStringLiteral("۱۰٫۳۰"))) << text.toStdString();
    for (const QChar c : text)
        EXPECT_FALSE(c.isDigit() && c.unicode() < 128) << text.toStdString();
}

TEST_F(AgendaTimeTest, EachCallWritesInItsOwnLanguageAndZone)
{
    // 9:00 to 10:30 in Tehran is 5:30 to 7:00 in UTC.
    const SharedEvent meeting = event(at(12, 9, 0), at(12, 10, 30));
    const TimeZoneID utc{"UTC"};
    auto plain = [](QString s) { return s.replace(QChar(0x2009), u' ').replace(QChar(0x202F), u' ').simplified(); };
    // Zones and languages alternate within a round, and the second round asks again after all of
    // them. Anything carried over from one call to the next would show as a wrong hour or script.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(plain(agendaTime(meeting, day, false, tehran)), QStringLiteral("9:00 \u2013 10:30 AM")) << round;
        EXPECT_EQ(plain(agendaTime(meeting, day, false, utc)), QStringLiteral("5:30 \u2013 7:00 AM")) << round;
        // The 7 comes from the end at 7:00 UTC; the same meeting in Tehran time, 9:00 to 10:30,
        // has no 7 in it.
        EXPECT_TRUE(agendaTime(meeting, day, true, utc).contains(QStringLiteral("۷"))) << round;
    }
}

TEST(SurfaceLook, PlainSurfaceRule)
{
    struct Case {
        SurfaceLook look;
        bool backdrop;
        bool glass;
    };
    // The four flags are dark, simpleApp, reduceTransparency and increasedContrast, in that order.
    const Case cases[] = {
        {{false, false, false, false}, false, false},
        {{false, true, false, false}, true, true},
        {{false, false, true, false}, true, true},
        // Contrast alone keeps the backdrop's material but drops glass and shadows.
        {{false, false, false, true}, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.look.plainBackdrop(), c.backdrop);
        EXPECT_EQ(c.look.plainGlass(), c.glass);
        EXPECT_EQ(c.look.plainHeading(), c.glass);
    }
}

// Paints the backdrop straight into an image with the given look, without a widget. It is also the
// reference for the widget test below.
QImage backdrop(QSize size, bool popover, const SurfaceLook& look)
{
    return viewtesting::paint(size, [&](QPainter& p) { paintWorkspaceBackdrop(p, QRectF(QPointF(), size), popover, look); });
}

TEST(WorkspaceBackdrop, PanelIsRoundedAndWindowIsSquare)
{
    viewtesting::application();
    const SurfaceLook look;
    // Only the popover flag differs between the two images, so the corners show what it does.
    const QImage panel = backdrop({200, 120}, true, look);
    const QImage window = backdrop({200, 120}, false, look);
    EXPECT_EQ(qAlpha(panel.pixel(1, 1)), 0) << "the panel clips its corners";
    EXPECT_EQ(qAlpha(panel.pixel(100, 60)), 255);
    EXPECT_EQ(qAlpha(window.pixel(0, 0)), 255) << "the window does not";
}

TEST(WorkspaceBackdrop, SimpleAppearanceIsFlatPaper)
{
    viewtesting::application();
    for (const bool dark : {false, true}) {
        SurfaceLook look;
        look.dark = dark;
        look.simpleApp = true;
        const QImage image = backdrop({200, 120}, false, look);
        // Two opposite corners must have the exact paper colour; a gradient or glow would change
        // at least one of them.
        EXPECT_EQ(image.pixelColor(3, 3), TirakColors::paper(dark));
        EXPECT_EQ(image.pixelColor(196, 116), TirakColors::paper(dark));
        // The layered form is not flat: the cyan glow tints the top-left corner.
        look.simpleApp = false;
        const QImage layered = backdrop({200, 120}, false, look);
        EXPECT_NE(layered.pixelColor(3, 3), layered.pixelColor(100, 60));
    }
}

TEST(WorkspaceBackdrop, PaintsOnlyWhatTheSceneryAboveLeavesInView)
{
    viewtesting::application();
    for (const bool overMaterial : {false, true}) {
        // The window's arrangement: the backdrop, then a sidebar beside the page's scenery.
        LayeredView root;
        // Added first, so it is the bottom layer; the view becomes its parent and deletes it.
        auto* base = new WorkspaceBackdrop(false);
        root.addLayer(base);
        auto* split = new QWidget;
        auto* row = new QHBoxLayout(split);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* sidebar = new QWidget;
        sidebar->setFixedWidth(80);
        row->addWidget(sidebar);
        row->addWidget(new SceneryView(IranScene::kashan, overMaterial), 1);
        root.addLayer(split);
        // Lets show() lay out the widgets and work out their visible regions without a window
        // appearing on the screen.
        root.setAttribute(Qt::WA_DontShowOnScreen);
        root.resize(300, 200);
        root.show();
        // Places the sidebar and scenery now, so the visible region read below is that of the
        // final arrangement.
        split->layout()->activate();
        // Where the scenery lays its own paper the backdrop is hidden, and no paint reaches it.
        const QRegion expected = overMaterial ? QRegion(0, 0, 300, 200) : QRegion(0, 0, 80, 200);
        EXPECT_EQ(base->visibleRegion(), expected) << "over material " << overMaterial;
        // What shows of it is the backdrop as drawn alone.
        QImage image(root.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        root.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QImage alone = backdrop({300, 200}, false, SurfaceLook::current());
        // Both sampled points have x below 80, so they lie beside the scenery and must show the
        // backdrop in both cases.
        EXPECT_EQ(image.pixel(40, 100), alone.pixel(40, 100));
        EXPECT_EQ(image.pixel(3, 3), alone.pixel(3, 3));
    }
}

TEST(ScenicGlass, VanishesUnderIncreasedContrast)
{
    viewtesting::application();
    auto card = [](const SurfaceLook& look) {
        return viewtesting::paint({100, 60}, [&](QPainter& p) { paintScenicGlass(p, QRectF(0, 0, 100, 60), 16, look); });
    };
    SurfaceLook look;
    EXPECT_GT(qAlpha(card(look).pixel(50, 30)), 0);
    look.increasedContrast = true;
    // Alpha 0 in the middle of the card means that nothing was painted there, not even a faint
    // fill.
    EXPECT_EQ(qAlpha(card(look).pixel(50, 30)), 0);
}

// The card alone over nothing, without a window's background.
QImage cardAlone(ScenicGlass& card)
{
    card.resize(180, 120);
    QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    card.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(ScenicGlass, KeptPictureIsTheCardOfEachLook)
{
    viewtesting::application();
    // Two cards with the same arguments: one paints anew each time, the other keeps its picture,
    // so the first is the reference for the second.
    ScenicGlass painted(0, 14);
    ScenicGlass kept(0, 14);
    kept.setKeepsPicture(true);
    SurfaceLook dark;
    dark.dark = true;
    SurfaceLook contrast;
    contrast.increasedContrast = true;
    // One size throughout: only the look tells the pictures apart.
    for (const SurfaceLook& look : {SurfaceLook{}, dark, contrast, SurfaceLook{}}) {
        SurfaceLook::setOverride(look);
        const QImage expected = cardAlone(painted);
        const QImage shown = cardAlone(kept);
        // Cleared before the check, so later tests see the live look whatever the result.
        SurfaceLook::setOverride(std::nullopt);
        EXPECT_TRUE(shown == expected) << "dark " << look.dark << ", contrast " << look.increasedContrast;
    }
}

// The brightest pixel a heading leaves: white text over scenery, ink otherwise.
QColor headingInk(const SurfaceLook& look)
{
    SurfaceLook::setOverride(look);
    PageHeading heading(QStringLiteral("Tasks"));
    const QImage image = viewtesting::render(heading, {200, 44});
    SurfaceLook::setOverride(std::nullopt);
    // Starts at black with no alpha, so any opaque pixel lighter than black replaces it.
    QColor brightest(0, 0, 0, 0);
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The two alpha limits part the words from the shadow. The heading draws its shadow at
            // alpha 166, which over a transparent image passes the limit of 120 but not that of
            // 200: it counts as dark and can't be taken for the brightest pixel.
            if (c.alpha() > 200 && c.lightness() > brightest.lightness())
                brightest = c;
            if (c.alpha() > 120 && c.lightness() < 60)
                ++dark;
        }
    }
    return dark > 0 ? QColor(brightest.red(), brightest.green(), brightest.blue(), dark) : brightest;
}

TEST(PageHeading, WhiteWithShadowOverSceneryInkWhenPlain)
{
    viewtesting::application();
    const QColor scenic = headingInk({});
    EXPECT_GT(scenic.lightness(), 240) << "white text";
    EXPECT_GT(scenic.alpha(), 0) << "with a dark shadow";
    SurfaceLook plain;
    // This flag alone makes plainHeading() true, so the heading takes its ink branch and draws no
    // white.
    plain.simpleApp = true;
    const QColor ink = headingInk(plain);
    EXPECT_LT(ink.lightness(), 60) << "ink text, no white";
}

TEST(PageHeading, StartsAtTheReadersSide)
{
    viewtesting::application();
    // Plain ink on paper: the columns the dark text reaches.
    SurfaceLook plain;
    plain.simpleApp = true;
    SurfaceLook::setOverride(plain);
    // Gives the first and last columns that hold dark, nearly opaque pixels. If there are none,
    // the result is 400 and -1, which fails the checks below for either direction.
    const auto extent = [](Qt::LayoutDirection direction, const QString& title) {
        PageHeading heading(title);
        // Set on the widget itself, as the heading chooses its side from layoutDirection() and not
        // from the script of the title.
        heading.setLayoutDirection(direction);
        const QImage image = viewtesting::render(heading, {400, 44});
        int left = image.width();
        int right = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() > 200 && c.lightness() < 90) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        return std::pair(left, right);
    };
    const auto [englishLeft, englishRight] = extent(Qt::LeftToRight, QStringLiteral("Tasks"));
    const auto [persianLeft, persianRight] = extent(Qt::RightToLeft, QStringLiteral("کارها"));
    SurfaceLook::setOverride(std::nullopt);
    // The columns run from 0 to 399. English must start within the first ten and end in the left
    // half; Persian must reach the last nine and begin in the right half.
    EXPECT_LT(englishLeft, 10);
    EXPECT_LT(englishRight, 200);
    EXPECT_GT(persianRight, 390);
    EXPECT_GT(persianLeft, 200);
}

TEST(PageHeading, ShowsItsTitleVerbatim)
{
    viewtesting::application();
    // Tags, an ampersand and a zero-width non-joiner: characters that rich text, mnemonics or
    // trimming could alter.
    const QString title = QStringLiteral("<b>Tasks</b> & \u200cکارها");
    PageHeading heading(title);
    EXPECT_EQ(heading.text(), title);
    EXPECT_EQ(heading.accessibleName(), title);
}

TEST(BrandMark, NavyTileWithoutAppIcon)
{
    viewtesting::application();
    // Ends the test early if an icon is found, since the colours below hold only for the drawn
    // tile.
    ASSERT_FALSE(appIconImage().has_value()) << "this test is about the fallback";
    BrandMark mark(84);
    EXPECT_EQ(mark.sizeHint(), QSize(84, 84));
    EXPECT_EQ(mark.layoutDirection(), Qt::LeftToRight);
    const QImage image = viewtesting::paint({84, 84}, [](QPainter& p) {
        // The painter is set to right to left on purpose: the navy expected near the left edge
        // must not depend on the reading direction around the mark.
        p.setLayoutDirection(Qt::RightToLeft);
        paintBrandMark(p, QRectF(0, 0, 84, 84));
    });
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "rounded corner";
    EXPECT_EQ(image.pixelColor(6, 42).rgb(), TirakColors::navy().rgb());
}

// How far the pixel of `rect` that differs most from `paper` is from it, in lightness.
int strongestInk(const QImage& image, const QRect& rect, const QColor& paper)
{
    int most = 0;
    // Both ends are included, because QRect's bottom() and right() are the last row and column
    // inside it.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            most = std::max(most, std::abs(image.pixelColor(x, y).lightness() - paper.lightness()));
    // The difference is absolute, so dark text on light paper and light text on dark paper are
    // measured alike.
    return most;
}

TEST(ControlStyle, DisabledMenuItemStandsOutLessThanAnEnabledOne)
{
    viewtesting::application();
    for (const bool dark : {false, true}) {
        // Declared before the menu so that it outlives it: setStyle() does not take ownership.
        ControlStyle style(new QuietScrollStyle);
        QMenu menu;
        menu.setStyle(&style);
        const QPalette palette = AppColorScheme::palette(dark);
        menu.setPalette(palette);
        // Both items carry the same words, so the same letters are compared and only the enabled
        // state can make the ink weaker.
        QAction* enabled = menu.addAction(QStringLiteral("Move up"));
        QAction* disabled = menu.addAction(QStringLiteral("Move up"));
        disabled->setEnabled(false);
        const QImage image = viewtesting::render(menu);
        // Sampled one pixel inside the item's corner, away from the letters, as the background
        // both items are measured against.
        const QColor paper = image.pixelColor(menu.actionGeometry(enabled).topLeft() + QPoint(1, 1));
        EXPECT_LT(strongestInk(image, menu.actionGeometry(disabled), paper),
                  strongestInk(image, menu.actionGeometry(enabled), paper))
            << (dark ? "dark" : "light");
    }
}

// The overflow arrows are made late but are the platform style's own, in
// each direction asked for.
TEST(ControlStyle, OverflowArrowsAreThePlatformStyles)
{
    viewtesting::application();
    // The pointer is kept after the style is handed over, so the test can ask the platform style
    // for the same icon directly.
    QuietScrollStyle* platform = new QuietScrollStyle;
    ControlStyle style(platform);
    for (const auto arrow : {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        for (const auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            // Names the arrow and direction in a failure message, as the checks below are shared
            // by all four combinations.
            SCOPED_TRACE(int(arrow) * 10 + int(direction));
            QStyleOption option;
            option.direction = direction;
            const QIcon late = style.standardIcon(arrow, &option);
            const QIcon own = platform->standardIcon(arrow, &option);
            EXPECT_FALSE(late.isNull());
            EXPECT_EQ(late.availableSizes(), own.availableSizes());
            // Two sizes are compared as pictures, since equal size lists alone would not show that
            // the drawings match.
            for (const int side : {16, 32})
                EXPECT_EQ(late.pixmap(side).toImage(), own.pixmap(side).toImage());
        }
    }
    // The horizontal arrow turns with the direction.
    QStyleOption leftToRight;
    QStyleOption rightToLeft;
    rightToLeft.direction = Qt::RightToLeft;
    EXPECT_NE(style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &leftToRight).pixmap(16).toImage(),
              style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &rightToLeft).pixmap(16).toImage());
}

} // namespace
} // namespace tirak
