/*
 * Draws live widget faces ahead of their ticks and checks which picture is shown, on which thread
 * it was drawn and how little of it has to be sent on. A recording widget kind notes each paint
 * call, and requests built from one entry at different moments go through prepare() and then
 * take() in the same order. Holding all pool threads makes the queued cases repeatable. The
 * remaining tests cover the helpers around this: corner clipping, the changed area, applying a
 * patch, and the timing of ticks.
 */
#include "TirakWidgets/host/FacePictures.h"
#include "TirakWidgets/host/tests/HostTesting.h"

#include <gtest/gtest.h>

#include <QLinearGradient>
#include <QPainterPath>
#include <QThread>
#include <QThreadPool>

#include <functional>
#include <future>
#include <latch>
#include <mutex>

namespace tirak::widgets {
namespace {

using namespace std::chrono_literals;

// A live face whose small mark shows the second it was drawn for; it notes
// where each draw ran.
class SecondsKind final : public WidgetKind {
public:
    // What one paint call saw: the moment it was asked to draw and the thread it ran on, so tests
    // can tell pool work from drawing done by the caller.
    struct Draw {
        WidgetDate now;
        bool onPool;
        QThread* thread;
    };

    WidgetKindDescription description() const override { return {QStringLiteral("test.seconds"), {}, {}, {}}; }
    WidgetEntryPtr placeholder(const TimelineContext&) const override { return nullptr; }
    void snapshot(const TimelineContext&, const WidgetConfiguration&, EntryCallback) const override {}
    void timeline(const TimelineContext&, const WidgetConfiguration&, TimelineCallback) const override {}
    FaceResult paint(QPainter& painter, const WidgetEntry&, const WidgetEnvironment& environment) const override
    {
        {
            // Pool threads and the test thread both reach the list, so it is guarded. The inner
            // block ends the lock before the drawing hook runs, so the hook never runs with the
            // mutex held.
            std::lock_guard lock(mutex);
            QThread* thread = QThread::currentThread();
            draws.push_back({environment.now, QThreadPool::globalInstance()->contains(thread), thread});
        }
        // The start moment of these tests is a multiple of 60 seconds, so it gives 0, while 1005
        // ms later gives 1 and 2005 ms later gives 2.
        const auto second = std::chrono::floor<std::chrono::seconds>(environment.now.time_since_epoch()).count() % 60;
        if (drawing) drawing();
        const QRectF bounds(QPointF(0, 0), QSizeF(familySize(environment.family)));
        QLinearGradient gradient(bounds.topLeft(), bounds.bottomRight());
        gradient.setColorAt(0, QColor(16, 30, 68));
        gradient.setColorAt(1, QColor(220, 180, 40, 200));
        painter.fillRect(bounds, gradient);
        // This mark is the one part that depends on the time, so two moments of the same face
        // differ at most inside these 50 by 20 points. Red is the second times 4, at most 59 * 4 =
        // 236, which stays within a colour channel.
        painter.fillRect(QRectF(40, 30, 50, 20), QColor(static_cast<int>(second) * 4, 180, 40));
        FaceResult result;
        result.refresh = LiveRefresh::everySecond;
        return result;
    }

    std::function<void()> drawing; // called as a draw begins

