#include "KitFixture.h"

#include "TirakCore/views/kit/LaunchOverlay.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace tirak {
namespace {

using namespace std::chrono_literals;

// Runs the event loop until `done` or a generous limit for a loaded machine.
bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(LaunchOverlay, FramesFollowTheTimeline)
{
    const LaunchFrame start = LaunchFrame::at(0ms, false);
    EXPECT_EQ(start.leftBrow, 0);
    EXPECT_EQ(start.glow, 0);
    EXPECT_EQ(start.opacity, 1);
    EXPECT_FALSE(start.finished);
    const LaunchFrame lifted = LaunchFrame::at(400ms, false);
    EXPECT_GT(lifted.leftBrow, 0.5);
    EXPECT_GT(lifted.rightBrow, 0.3);
    EXPECT_EQ(lifted.glow, 0);
    const LaunchFrame shown = LaunchFrame::at(1200ms, false);
    EXPECT_LT(shown.leftBrow, 0.05);
    EXPECT_GT(shown.glow, 0.99);
    EXPECT_GT(shown.currencies[3], 0.9);
    // Each currency springs in a little after the one before it.
    const LaunchFrame staggered = LaunchFrame::at(600ms, false);
    EXPECT_GT(staggered.currencies[0], staggered.currencies[1]);
    EXPECT_GT(staggered.currencies[1], staggered.currencies[3]);
    EXPECT_LT(LaunchFrame::at(1800ms, false).opacity, 0.1);
    EXPECT_EQ(LaunchFrame::at(1850ms, false).opacity, 0);
    EXPECT_TRUE(LaunchFrame::at(1850ms, false).finished);
    EXPECT_FALSE(LaunchFrame::at(1849ms, false).finished);

    const LaunchFrame still = LaunchFrame::at(100ms, true);
    EXPECT_EQ(still.leftBrow, 0);
    EXPECT_EQ(still.opacity, 1);
    EXPECT_TRUE(LaunchFrame::at(160ms, true).finished);
}

TEST(LaunchOverlay, EndsClearsItsFlagAndLetsClicksThrough)
{
    viewtesting::application();
    for (const bool reduceMotion : {false, true}) {
        QWidget window;
        window.resize(800, 500);
        bool presented = true;
        int calls = 0;
        QPointer<LaunchOverlay> overlay = new LaunchOverlay(&window, reduceMotion, [&] {
            presented = false;
            ++calls;
        });
        EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
        EXPECT_EQ(overlay->geometry(), window.rect());
        window.show();
        window.resize(900, 600);
        QApplication::processEvents();
        EXPECT_EQ(overlay->geometry(), window.rect());
        ASSERT_TRUE(waitFor([&] { return !presented && overlay.isNull(); })) << reduceMotion;
        EXPECT_EQ(calls, 1);
    }
}

TEST(LaunchOverlay, TurningOnReduceMotionRestartsAsAStillMark)
{
    viewtesting::application();
    QWidget window;
    window.resize(400, 300);
    bool presented = true;
    QPointer<LaunchOverlay> overlay = new LaunchOverlay(&window, false, [&] { presented = false; });
    window.show();
    overlay->setReduceMotion(true);
    EXPECT_TRUE(overlay->reduceMotion());
    EXPECT_TRUE(presented);
    ASSERT_TRUE(waitFor([&] { return !presented; }));
}

TEST(LaunchOverlay, ClosingTheWindowEndsItEarly)
{
    viewtesting::application();
    bool presented = true;
    int calls = 0;
    {
        QWidget window;
        window.resize(400, 300);
        new LaunchOverlay(&window, false, [&] {
            presented = false;
            ++calls;
        });
        window.show();
        QApplication::processEvents();
        window.hide();
        EXPECT_FALSE(presented);
    }
    EXPECT_EQ(calls, 1);
}

// Every pixel that differs between two painted frames lies in the region the
// overlay redraws; a still stretch redraws nothing and the fade everything.
TEST(LaunchOverlay, RedrawsOnlyWhatChangesBetweenFrames)
{
    viewtesting::application();
    const QRectF window(0, 0, 700, 460);
    const auto painted = [&](std::chrono::milliseconds at, bool reduceMotion) {
        return viewtesting::paint(window.size().toSize(), [&](QPainter& p) {
            paintLaunchFrame(p, window, LaunchFrame::at(at, reduceMotion), reduceMotion, BrandPlates::shared());
        });
    };
    struct Case {
        std::chrono::milliseconds from, to;
        bool reduceMotion;
        enum { nothing, part, whole } redraw;
    };
    const Case cases[] = {
        {0ms, 90ms, false, Case::nothing},     // before the first brow lifts
        {150ms, 166ms, false, Case::part},     // left brow
        {300ms, 316ms, false, Case::part},     // both brows
        {520ms, 536ms, false, Case::part},     // brows, glow and the first currencies
        {800ms, 816ms, false, Case::part},     // glow and every currency
        {1400ms, 1500ms, false, Case::nothing}, // all at rest until the fade
        {1600ms, 1616ms, false, Case::whole},  // the fade
        {0ms, 150ms, true, Case::nothing},     // a still mark
    };
    for (const Case& c : cases) {
        const QRegion change = launchFrameChange(window, LaunchFrame::at(c.from, c.reduceMotion),
                                                 LaunchFrame::at(c.to, c.reduceMotion));
        const QImage before = painted(c.from, c.reduceMotion);
        const QImage after = painted(c.to, c.reduceMotion);
        int outside = 0;
        int differing = 0;
        for (int y = 0; y < before.height(); ++y)
            for (int x = 0; x < before.width(); ++x) {
                const QColor a = before.pixelColor(x, y);
                const QColor b = after.pixelColor(x, y);
                if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 3)
                    continue;
                ++differing;
                outside += !change.contains(QPoint(x, y));
            }
        const std::string label = std::to_string(c.from.count()) + "-" + std::to_string(c.to.count());
        EXPECT_EQ(outside, 0) << label;
        const double covered = double(change.boundingRect().width()) * change.boundingRect().height();
        switch (c.redraw) {
        case Case::nothing: EXPECT_TRUE(change.isEmpty()) << label; break;
        case Case::part:
            EXPECT_GT(differing, 0) << label;
            EXPECT_LT(covered, 0.5 * window.width() * window.height()) << label;
            break;
        case Case::whole: EXPECT_EQ(change, QRegion(window.toRect())) << label; break;
        }
    }
}

