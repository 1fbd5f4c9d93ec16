/*
 * Checks the shared view widgets through their public calls, with real fonts and, for the
 * segments, real pixels. Each test builds its own widgets after the fixture has set up the
 * application. Expected sizes are mostly derived from the widget's own hint or from QFontMetricsF,
 * so they do not depend on one platform's font widths. The colour test also changes the scheme of
 * the whole application and sets it to light at its end.
 */
#include "TirakCore/views/common/AnchoredPopover.h"
#include "TirakCore/views/common/ArrangementBox.h"
#include "TirakCore/views/common/PeriodicTicker.h"
#include "TirakCore/views/common/SegmentedControl.h"
#include "TirakCore/views/common/ShrinkingLabel.h"
#include "TirakCore/views/common/TextWidths.h"
#include "TirakCore/views/common/WindowSheet.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tirak {
namespace {

class CommonViewsTest : public ::testing::Test {
protected:
    // Runs before each test body, because Qt allows no widget before the application object
    // exists.
    void SetUp() override { viewtesting::application(); }
};

// A widget with a chosen preferred width, so the arrangement test can state its breakpoints in
// exact pixels.
class FixedHint : public QWidget {
public:
    explicit FixedHint(int width) : width_(width) {}
    QSize sizeHint() const override { return {width_, 20}; }

private:
    int width_;
};

TEST_F(CommonViewsTest, ShrinkingLabelShrinksToItsFloorThenElides)
{
    ShrinkingLabel label(0.8);
    label.setFont(TirakFonts::font(20, QFont::Normal, false));
    label.setText(QStringLiteral("Indicative price per troy ounce"));
    // The hint is the text's advance rounded up plus one pixel, so this width leaves the text at
    // full size.
    const int natural = label.sizeHint().width();
    EXPECT_DOUBLE_EQ(label.scaleFor(natural), 1);
    EXPECT_EQ(label.drawnText(natural), label.text());
    const qreal ninety = label.scaleFor(natural * 0.9);
    // The ideal scale is about 0.9, but the label may step a little lower until the scaled font
    // really fits; hence a band instead of an exact value.
    EXPECT_GT(ninety, 0.85);
    EXPECT_LT(ninety, 0.95);
    EXPECT_EQ(label.drawnText(natural * 0.9), label.text()) << "shrinking alone fits it";
    // Half the width would need a scale near 0.5, which is under the floor, so the floor itself
    // comes back exactly.
    EXPECT_DOUBLE_EQ(label.scaleFor(natural * 0.5), 0.8);
    EXPECT_TRUE(label.drawnText(natural * 0.5).endsWith(QChar(0x2026))) << "beyond the floor it elides";
}

TEST_F(CommonViewsTest, KeptTextWidthsAreTheFontsOwnForEachFontAndText)
{
    QFont interOnly = TirakFonts::font(13, QFont::Normal, false);
    // Keeps just the first family. Persian text may then fall back to another face, so a cache
    // that ignored the family list could return the wrong width for it.
    interOnly.setFamilies({interOnly.families().front()});
    const QFont fonts[] = {
        TirakFonts::font(13, QFont::Normal, false), TirakFonts::font(13, QFont::Bold, false),
        TirakFonts::font(17, QFont::Normal, false), TirakFonts::font(13, QFont::Normal, true),
        interOnly, // the same face without its Persian fallback
    };
    const QString texts[] = {QStringLiteral("1,234,567"), QStringLiteral("Gold 18k"),
                             QString::fromUtf8("دلار آمریکا"), QString::fromUtf8("USD دلار")};
    for (int round = 0; round < 2; ++round) // the second round reads what the first kept
        for (const QFont& font : fonts)
            for (const QString& text : texts)
                EXPECT_EQ(TextWidths::advance(font, text), QFontMetricsF(font).horizontalAdvance(text))
                    << font.key().toStdString() << " " << text.toStdString();
}

TEST_F(CommonViewsTest, ShrinkingLabelMeasuresAgainAfterItsTextOrFontChanges)
{
    ShrinkingLabel label(0.5);
    label.setFont(TirakFonts::font(13, QFont::Normal, false));
    label.setText(QStringLiteral("Gold"));
    const int shortText = label.sizeHint().width();
    label.setText(QStringLiteral("Gold 18 carat"));
    const int longText = label.sizeHint().width();
    EXPECT_GT(longText, shortText);
    EXPECT_EQ(label.drawnText(longText), label.text());
    label.setFont(TirakFonts::font(20, QFont::Normal, false));
    // Spells out the hint's formula against the new font, so a width kept from the 13 pixel font
    // would fail here.
    EXPECT_EQ(label.sizeHint().width(),
              int(std::ceil(QFontMetricsF(label.font()).horizontalAdvance(label.text()))) + 1);
    EXPECT_LT(label.scaleFor(longText), 1) << "the larger font no longer fits the old width";
    // A font taken from the parent is a change too.
    QWidget parent;
    ShrinkingLabel inherited(1, &parent);
    // This label gets no font of its own. It is measured once before the parent changes, so there
    // is a kept width that has to be dropped.
    inherited.setText(QStringLiteral("Gold 18 carat"));
    const int before = inherited.sizeHint().width();
    parent.setFont(TirakFonts::font(26, QFont::Normal, false));
    EXPECT_GT(inherited.sizeHint().width(), before);
}

TEST_F(CommonViewsTest, ShrinkingLabelBackingPadsTheTextInsideTheLabel)
{
    ShrinkingLabel label;
    label.setFont(TirakFonts::font(12, QFont::Medium, false));
    label.setText(QStringLiteral("\u2191 1.25%"));
    const int plain = label.sizeHint().width();
    label.setBacking(Qt::white);
    // Four pixels on either side make the hint 8 wider.
    EXPECT_EQ(label.sizeHint().width(), plain + 2 * ShrinkingLabel::backingPadding);
    EXPECT_EQ(label.drawnText(label.sizeHint().width()), label.text());
    // At the old width the text has 8 pixels less than it needs. The default floor of 1 forbids
    // shrinking, so it has to elide.
    EXPECT_NE(label.drawnText(plain), label.text()) << "the padding is taken from the text's room";
}

TEST_F(CommonViewsTest, IsolatesAreDroppedFromDrawnTextOnly)
{
    const QString amount = leftToRightIsolated(QStringLiteral("$64,251"));
    EXPECT_EQ(amount.front(), QChar(0x2066));
    EXPECT_EQ(amount.back(), QChar(0x2069));
    EXPECT_EQ(withoutIsolates(amount), QStringLiteral("$64,251"));
    ShrinkingLabel label;
    label.setText(amount);
    EXPECT_EQ(label.accessibleName(), amount);
    // A width of 1000 rules out shrinking and eliding, so the missing isolates are the sole
    // difference from the text that was set.
    EXPECT_EQ(label.drawnText(1000), QStringLiteral("$64,251"));
}

TEST_F(CommonViewsTest, ArrangementBoxShowsTheFirstArrangementThatFits)
{
    ArrangementBox box;
    box.addArrangement(new FixedHint(300));
    box.addArrangement(new FixedHint(200));
    box.addArrangement(new FixedHint(150));
    box.show();
    struct Case { int width; int chosen; };
    // The widths sit on and just beside the breakpoints: 300 still fits the first arrangement, 299
    // is one pixel short and takes the second. At 50 none fits and the last one, 150 wide, is used
    // anyway.
    for (const Case& c : {Case{400, 0}, Case{300, 0}, Case{299, 1}, Case{200, 1}, Case{160, 2}, Case{50, 2}}) {
        EXPECT_EQ(box.chosenFor(c.width), c.chosen) << c.width;
        // The first check asks what a width would choose; resizing then proves that the box really
        // switches and shows that one child alone.
        box.resize(c.width, 40);
        EXPECT_EQ(box.chosen(), c.chosen) << c.width;
        for (int i = 0; i < box.arrangementCount(); ++i)
            EXPECT_EQ(box.arrangement(i)->isVisibleTo(&box), i == c.chosen) << c.width << " " << i;
    }
}

TEST_F(CommonViewsTest, TickerStartsWhenFirstShownAndReadsTheInjectedClock)
{
    // The test keeps its own share of the clock, so it can move the time the ticker reads.
    auto clock = std::make_shared<ManualClock>();
    QWidget view;
    PeriodicTicker ticker(&view, clock);
    EXPECT_EQ(ticker.period(), std::chrono::seconds(30));
    EXPECT_FALSE(ticker.isRunning());
    int ticks = 0;
    QObject::connect(&ticker, &PeriodicTicker::ticked, [&] { ++ticks; });
    view.show();
    EXPECT_TRUE(ticker.isRunning());
    // Showing the view ticks once at once, without waiting for a period to pass.
    ASSERT_EQ(ticks, 1);
    const Date first = ticker.now();
    clock->advance(std::chrono::seconds(30));
    // Ticking by hand after moving the clock covers a whole period without really waiting 30
    // seconds.
    ticker.tick();
    EXPECT_EQ(ticker.now() - first, std::chrono::seconds(30));
    EXPECT_EQ(ticks, 2);
}

// Relative luminance of an sRGB pixel: each channel is made linear, then weighted. The weights add
// up to 1, so black gives 0 and white gives 1.
double luminance(QRgb pixel)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(pixel)) + 0.7152 * channel(qGreen(pixel)) + 0.0722 * channel(qBlue(pixel));
}

