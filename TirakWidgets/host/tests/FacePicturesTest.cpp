#include "TirakWidgets/host/FacePictures.h"
#include "TirakWidgets/host/tests/HostTesting.h"

#include <gtest/gtest.h>

#include <QLinearGradient>
#include <QPainterPath>
#include <QThread>
#include <QThreadPool>

#include <mutex>

namespace tirak::widgets {
namespace {

using namespace std::chrono_literals;

// A live face whose gradient shows the second it was drawn for; it notes
// where each draw ran.
class SecondsKind final : public WidgetKind {
public:
    struct Draw {
        WidgetDate now;
        bool onPool;
    };

    WidgetKindDescription description() const override { return {QStringLiteral("test.seconds"), {}, {}, {}}; }
    WidgetEntryPtr placeholder(const TimelineContext&) const override { return nullptr; }
    void snapshot(const TimelineContext&, const WidgetConfiguration&, EntryCallback) const override {}
    void timeline(const TimelineContext&, const WidgetConfiguration&, TimelineCallback) const override {}
    FaceResult paint(QPainter& painter, const WidgetEntry&, const WidgetEnvironment& environment) const override
    {
        {
            std::lock_guard lock(mutex);
            draws.push_back({environment.now, QThreadPool::globalInstance()->contains(QThread::currentThread())});
        }
        const auto second = std::chrono::floor<std::chrono::seconds>(environment.now.time_since_epoch()).count() % 60;
        const QRectF bounds(QPointF(0, 0), QSizeF(familySize(environment.family)));
        QLinearGradient gradient(bounds.topLeft(), bounds.bottomRight());
        gradient.setColorAt(0, QColor(16, 30, 68));
        gradient.setColorAt(1, QColor(static_cast<int>(second) * 4, 180, 40, 200));
        painter.fillRect(bounds, gradient);
        FaceResult result;
        result.refresh = LiveRefresh::everySecond;
        return result;
    }

    std::vector<Draw> takeDraws() const
    {
        std::lock_guard lock(mutex);
        return std::exchange(draws, {});
    }

private:
    mutable std::mutex mutex;
    mutable std::vector<Draw> draws;
};

struct Face {
    SecondsKind kind;
    WidgetEntryPtr entry = std::make_shared<testing::PlainEntry>(testing::at(1'800'000'000));

    FaceRequest at(WidgetDate now, double scale = 1) const
    {
        WidgetEnvironment environment;
        environment.family = WidgetFamily::systemMedium;
        environment.now = now;
        return {&kind, entry, environment, scale};
    }
};

const WidgetDate t0 = testing::at(1'800'000'000);

TEST(FacePictures, ALiveFaceIsDrawnAheadOnAPoolThreadAndShownAtItsTick)
{
    testing::application();
    Face face;
    FacePictures pictures(20);
    const FaceRequest tick = face.at(t0 + 1005ms);
    pictures.prepare(tick);
    ASSERT_EQ(pictures.prepared(), tick);
    const RenderedFace shown = pictures.take(tick);
    EXPECT_FALSE(pictures.prepared());
    const auto draws = face.kind.takeDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_TRUE(draws[0].onPool) << "Qt splits large fills over its pool unless the painter is on it";
    EXPECT_EQ(draws[0].now, tick.environment.now);
    EXPECT_EQ(shown.image, renderWindowFace(tick, 20).image);
    EXPECT_EQ(shown.face.refresh, LiveRefresh::everySecond);
    face.kind.takeDraws();

    // Anything else than what was drawn ahead is drawn at once, here.
    struct Case {
        const char* name;
        FaceRequest taken;
    };
    const Case cases[] = {
        {"another moment", face.at(t0 + 2005ms)},
        {"another scale", face.at(t0 + 1005ms, 2)},
        {"another entry", {&face.kind, std::make_shared<testing::PlainEntry>(t0), tick.environment, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pictures.prepare(tick);
        const RenderedFace drawn = pictures.take(c.taken);
        EXPECT_EQ(drawn.image.size(), familySize(WidgetFamily::systemMedium) * c.taken.scale);
        bool drawnHere = false;
        for (const auto& draw : face.kind.takeDraws())
            drawnHere = drawnHere || (!draw.onPool && draw.now == c.taken.environment.now);
        EXPECT_TRUE(drawnHere);
        EXPECT_FALSE(pictures.prepared());
    }
    QThreadPool::globalInstance()->waitForDone();
}

// The window shows the picture unclipped: it must be what the window's own
// clipped draw of the face made on its transparent backing store.
TEST(FacePictures, ThePictureIsTheFaceClippedToTheWindowsCorners)
{
    testing::application();
    Face face;
    for (const double scale : {1.0, 2.0}) {
        const FaceRequest request = face.at(t0, scale);
        const QImage picture = renderWindowFace(request, 20).image;
        const RenderedFace plain = renderFace(face.kind, *face.entry, request.environment, scale);
        const QSize points = familySize(WidgetFamily::systemMedium);
        QImage window(points * scale, QImage::Format_ARGB32_Premultiplied);
        window.setDevicePixelRatio(scale);
        window.fill(Qt::transparent);
        {
            QPainter painter(&window);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(points)), 20, 20);
            painter.setClipPath(shape);
            painter.drawImage(QRectF(QPointF(0, 0), QSizeF(points)), plain.image);
        }
        EXPECT_EQ(picture, window) << "scale " << scale;
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(picture.pixel(picture.width() / 2, picture.height() / 2)), qAlpha(plain.image.pixel(picture.width() / 2, picture.height() / 2)));
    }
}

TEST(FacePictures, ALiveFaceTicksJustAfterEachWholeSecondOrMinute)
{
    const WidgetDate midSecond = t0 + 400ms;
    EXPECT_EQ(nextTick(LiveRefresh::none, midSecond), std::nullopt);
    EXPECT_EQ(nextTick(LiveRefresh::everySecond, midSecond), t0 + 1005ms);
    EXPECT_EQ(nextTick(LiveRefresh::everySecond, t0), t0 + 1005ms);
    EXPECT_EQ(nextTick(LiveRefresh::everyMinute, midSecond), t0 + 60005ms);

    struct Case {
        const char* name;
        LiveRefresh refresh;
        WidgetDate firedAt;
        WidgetDate drawn;
    };
    const WidgetDate planned = t0 + 1005ms;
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