    std::vector<Draw> takeDraws() const
    {
        // Handing out the list also empties it, so the next call returns just the draws made since
        // this one.
        std::lock_guard lock(mutex);
        return std::exchange(draws, {});
    }

private:
    mutable std::mutex mutex;
    mutable std::vector<Draw> draws;
};

// Requests point at the kind held here, so a Face has to outlive the pictures and any pool work
// that may still paint with it. The tests declare it before their FacePictures for that reason.
struct Face {
    SecondsKind kind;
    WidgetEntryPtr entry = std::make_shared<testing::PlainEntry>(testing::at(1'800'000'000));

    // Requests from one Face share the same entry pointer and kind; with an equal scale they
    // differ just in the moment, which lets a picture drawn ahead be matched with the one asked
    // for.
    PictureRequest at(WidgetDate now, double scale = 1) const
    {
        WidgetEnvironment environment;
        environment.family = WidgetFamily::systemMedium;
        environment.now = now;
        return {.kind = &kind, .entry = entry, .environment = environment, .scale = scale, .appearance = {}};
    }
};

// 1,800,000,000 divides by 60 without remainder, so this moment starts both a whole second and a
// whole minute. The tick tests count from that.
const WidgetDate t0 = testing::at(1'800'000'000);

TEST(FacePictures, ALiveFacesNextTicksAreDrawnAheadInOnePieceOfPoolWorkAndShownAtTheirTicks)
{
    testing::application();
    Face face;
    FacePictures pictures(20);
    const PictureRequest first = face.at(t0 + 1005ms);
    const PictureRequest second = face.at(t0 + 2005ms);
    pictures.prepare({first, second});
    // prepared() lists the pictures still to be taken, in order; each matching take() below
    // removes the front one.
    ASSERT_EQ(pictures.prepared(), (std::vector<PictureRequest>{first, second}));
    // Without this wait the pictures could still be queued, and take() would then draw on this
    // thread, which would break the checks on the pool threads below.
    QThreadPool::globalInstance()->waitForDone(); // a tick comes long after
    const FacePicture shownFirst = pictures.take(first);
    EXPECT_EQ(pictures.prepared(), std::vector<PictureRequest>{second});
    const FacePicture shownSecond = pictures.take(second);
    EXPECT_TRUE(pictures.prepared().empty());

    const auto draws = face.kind.takeDraws();
    ASSERT_EQ(draws.size(), 2u);
    for (const auto& draw : draws)
        EXPECT_TRUE(draw.onPool) << "Qt splits large fills over its pool unless the painter is on it";
    EXPECT_EQ(draws[0].thread, draws[1].thread) << "one pool thread woke for both";
    EXPECT_EQ(draws[0].now, first.environment.now);
    EXPECT_EQ(draws[1].now, second.environment.now);
    // The first whole, the second only what changed, which on the first makes the second.
    EXPECT_FALSE(shownFirst.patchAt);
    // The comparison pictures here and below are drawn by painting the face again. The draws were
    // taken out above, so these extra ones do not disturb the count of two.
    EXPECT_EQ(shownFirst.rendered.image, renderWindowFace(first, 20).image);
    ASSERT_TRUE(shownSecond.patchAt);
    const QImage wholeSecond = renderWindowFace(second, 20).image;
    // The patch has to cover exactly the pixels that differ between the two whole pictures: its
    // position and size together equal the changed area.
    EXPECT_EQ(QRect(*shownSecond.patchAt, shownSecond.rendered.image.size()),
              changedArea(shownFirst.rendered.image, wholeSecond));
    EXPECT_LT(shownSecond.rendered.image.sizeInBytes(), shownFirst.rendered.image.sizeInBytes());
    // The patch goes onto a separate copy of the first picture, and the result must equal the
    // second picture drawn whole.
    QImage shown = shownFirst.rendered.image.copy();
    ASSERT_TRUE(applyPatch(shown, shownSecond.rendered.image, *shownSecond.patchAt));
    EXPECT_EQ(shown, wholeSecond);
    EXPECT_EQ(shownSecond.rendered.face.refresh, LiveRefresh::everySecond);
    // Discards the draws made for the comparisons above, so the cases below see just their own.
    face.kind.takeDraws();

    // Anything else than the next picture drawn ahead is drawn at once, here,
    // and what was drawn ahead is dropped.
    struct Case {
        const char* name;
        PictureRequest taken;
    };
    // Every case asks for something other than the first prepared picture. Even the second one,
    // which was prepared, counts as a mismatch, because its patch would build on a first picture
    // that was not shown.
    const Case cases[] = {
        {"a later moment", second},
        {"another scale", face.at(t0 + 1005ms, 2)},
        {"another entry",
         {.kind = &face.kind,
          .entry = std::make_shared<testing::PlainEntry>(t0),
          .environment = first.environment,
          .scale = 1,
          .appearance = {}}},
        // The plug-in may have heard of a theme or simple-widgets change the pictures predate.
        {"another theme", {&face.kind, first.entry, first.environment, 1, {TirakTheme::space, false}}},
        {"simple widgets turned on", {&face.kind, first.entry, first.environment, 1, {first.appearance.theme, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pictures.prepare({first, second});
        const FacePicture drawn = pictures.take(c.taken);
        EXPECT_FALSE(drawn.patchAt);
        // The whole picture is expected in pixels: at scale 2 the medium family's 364 by 170
        // points make 728 by 340.
        EXPECT_EQ(drawn.rendered.image.size(), familySize(WidgetFamily::systemMedium) * c.taken.scale);
        bool drawnHere = false;
        // The pool may have begun its own draws before they were dropped, so the test looks for
        // one draw on this thread with the requested moment and does not count them.
        for (const auto& draw : face.kind.takeDraws())
            drawnHere = drawnHere || (!draw.onPool && draw.now == c.taken.environment.now);
        EXPECT_TRUE(drawnHere);
        EXPECT_TRUE(pictures.prepared().empty());
    }
    // Work that had already begun on the pool still paints with the local face, so it has to end
    // before that goes out of scope.
    QThreadPool::globalInstance()->waitForDone();
}

// Providers waiting on the network may hold every pool thread: a tick then
// draws its picture itself instead of waiting for them.
TEST(FacePictures, APictureStillQueuedBehindOtherWorkIsDrawnAtOnceInstead)
{
    testing::application();
    Face face;
    FacePictures pictures(20);
    QThreadPool* pool = QThreadPool::globalInstance();
    // The latch counts as many tasks as the pool has threads, so its wait ends once all of them
    // are held and anything started later stays in the queue.
    std::latch busy(pool->maxThreadCount());
    std::promise<void> release;
    // A shared future is copied into each task, so the single promise lets them all go at once.
    std::shared_future<void> released = release.get_future().share();
    for (int i = 0; i < pool->maxThreadCount(); ++i)
        pool->start([&busy, released] {
            busy.count_down();
            released.wait();
        });
    busy.wait();
    // Released once the picture is drawn here: the draw's own large fills need the pool.
    std::once_flag once;
    // The hook runs on every paint, and the comparison below paints a second time. Setting a
    // promise twice throws, so the once_flag lets just the first draw release the pool.
    face.kind.drawing = [&] { std::call_once(once, [&] { release.set_value(); }); };

    const PictureRequest tick = face.at(t0 + 1005ms);
    pictures.prepare({tick, face.at(t0 + 2005ms)});
    const FacePicture shown = pictures.take(tick);
    EXPECT_EQ(shown.rendered.image, renderWindowFace(tick, 20).image);
    EXPECT_TRUE(pictures.prepared().empty());
    pool->waitForDone();
    // Two draws are expected: the one take() made on this thread and the one made for the
    // comparison. The later tick was queued too and has to be missing even after the pool has
    // drained.
    const auto draws = face.kind.takeDraws();
    ASSERT_EQ(draws.size(), 2u) << "the queued work is dropped, not drawn later";
    for (const auto& draw : draws) EXPECT_FALSE(draw.onPool);
}

// A removed widget's window goes with its pictures: what it had queued on
// the pool is not drawn for nobody.
TEST(FacePictures, AGoneWindowsQueuedPicturesAreNotDrawn)
{
    testing::application();
    Face face;
    QThreadPool* pool = QThreadPool::globalInstance();
    std::latch busy(pool->maxThreadCount());
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    for (int i = 0; i < pool->maxThreadCount(); ++i)
        pool->start([&busy, released] {
            busy.count_down();
            released.wait();
        });
    busy.wait();
    {
        // The inner scope destroys the pictures while the pool is still held, so their work is
        // certainly still queued at that point.
        FacePictures pictures(20);
        pictures.prepare({face.at(t0 + 1005ms), face.at(t0 + 2005ms)});
    }
    // Releasing before the scope ended would let the pool start drawing, and the empty list below
    // would then prove nothing.
    release.set_value();
    pool->waitForDone();
    EXPECT_TRUE(face.kind.takeDraws().empty());
}

// The window shows the picture unclipped: it must be what the window's own
// clipped draw of the face made on its transparent backing store.
TEST(FacePictures, ThePictureIsTheFaceClippedToTheWindowsCorners)
{
    testing::application();
    Face face;
    for (const double scale : {1.0, 2.0}) {
        const PictureRequest request = face.at(t0, scale);
        const QImage picture = renderWindowFace(request, 20).image;
        const RenderedFace plain = renderFace(face.kind, *face.entry, request.environment, scale);
        const QSize points = familySize(WidgetFamily::systemMedium);
        QImage window(points * scale, QImage::Format_ARGB32_Premultiplied);
        // With the ratio set, the painter works in points, so the corner radius of 20 becomes 40
        // pixels at scale 2.
        window.setDevicePixelRatio(scale);
        window.fill(Qt::transparent);
        {
            QPainter painter(&window);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(points)), 20, 20);
            // The unclipped face is drawn through an antialiased clip onto transparency. The edge
            // pixels are blended there, so equality covers them as well as the fully covered ones.
            painter.setClipPath(shape);
            painter.drawImage(QRectF(QPointF(0, 0), QSizeF(points)), plain.image);
        }
        EXPECT_EQ(picture, window) << "scale " << scale;
        // The outermost pixel lies outside the rounded corner and is clear, while the centre keeps
        // the alpha of the unclipped face, which is translucent in part.
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(picture.pixel(picture.width() / 2, picture.height() / 2)), qAlpha(plain.image.pixel(picture.width() / 2, picture.height() / 2)));
    }
}

TEST(FacePictures, OnlyTheAreaThatChangedIsSentToTheDisplay)
{
    QImage before(364, 170, QImage::Format_ARGB32_Premultiplied);
    before.fill(qRgba(16, 30, 68, 255));
    // Makes a copy of the base picture with the given pixels recoloured, so the expected area
    // follows from the points alone.
    const auto with = [&](std::initializer_list<QPoint> points) {
        QImage after = before.copy();
        for (const QPoint point : points) after.setPixel(point, qRgba(200, 150, 20, 255));
        return after;
    };
    struct Case {
        const char* name;
        QImage after;
        QRect changed;
    };
    // The area is the bounding box of all differences. Points (300, 10) and (12, 160) give the
    // corners (12, 10) and (300, 160), both included. Equal pictures give a null rectangle, and a
    // change of size gives the whole new picture.
    const Case cases[] = {
        {"nothing", before.copy(), QRect()},
        {"one pixel", with({{40, 50}}), QRect(40, 50, 1, 1)},
        {"two far apart", with({{300, 10}, {12, 160}}), QRect(QPoint(12, 10), QPoint(300, 160))},
        {"the corners", with({{0, 0}, {363, 169}}), QRect(0, 0, 364, 170)},
        {"another size", QImage(170, 170, QImage::Format_ARGB32_Premultiplied), QRect(0, 0, 170, 170)},
    };
    for (const auto& c : cases) EXPECT_EQ(changedArea(before, c.after), c.changed) << c.name;
}

TEST(FacePictures, APatchGoesOnlyWhereItFits)
{
    QImage picture(364, 170, QImage::Format_ARGB32_Premultiplied);
    picture.fill(qRgba(16, 30, 68, 255));
    QImage patch(20, 10, QImage::Format_ARGB32_Premultiplied);
    patch.fill(qRgba(200, 150, 20, 255));
    struct Case {
        const char* name;
        QImage patch;
        QPoint at;
        bool fits;
    };
    // The far corner fits exactly: 344 + 20 = 364 and 160 + 10 = 170. One step further right or
    // down is refused. A null patch stands for no change and succeeds; a patch in another pixel
    // format is refused even where it would fit.
    const Case cases[] = {
        {"inside", patch, {40, 50}, true},
        {"at the far corner", patch, {344, 160}, true},
        {"nothing changed", QImage(), {0, 0}, true},
        {"past the right edge", patch, {345, 50}, false},
        {"past the bottom", patch, {40, 161}, false},
        {"before the left edge", patch, {-1, 50}, false},
        {"another format", patch.convertToFormat(QImage::Format_RGB32), {40, 50}, false},
    };
    for (const auto& c : cases) {
        QImage target = picture.copy();
        EXPECT_EQ(applyPatch(target, c.patch, c.at), c.fits) << c.name;
        // A refused patch has to leave the target untouched, with no partial drawing, and so does
        // the null one.
        if (!c.fits || c.patch.isNull()) {
            EXPECT_EQ(target, picture) << c.name;
            continue;
        }
        EXPECT_EQ(target.copy(QRect(c.at, c.patch.size())), c.patch) << c.name;
        // The patch colour differs from the picture at every pixel, so the changed area must be
        // exactly the patch's rectangle; anything larger would mean stray writes.
        EXPECT_EQ(changedArea(picture, target), QRect(c.at, c.patch.size())) << c.name;
    }
}

TEST(FacePictures, ALiveFaceTicksJustAfterEachWholeSecondOrMinute)
{
    const WidgetDate midSecond = t0 + 400ms;
    EXPECT_EQ(nextTick(LiveRefresh::none, midSecond), std::nullopt);
    // Ticks fall 5 ms after the whole second: from 400 ms the next whole second is 1000 ms, so the
    // tick is at 1005 ms.
    EXPECT_EQ(nextTick(LiveRefresh::everySecond, midSecond), t0 + 1005ms);
    EXPECT_EQ(nextTick(LiveRefresh::everySecond, t0), t0 + 1005ms);
    EXPECT_EQ(nextTick(LiveRefresh::everySecond, t0 + 1005ms + 1234us), t0 + 2005ms) << "a timer a little late";
    // At 1003 ms the second has already turned, so the tick at 1005 ms would repeat the same
    // second; the next one is a full second later.
    EXPECT_EQ(nextTick(LiveRefresh::everySecond, t0 + 1003ms), t0 + 2005ms);
    EXPECT_EQ(nextTick(LiveRefresh::everyMinute, midSecond), t0 + 60005ms);

    struct Case {
        const char* name;
        LiveRefresh refresh;
        WidgetDate firedAt;
        WidgetDate drawn;
    };
    const WidgetDate planned = t0 + 1005ms;
    // A timer that fires within the same second, or the same minute for a minute face, as planned
    // yields the planned moment, which then matches the picture drawn ahead. Otherwise the real
    // time is drawn: 2100 ms lies in second 2 while the plan was for second 1.
    const Case cases[] = {
        {"on time", LiveRefresh::everySecond, planned + 2ms, planned},
        {"a little early, same second", LiveRefresh::everySecond, t0 + 1001ms, planned},
        {"late into the next second", LiveRefresh::everySecond, t0 + 2100ms, t0 + 2100ms},
        {"the clock went back", LiveRefresh::everySecond, t0 - 5s, t0 - 5s},
        {"a minute face, within its minute", LiveRefresh::everyMinute, t0 + 30s, planned},
    };
    for (const auto& c : cases) EXPECT_EQ(tickMoment(c.refresh, planned, c.firedAt), c.drawn) << c.name;
}

} // namespace
} // namespace tirak::widgets