// Before the fade the window is painted whole only when it is first shown.
TEST(LaunchOverlay, RepaintsTheWholeWindowOnlyToFade)
{
    viewtesting::application();
    QWidget window;
    window.resize(800, 500);
    bool presented = true;
    QPointer<LaunchOverlay> overlay = new LaunchOverlay(&window, false, [&] { presented = false; });
    QElapsedTimer clock;
    clock.start();
    struct Counter : QObject {
        QElapsedTimer* clock;
        QRect whole;
        int early = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && clock->elapsed() < 1400
                && static_cast<QPaintEvent*>(event)->region() == QRegion(whole))
                ++early;
            return false;
        }
    } counter;
    counter.clock = &clock;
    counter.whole = window.rect();
    overlay->installEventFilter(&counter);
    window.show();
    ASSERT_TRUE(waitFor([&] { return !presented; }));
    EXPECT_LE(counter.early, 2);
}

TEST(LaunchOverlay, AFrameCoversTheWindowWithTheBackdrop)
{
    viewtesting::application();
    const QImage frame = viewtesting::paint({600, 400}, [](QPainter& p) {
        paintLaunchFrame(p, QRectF(0, 0, 600, 400), LaunchFrame::at(1000ms, false), false, BrandPlates::shared());
    });
    EXPECT_EQ(frame.pixelColor(2, 2).alpha(), 255);
    EXPECT_EQ(frame.pixelColor(597, 397).alpha(), 255);
    // The cyan signature sits in the middle.
    int cyan = 0;
    for (int x = 150; x < 450; ++x) {
        const QColor c = frame.pixelColor(x, 200);
        cyan += c.green() > 180 && c.blue() > 180 && c.red() < 120;
    }
    EXPECT_GT(cyan, 20);
}

