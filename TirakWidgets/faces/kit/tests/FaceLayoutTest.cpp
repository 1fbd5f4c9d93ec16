/*
 * Checks the layout kit by building small node trees, laying them out in a face of known size and
 * reading the resulting plan back by tag. Boxes of fixed size give exact rectangles to compare,
 * while text cases derive their widths from font metrics so that they do not depend on one font's
 * measurements. The digit spacing case goes further, painting the plan into an image and
 * inspecting its pixels.
 */
#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakCore/views/testing/ViewTesting.h"
#include "TirakWidgets/faces/kit/FaceLayout.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace tirak::widgets::face {
namespace {

class FaceLayoutTest : public ::testing::Test {
protected:
    // QFont and QFontMetricsF need a QGuiApplication, so this comes before each test body.
    void SetUp() override { viewtesting::application(); }

    // The last argument is the flag that the Persian cases below set to true.
    static QFont font(qreal size = 13) { return TirakFonts::font(size, QFont::Normal, false); }
    // A box of a fixed size that draws a tagged rectangle.
    static NodePtr box(qreal width, qreal height, const QString& tag)
    {
        // A shape fills whatever it is offered, so the frame is what gives the box its size.
        ShapeItem item;
        item.tag = tag;
        return frame(shape(item), {.width = width, .height = height});
    }
    // A missing tag gives a null rectangle, which fails a comparison with a rectangle that has a
    // size. With several matches the one drawn first is returned.
    static QRectF rectOf(const FacePlan& plan, const QString& tag)
    {
        const auto found = plan.tagged<ShapeItem>(tag);
        return found.empty() ? QRectF() : found.front()->rect;
    }
};

// Of the 100 points, the boxes take 50 and the two gaps 8, so the spacer grows to 42 and "b"
// starts at 20 + 4 + 42 + 4 = 70. Right to left mirrors this: "a" starts at 100 − 20 = 80 and "b"
// at 0. The shorter box is centred at (20 − 10) / 2 = 5 in both.
TEST_F(FaceLayoutTest, HorizontalStackStartsAtTheLeadingEdgeOfEitherDirection)
{
    const auto row = [] { return hstack(VAlign::center, 4, {box(20, 10, "a"), spacer(), box(30, 20, "b")}); };
    struct Case {
        const char* name;
        Qt::LayoutDirection direction;
        QRectF a, b;
    };
    const Case cases[] = {
        {"left to right", Qt::LeftToRight, {0, 5, 20, 10}, {70, 0, 30, 20}},
        {"right to left", Qt::RightToLeft, {80, 5, 20, 10}, {0, 0, 30, 20}},
    };
    for (const auto& c : cases) {
        // The unbounded maximum width makes the frame take the whole 100 points, so the row has
        // spare length for its spacer.
        const FacePlan plan = layout(frame(row(), {.maxWidth = unbounded}), {100, 20}, c.direction);
        EXPECT_EQ(rectOf(plan, "a"), c.a) << c.name;
        EXPECT_EQ(rectOf(plan, "b"), c.b) << c.name;
    }
}

TEST_F(FaceLayoutTest, VerticalStackAlignsAcrossAndSharesRemainingHeightWithTheFlexiblePart)
{
    ShapeItem fill;
    fill.tag = "fill";
    // Trailing alignment puts the right edges at 50, so the boxes of width 10 and 40 start at 40
    // and 10. The bare shape has no size of its own and takes the height left over.
    const NodePtr column = vstack(HAlign::trailing, 2, {box(10, 10, "top"), shape(fill), box(40, 6, "bottom")});
    const FacePlan plan = layout(column, {50, 100}, Qt::LeftToRight);
    EXPECT_EQ(rectOf(plan, "top"), QRectF(40, 0, 10, 10));
    EXPECT_EQ(rectOf(plan, "fill"), QRectF(0, 12, 50, 80)); // 100 − 10 − 6 − two gaps
    EXPECT_EQ(rectOf(plan, "bottom"), QRectF(10, 94, 40, 6));
}

TEST_F(FaceLayoutTest, HigherLayoutPriorityIsServedFirst)
{
    const QString longText = QStringLiteral("A rather long title that cannot fit");
    const auto row = [&](int titlePriority) {
        return hstack(VAlign::center, 0,
                      {priority(text(longText, {.font = font(), .tag = "title"}), titlePriority),
                       text(QStringLiteral("Second part of the row"), {.font = font(), .tag = "other"})});
    };
    const qreal natural = QFontMetricsF(font()).horizontalAdvance(longText);
    // Leaves 40 points beside the whole title, too little for the second text, so the two must
    // compete for the width.
    const qreal width = natural + 40;
    const FacePlan plain = layout(row(0), {width, 30}, Qt::LeftToRight);
    const FacePlan first = layout(row(1), {width, 30}, Qt::LeftToRight);
    // With priority the title keeps its whole width; without it, both elide.
    EXPECT_EQ(first.text("title"), longText);
    EXPECT_NE(plain.text("title"), longText);
    // U+2026 is the ellipsis: the part with the lower priority pays for the title's full width.
    EXPECT_TRUE(first.text("other").endsWith(QChar(0x2026)));
}

TEST_F(FaceLayoutTest, OneLineTextShrinksToItsMinimumScaleThenElides)
{
    const QString value = QStringLiteral("Ordibehesht 1405");
    const qreal natural = QFontMetricsF(font(20)).horizontalAdvance(value);
    struct Case {
        const char* name;
        qreal width;
        bool shrunk;
        bool elided;
    };
    // With a minimum scale of 0.8, a width of 0.9 of the natural one can be met by shrinking
    // alone. At 0.5 even the smallest type is too wide, so the text is both shrunk and cut. The
    // extra point in the first case keeps rounding from triggering a shrink.
    const Case cases[] = {
        {"fits", natural + 1, false, false},
        {"a little short", natural * 0.9, true, false},
        {"far too short", natural * 0.5, true, true},
    };
    for (const auto& c : cases) {
        const FacePlan plan = layout(text(value, {.font = font(20), .minimumScale = 0.8, .tag = "t"}), {c.width, 40},
                                     Qt::LeftToRight);
        const auto runs = plan.tagged<TextRun>("t");
        ASSERT_EQ(runs.size(), 1u) << c.name;
        const TextRun& run = *runs.front();
        EXPECT_EQ(run.font.pointSizeF() < font(20).pointSizeF(), c.shrunk) << c.name;
        // The floor is 20 × 0.8 = 16 points, with 0.2 allowed for rounding of the font size.
        EXPECT_GE(run.font.pointSizeF(), font(20).pointSizeF() * 0.8 - 0.2) << c.name;
        EXPECT_EQ(run.text != value, c.elided) << c.name;
        EXPECT_LE(QFontMetricsF(run.font).horizontalAdvance(run.text), c.width + 0.5) << c.name;
    }
}

TEST_F(FaceLayoutTest, WrappedTextStopsAtItsLineLimitAndElidesTheLastLine)
{
    const QString value = QStringLiteral("Prepare the quarterly sales report for the board meeting next week");
    const FacePlan two = layout(text(value, {.font = font(12), .lineLimit = 2, .tag = "t"}), {120, 200}, Qt::LeftToRight);
    const auto lines = two.tagged<TextRun>("t");
    ASSERT_EQ(lines.size(), 2u);
    // The first line must be an untouched beginning of the text; the ellipsis belongs to the last
    // line alone.
    EXPECT_TRUE(value.startsWith(lines[0]->text));
    EXPECT_TRUE(lines[1]->text.endsWith(QChar(0x2026)));
    EXPECT_GT(lines[1]->rect.top(), lines[0]->rect.top());

    // A limit of 0 lifts the cap. Joining the lines must give back the original text, which shows
    // that no word was dropped or repeated at a break; simplified() evens out spaces left at line
    // ends.
    const FacePlan all = layout(text(value, {.font = font(12), .lineLimit = 0, .tag = "t"}), {120, 400}, Qt::LeftToRight);
    QStringList words;
    for (const auto* run : all.tagged<TextRun>("t")) words << run->text;
    EXPECT_GT(words.size(), 2);
    EXPECT_EQ(words.join(' ').simplified(), value);
}

TEST_F(FaceLayoutTest, WrappedTextShrinksBeforeItsLastLineIsCut)
{
    // Two lines at full size cut the title; a little smaller it is whole.
    const QString value = QStringLiteral("Prepare the quarterly sales report");
    // Searches for a width at which two lines at 12 points are cut but two lines at 0.85 of that
    // are not. Where it lies depends on the font's metrics, so it is found by trial instead of
    // being written down.
    qreal width = 60;
    for (; width < 200; width += 1) {
        const FacePlan full = layout(text(value, {.font = font(12), .lineLimit = 2, .tag = "t"}), {width, 200}, Qt::LeftToRight);
        const auto lines = full.tagged<TextRun>("t");
        const FacePlan small = layout(text(value, {.font = font(12 * 0.85), .lineLimit = 2, .tag = "t"}), {width, 200},
                                      Qt::LeftToRight);
        const auto smaller = small.tagged<TextRun>("t");
        // Both layouts here keep the default minimum scale of 1, so neither shrinks and each shows
        // what its own size can hold.
        if (lines.back()->text.endsWith(QChar(0x2026)) && !smaller.back()->text.endsWith(QChar(0x2026))) break;
    }
    // The loop leaves width at 200 when no candidate matched, and the checks below would then
    // prove nothing.
    ASSERT_LT(width, 200) << "no width where only the smaller type fits";
    const FacePlan plan =
        layout(text(value, {.font = font(12), .lineLimit = 2, .minimumScale = 0.85, .tag = "t"}), {width, 200}, Qt::LeftToRight);
    const auto lines = plan.tagged<TextRun>("t");
    ASSERT_EQ(lines.size(), 2u);
    QStringList words;
    for (const auto* run : lines) words << run->text;
    // The whole text survives at a reduced size, so shrinking was tried before cutting.
    EXPECT_EQ(words.join(' ').simplified(), value);
    EXPECT_LT(lines.front()->font.pointSizeF(), font(12).pointSizeF());
    EXPECT_GE(lines.front()->font.pointSizeF(), font(12).pointSizeF() * 0.85 - 0.2);

    // Far too narrow even for the smallest type: cut at the smallest size.
    const FacePlan narrow =
        layout(text(value, {.font = font(12), .lineLimit = 2, .minimumScale = 0.85, .tag = "t"}), {40, 200}, Qt::LeftToRight);
    EXPECT_TRUE(narrow.tagged<TextRun>("t").back()->text.endsWith(QChar(0x2026)));
    // The smallest size is 12 × 0.85 = 10.2 points; the bound of 12 × 0.86 = 10.32 leaves a little
    // room for rounding.
    EXPECT_LT(narrow.tagged<TextRun>("t").back()->font.pointSizeF(), font(12).pointSizeF() * 0.86);
}

TEST_F(FaceLayoutTest, FirstFitTakesTheFirstCandidateThatFitsElseTheLast)
{
    const auto candidates = [&] {
        return firstFit(Axis::vertical, {box(10, 60, "three"), box(10, 40, "two"), box(10, 20, "one")});
    };
    struct Case {
        qreal height;
        const char* shown;
    };
    // The heights sit on and around the limits: 60 still holds the box of 60, 59 falls to the box
    // of 40, and 25 to the box of 20. At 5 nothing fits, so the last candidate is shown although
    // it is too tall.
    for (const Case c : {Case{100, "three"}, Case{60, "three"}, Case{59, "two"}, Case{25, "one"}, Case{5, "one"}}) {
        const FacePlan plan = layout(candidates(), {10, c.height}, Qt::LeftToRight);
        // Candidates that were passed over must leave nothing in the plan.
        ASSERT_EQ(plan.items.size(), 1u) << c.height;
        EXPECT_EQ(std::get<ShapeItem>(plan.items.front()).tag, c.shown) << c.height;
    }
}

TEST_F(FaceLayoutTest, FramesBoundTheirChild)
{
    const FacePlan wide = layout(frame(box(10, 10, "b"), {.maxWidth = unbounded, .alignment = Alignment::leading()}),
                                 {80, 10}, Qt::RightToLeft);
    EXPECT_EQ(rectOf(wide, "b"), QRectF(70, 0, 10, 10)); // leading is the right edge

    // The minimums lift a 10 by 10 box to 46 by 23. The spacer has a minimum length of 0 and the
    // stack no spacing, so neither adds to the ideal size.
    const NodePtr minimum = hstack(VAlign::top, 0, {frame(box(10, 10, "b"), {.minWidth = 46, .minHeight = 23}), spacer()});
    EXPECT_EQ(minimum->measure(Proposal::ideal()), QSizeF(46, 23));
}

TEST_F(FaceLayoutTest, AbsentPartsTakeNoSpaceNorSpacing)
{
    // An empty node and a null pointer are both skipped along with their gaps: 10 + 6 + 10 = 26.
    // Counting them as children of no width would leave three gaps and give 38.
    const NodePtr row = hstack(VAlign::center, 6, {box(10, 10, "a"), empty(), nullptr, box(10, 10, "b")});
    EXPECT_EQ(row->measure(Proposal::ideal()), QSizeF(26, 10));
}

TEST_F(FaceLayoutTest, MonospacedDigitsGiveNumbersOfOneLengthOneWidth)
{
    // Runs with Latin and Persian digits, comparing ones with eights, which may differ in natural
    // width.
    for (const bool persian : {false, true}) {
        const QString narrow = persian ? QStringLiteral("۱۱") : QStringLiteral("11");
        const QString wide = persian ? QStringLiteral("۸۸") : QStringLiteral("88");
        const QFont f = TirakFonts::font(16, QFont::Medium, persian);
        const QSizeF a = text(narrow, {.font = f, .monospacedDigits = true})->measure(Proposal::ideal());
        const QSizeF b = text(wide, {.font = f, .monospacedDigits = true})->measure(Proposal::ideal());
        EXPECT_DOUBLE_EQ(a.width(), b.width()) << persian;
        const FacePlan plan = layout(text(narrow, {.font = f, .monospacedDigits = true, .tag = "n"}), {100, 30}, Qt::LeftToRight);
        // The run must carry the cell width too, because paintText uses it to reserve the same
        // width that was measured.
        EXPECT_GT(plan.tagged<TextRun>("n").front()->digitCell, 0) << persian;
    }
}

// The blank columns between the first and the last inked column of a text
// drawn alone, black on white.
int widestGapInside(const NodePtr& node, Qt::LayoutDirection direction)
{
    const FacePlan plan = layout(node, {60, 30}, direction);
    QImage image(60, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPlan(painter, plan);
    // Painting has to be finished before the pixels are read.
    painter.end();
    std::vector<bool> inked(image.width(), false);
    // A column counts as inked when one of its pixels is darker than 160, so faint antialiased
    // edges are taken as blank.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 160) inked[x] = true;
    int widest = 0;
    // Starting at −1 keeps the left margin out of the count. A gap is recorded when ink follows
    // it, so the right margin is left out as well: blank, ink, blank, blank, ink, blank gives 2.
    int gap = -1; // no ink seen yet
    for (const bool ink : inked) {
        if (ink) {
            widest = std::max(widest, gap);
            gap = 0;
        } else if (gap >= 0) {
            ++gap;
        }
    }
    return widest;
}

TEST_F(FaceLayoutTest, TwoDigitDayReadsAsOneNumber)
{
    // Monospaced digits hold a day's place; its digits still stand together as the face sets them.
    for (const bool persian : {false, true}) {
        for (const char* day : {"11", "25", "31"}) {
            QString number = QString::fromLatin1(day);
            // The Persian digits lie in order from U+06F0, so "2" becomes U+06F2.
            if (persian)
                for (QChar& c : number) c = QChar(0x06F0 + c.digitValue());
            const QFont f = TirakFonts::font(16, QFont::Medium, persian);
            const Qt::LayoutDirection direction = persian ? Qt::RightToLeft : Qt::LeftToRight;
            const auto cell = [&](bool monospaced) {
                // The frame takes the full 60 by 30 image and centres the number in it. Black on
                // white gives the contrast that the ink threshold relies on.
                return frame(text(number, {.font = f, .color = Qt::black, .monospacedDigits = monospaced}),
                             {.maxWidth = unbounded, .maxHeight = unbounded});
            };
            // The proportional setting of the same number serves as the reference, with one column
            // of slack for antialiasing. Digits drawn apart in cells of their own would show a
            // wider gap for narrow pairs such as "11".
            EXPECT_LE(widestGapInside(cell(true), direction), widestGapInside(cell(false), direction) + 1)
                << number.toStdString();
        }
    }
}

TEST_F(FaceLayoutTest, TextsOfTwoSizesShareTheirFirstBaseline)
{
    const QFont big = font(20);
    const QFont small = font(12);
    const FacePlan plan = layout(hstack(VAlign::firstBaseline, 5, {text("Dey", {.font = big, .tag = "month"}),
                                                                   text("1405", {.font = small, .tag = "year"})}),
                                 {200, 40}, Qt::LeftToRight);
    const TextRun& month = *plan.tagged<TextRun>("month").front();
    const TextRun& year = *plan.tagged<TextRun>("year").front();
    // A line's baseline lies one ascent below the top of its box, so equal sums mean a shared
    // baseline. The smaller type has the smaller ascent, and its box therefore has to start lower.
    EXPECT_NEAR(month.rect.top() + QFontMetricsF(big).ascent(), year.rect.top() + QFontMetricsF(small).ascent(), 0.01);
    EXPECT_GT(year.rect.top(), month.rect.top());
}

TEST_F(FaceLayoutTest, OuterRegionsLieUnderInnerOnes)
{
    // The padding adds 5 on each side, so the 20 by 10 link grows to an outer region of 30 by 20
    // with the inner one at (5, 5). The outer region comes first in the plan because later regions
    // lie on top, which leaves the inner link reachable.
    const NodePtr inner = link(box(20, 10, "b"), QUrl("lomarin://board"), "Board", "inner");
    const NodePtr outer = link(padding(inner, 5), QUrl("lomarin://new-task"), "New", "outer");
    const FacePlan plan = layout(outer, {100, 100}, Qt::LeftToRight);
    ASSERT_EQ(plan.regions.size(), 2u);
    EXPECT_EQ(plan.regions[0].identifier, "outer");
    EXPECT_EQ(plan.regions[0].rect, QRectF(0, 0, 30, 20));
    EXPECT_EQ(plan.regions[1].identifier, "inner");
    EXPECT_EQ(plan.regions[1].rect, QRectF(5, 5, 20, 10));
    EXPECT_EQ(plan.region("inner")->url, QUrl("lomarin://board"));
}

} // namespace
} // namespace tirak::widgets::face