// The WCAG contrast ratio, the same in either order of its arguments. Equal colours give 1; white
// on black gives 1.05 / 0.05 = 21.
double contrast(QRgb a, QRgb b)
{
    const double first = luminance(a), second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

TEST_F(CommonViewsTest, SelectedSegmentReadsInBothAppearances)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Set before the control is built, because its constructor asks AppColorScheme whether to
        // style itself dark.
        AppColorScheme::applyToApplication(dark);
        QWidget card;
        QPalette paper = card.palette();
        paper.setColor(QPalette::Window, TirakColors::card(dark));
        card.setPalette(paper);
        card.setAutoFillBackground(true);
        auto* control = new SegmentedControl(QStringLiteral("Troy oz"), QStringLiteral("Gram"));
        auto* row = new QHBoxLayout(&card);
        row->setContentsMargins(8, 8, 8, 8);
        row->addWidget(control);
        // Selects the second segment, so index 0 below is the unselected look and index 1 the
        // selected one.
        control->segment(1)->click();
        const QImage image = viewtesting::render(card, {220, 48});

        struct Look {
            QRgb fill;
            double text; // the strongest contrast of the segment's text against its fill
        };
        const auto look = [&](int index) {
            const QToolButton* segment = control->segment(index);
            const QRect box(segment->mapTo(&card, QPoint(0, 0)), segment->size());
            // Samples the fill five pixels in from the left edge, one pixel before the columns
            // scanned for text begin.
            const QRgb fill = image.pixel(box.left() + 5, box.center().y());
            // Starts at 1, the lowest ratio there is. Smoothed glyph edges blend with the fill, so
            // the strongest pixel stands for the text colour.
            double text = 1;
            for (int y = box.top() + 3; y < box.bottom() - 3; ++y)
                for (int x = box.left() + 6; x < box.right() - 6; ++x)
                    text = std::max(text, contrast(image.pixel(x, y), fill));
            return Look{fill, text};
        };
        const Look unselected = look(0);
        const Look selected = look(1);
        EXPECT_GE(contrast(selected.fill, unselected.fill), 2.0) << "the selection stands out from its neighbour";
        EXPECT_GE(selected.text, 4.5) << "the selected title reads on its fill";
        EXPECT_GE(unselected.text, 4.5) << "the other titles read too";
    }
    // The scheme belongs to the application and would otherwise stay dark for the tests that run
    // after this one.
    AppColorScheme::applyToApplication(false);
}