// What the window shows between its mapping and the first paint is the
// backdrop's colour: across the first frame's backdrop, every part of it is
// close to that colour, so the frame arrives without a flash.
TEST(LaunchOverlay, TheBackgroundBeforeTheFirstPaintIsTheBackdropsColour)
{
    viewtesting::application();
    const QColor background = launchBackdropColour();
    for (const QSize size : {QSize(800, 500), QSize(1140, 740)}) {
        BrandPlates plates(TirakResources::bundle());
        const auto backdrop = plates.covering(BrandPlate::backdrop, size);
        ASSERT_TRUE(backdrop);
        const QImage image = backdrop->convertToFormat(QImage::Format_RGB32);
        double sum[3] = {};
        int count = 0;
        int far = 0;
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7) {
                const QColor c = image.pixelColor(x, y);
                sum[0] += c.red();
                sum[1] += c.green();
                sum[2] += c.blue();
                ++count;
                far += std::max({std::abs(c.red() - background.red()), std::abs(c.green() - background.green()),
                                 std::abs(c.blue() - background.blue())}) > 40;
            }
        SCOPED_TRACE(::testing::PrintToString(size.width()));
        EXPECT_NEAR(sum[0] / count, background.red(), 4);
        EXPECT_NEAR(sum[1] / count, background.green(), 4);
        EXPECT_NEAR(sum[2] / count, background.blue(), 4);
        EXPECT_LT(far, count / 50) << "parts of the backdrop far from its colour";
    }
}

// A frame decodes each plate at the size it is drawn, so all of them stay in
// the cache together and the next frame decodes none; at full size they
// overflowed it and every frame read them again.
TEST(BrandPlates, AFrameKeepsEveryPlateItDrawsAtItsDrawnSize)
{
    viewtesting::application();
    BrandPlates plates(TirakResources::bundle());
    for (const double ratio : {1.0, 2.0}) {
        QImage window(QSize(800, 500) * ratio, QImage::Format_ARGB32_Premultiplied);
        window.setDevicePixelRatio(ratio);
        QPainter painter(&window);
        paintLaunchFrame(painter, QRectF(0, 0, 800, 500), LaunchFrame::at(1000ms, false), false, plates);
        // The backdrop covers the 800 x 500 points, cropped to them; the
        // signature is 350 points wide. At twice the density the backdrop
        // reaches its full 1536 across.
        const QSize backdrop = ratio == 1.0 ? QSize(832, 520) : QSize(1536, 960);
        const int signature = ratio == 1.0 ? 384 : 704;
        EXPECT_TRUE(plates.holds(BrandPlate::backdrop, backdrop)) << "backdrop at " << ratio;
        for (const BrandPlate plate : {BrandPlate::enBase, BrandPlate::enBrowLeft, BrandPlate::enBrowRight})
            EXPECT_TRUE(plates.holds(plate, signature)) << plate.suffix() << " at " << ratio;
    }
}

// Read ahead for a window, the plates are in memory at the sizes that
// window's first frame draws them, whatever its density.
TEST(BrandPlates, ReadAheadKeepsWhatTheFirstFrameDraws)
{
    viewtesting::application();
    for (const double ratio : {1.0, 2.0}) {
        BrandPlates plates(TirakResources::bundle());
        readLaunchFrameAhead(QSizeF(800, 500), ratio, plates);
        waitForLaunchFrameAhead();
        const QSize backdrop = ratio == 1.0 ? QSize(832, 520) : QSize(1536, 960);
        const int signature = ratio == 1.0 ? 384 : 704;
        EXPECT_TRUE(plates.holds(BrandPlate::backdrop, backdrop)) << "backdrop at " << ratio;
        for (const BrandPlate plate : {BrandPlate::enBase, BrandPlate::enBrowLeft, BrandPlate::enBrowRight})
            EXPECT_TRUE(plates.holds(plate, signature)) << plate.suffix() << " at " << ratio;
        EXPECT_FALSE(plates.holds(BrandPlate::backdrop, QSize(1152, 748))) << "nothing for another window";
    }
}

