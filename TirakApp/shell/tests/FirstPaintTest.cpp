/*
 * Checks the queue that puts work off until a window has painted: how holding starts, in what
 * order the work runs, and three ways the wait ends, by a paint, by the window's destruction or by
 * release(). FirstPaint is used through static calls, so its state can outlive a test; each test
 * here ends with nothing waiting.
 */
#include "TirakApp/shell/FirstPaint.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QPainter>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tirak {
namespace {

// A window that notes when it has been painted.
class PaintedWindow : public QWidget {
public:
    PaintedWindow() { resize(200, 120); }
    bool painted = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), Qt::white);
        painted = true;
    }
};

TEST(FirstPaint, WorkWaitsForTheWindowsFirstPaintInTheOrderAsked)
{
    viewtesting::application();
    std::vector<std::string> ran;
    FirstPaint::then(qApp, [&] { ran.push_back("unheld"); });
    EXPECT_EQ(ran, std::vector<std::string>{"unheld"});
    ran.clear();

    PaintedWindow window;
    FirstPaint::hold();
    QObject first;
    auto gone = std::make_unique<QObject>();
    bool paintedBeforeWork = false;
    // Reads `painted` inside the work itself, since once the wait below is over the window would
    // be painted in either order.
    FirstPaint::then(&first, [&] {
        paintedBeforeWork = window.painted;
        ran.push_back("first");
    });
    FirstPaint::then(gone.get(), [&] { ran.push_back("gone"); });
    FirstPaint::then(&first, [&] { ran.push_back("second"); });
    // Destroying the context before the paint must drop its work without disturbing the order of
    // the rest.
    gone.reset();
    window.show();
    FirstPaint::await(&window);
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(FirstPaint::waiting());

    ASSERT_TRUE(QTest::qWaitFor([] { return !FirstPaint::waiting(); }));
    EXPECT_TRUE(paintedBeforeWork);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    FirstPaint::then(&first, [&] { ran.push_back("after"); });
    EXPECT_EQ(ran.back(), "after");
}

TEST(FirstPaint, WorkForAWindowThatGoesUnpaintedIsDropped)
{
    viewtesting::application();
    auto window = std::make_unique<PaintedWindow>();
    window->show();
    FirstPaint::await(window.get());
    bool ran = false;
    QObject context;
    FirstPaint::then(&context, [&] { ran = true; });
    window.reset();
    EXPECT_FALSE(FirstPaint::waiting());
    // A turn of the event loop would expose work that was queued rather than dropped.
    QTest::qWait(0);
    EXPECT_FALSE(ran);
    FirstPaint::then(&context, [&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(FirstPaint, ReleasedWorkRunsAtOnce)
{
    viewtesting::application();
    PaintedWindow window;
    window.show();
    FirstPaint::await(&window);
    bool ran = false;
    FirstPaint::then(&window, [&] { ran = true; });
    // No events have been processed since show(), so the work runs here with the window still
    // unpainted.
    FirstPaint::release();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(window.painted);
    EXPECT_FALSE(FirstPaint::waiting());
}

} // namespace
} // namespace tirak