TEST_F(CommonViewsTest, SegmentedControlReportsOnlyMoves)
{
    SegmentedControl control(QStringLiteral("List"), QStringLiteral("Cards"));
    std::vector<int> moves;
    QObject::connect(&control, &SegmentedControl::selectedChanged, [&](int index) { moves.push_back(index); });
    EXPECT_EQ(control.selected(), 0);
    // The first segment is already checked from the start, so this must stay silent.
    control.setSelected(0);
    EXPECT_TRUE(moves.empty());
    control.segment(1)->click();
    EXPECT_EQ(control.selected(), 1);
    EXPECT_EQ(moves, std::vector<int>{1});
    // An exclusive group does not let a click uncheck its checked button, so the control cannot
    // end up with no selection.
    control.segment(1)->click();
    EXPECT_EQ(control.selected(), 1) << "a checked segment stays checked";
}

TEST_F(CommonViewsTest, PopoverSitsUnderItsAnchorAndStaysOnScreen)
{
    const QRect screen(0, 0, 1000, 800);
    // The popover's top is the anchor's top 100 plus its height 30 plus a gap of 6, giving 136.
    EXPECT_EQ(AnchoredPopover::placement({100, 100, 30, 30}, {300, 200}, screen, false), QPoint(100, 136));
    // Aligning right edges would put the left at 130 - 300 = -170, which is moved to the screen's
    // edge at 0.
    EXPECT_EQ(AnchoredPopover::placement({100, 100, 30, 30}, {300, 200}, screen, true), QPoint(0, 136))
        << "right to left: trailing edges aligned, then kept on screen";
    // Below, it would end at 736 + 200 = 936, past 800, so it goes above at 700 - 6 - 200 = 494.
    // Its left moves from 800 to 700 to end at the screen's right edge.
    EXPECT_EQ(AnchoredPopover::placement({800, 700, 30, 30}, {300, 200}, screen, false), QPoint(700, 494))
        << "above when no room below";
}

TEST_F(CommonViewsTest, SheetIsWindowModalAndEscapeClosesIt)
{
    QWidget window;
    // Set before the sheet is made, since the sheet copies its parent's direction in its
    // constructor.
    window.setLayoutDirection(Qt::RightToLeft);
    window.show();
    auto* sheet = new WindowSheet(&window);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->layoutDirection(), Qt::RightToLeft);
    sheet->present();
    EXPECT_TRUE(sheet->isVisible());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the sheet, so the test does not depend on keyboard focus, and handled
    // before the call returns.
    QApplication::sendEvent(sheet, &escape);
    EXPECT_FALSE(sheet->isVisible());
}

} // namespace
} // namespace tirak