// The backdrop kept is the part of the square plate the window shows, and
// the window looks as it did with the whole plate filling it.
TEST(BrandPlates, BackdropIsKeptAsTheWindowShowsIt)
{
    viewtesting::application();
    BrandPlates plates(TirakResources::bundle());
    const auto covered = plates.covering(BrandPlate::backdrop, {832, 520});
    ASSERT_TRUE(covered);
    EXPECT_EQ(covered->size(), QSize(832, 520));
    const auto square = plates.image(BrandPlate::backdrop, 832);
    ASSERT_TRUE(square);
    const QSize window(800, 500);
    const QImage kept = viewtesting::paint(window, [&](QPainter& p) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(QPointF(), QSizeF(window)), *covered);
    });
    const QImage whole = viewtesting::paint(window, [&](QPainter& p) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setClipRect(QRect(QPoint(), window));
        p.drawImage(placedRect(square->size(), QRectF(QPointF(), QSizeF(window)), ContentMode::fill), *square);
    });
    int apart = 0;
    for (int y = 0; y < window.height(); y += 5)
        for (int x = 0; x < window.width(); x += 5) {
            const QColor a = kept.pixelColor(x, y);
            const QColor b = whole.pixelColor(x, y);
            apart += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 12;
        }
    EXPECT_EQ(apart, 0);
}

// The launch's own plates are let go once it ends; the wordmarks other views
// draw stay, and so do the plates of other sizes' names ("en-144" is not
// en-base's).
TEST(BrandPlates, TheLaunchLetsGoOfItsPlatesWhenItEnds)
{
    viewtesting::application();
    BrandPlates& plates = BrandPlates::shared();
    ASSERT_TRUE(plates.image(BrandPlate::en, 144));
    QImage frame(QSize(800, 500), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&frame);
        paintLaunchFrame(painter, QRectF(0, 0, 800, 500), LaunchFrame::at(1000ms, false), false, plates);
    }
    const auto launchHeld = [&] {
        std::vector<bool> held{plates.holds(BrandPlate::backdrop, QSize(832, 520))};
        for (const BrandPlate plate : {BrandPlate::enBase, BrandPlate::enBrowLeft, BrandPlate::enBrowRight})
            held.push_back(plates.holds(plate, 384));
        return held;
    };
    for (const bool held : launchHeld())
        ASSERT_TRUE(held);

    QWidget window;
    window.resize(800, 500);
    bool ended = false;
    QPointer<LaunchOverlay> overlay = new LaunchOverlay(&window, true, [&] { ended = true; });
    window.show();
    ASSERT_TRUE(waitFor([&] { return ended && overlay.isNull(); }));
    for (const bool held : launchHeld())
        EXPECT_FALSE(held);
    EXPECT_TRUE(plates.holds(BrandPlate::en, 144));
}

TEST(BrandPlates, SizesAreCachedPerKey)
{
    viewtesting::application();
    BrandPlates plates(TirakResources::bundle());
    const auto small = plates.image(BrandPlate::en, 144);
    const auto full = plates.image(BrandPlate::en);
    ASSERT_TRUE(small && full);
    EXPECT_EQ(std::max(small->width(), small->height()), 144);
    EXPECT_EQ(std::max(full->width(), full->height()), 1024);
    EXPECT_TRUE(plates.holds(BrandPlate::en, 144));
    EXPECT_TRUE(plates.holds(BrandPlate::en, 1024));
    EXPECT_EQ(plates.image(BrandPlate::backdrop)->width(), 1536);

    kittest::Bundle empty;
    empty.open();
    BrandPlates none(*empty.bundle);
    EXPECT_FALSE(none.image(BrandPlate::fa));
    EXPECT_FALSE(none.holds(BrandPlate::fa, 1024));
}

} // namespace
} // namespace tirak
