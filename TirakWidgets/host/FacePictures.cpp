#include "TirakWidgets/host/FacePictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>

#include <condition_variable>
#include <mutex>

namespace tirak::widgets {

RenderedFace renderWindowFace(const FaceRequest& request, qreal radius)
{
    RenderedFace face = renderFace(*request.kind, *request.entry, request.environment, request.scale);
    // What the window's clipped draw made of the face on its transparent
    // backing store, made here: a clipped draw on the window's thread was
    // split over the pool as well.
    QImage clipped(face.image.size(), QImage::Format_ARGB32_Premultiplied);
    clipped.setDevicePixelRatio(face.image.devicePixelRatio());
    clipped.fill(Qt::transparent);
    {
        QPainter painter(&clipped);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(QPointF(0, 0), QSizeF(familySize(request.environment.family)));
        QPainterPath shape;
        shape.addRoundedRect(bounds, radius, radius);
        painter.setClipPath(shape);
        painter.drawImage(bounds, face.image);
    }
    face.image = std::move(clipped);
    return face;
}

namespace {

std::chrono::microseconds periodOf(LiveRefresh refresh)
{
    using namespace std::chrono;
    return refresh == LiveRefresh::everyMinute ? duration_cast<microseconds>(minutes(1)) : duration_cast<microseconds>(seconds(1));
}

} // namespace

std::optional<WidgetDate> nextTick(LiveRefresh refresh, WidgetDate now)
{
    using namespace std::chrono;
    if (refresh == LiveRefresh::none) return std::nullopt;
    const auto period = periodOf(refresh);
    const auto since = now.time_since_epoch();
    // Whole milliseconds, and a little after the boundary so the face has passed it.
    const auto wait = ceil<milliseconds>(period - since % period) + milliseconds(5);
    return now + duration_cast<microseconds>(wait);
}

WidgetDate tickMoment(LiveRefresh refresh, WidgetDate planned, WidgetDate now)
{
    if (refresh == LiveRefresh::none) return now;
    const auto period = periodOf(refresh);
    return now.time_since_epoch() / period == planned.time_since_epoch() / period ? planned : now;
}

struct FacePictures::Job {
    FaceRequest request;
    qreal radius = 0;
    std::mutex mutex;
    std::condition_variable done;
    std::optional<RenderedFace> picture;
};

RenderedFace FacePictures::take(const FaceRequest& request)
{
    const std::shared_ptr<Job> job = std::move(ahead_);
    ahead_.reset();
    if (job && job->request == request) {
        std::unique_lock lock(job->mutex);
        job->done.wait(lock, [&] { return job->picture.has_value(); });
        return std::move(*job->picture);
    }
    return renderWindowFace(request, radius_);
}

void FacePictures::prepare(const FaceRequest& request)
{
    auto job = std::make_shared<Job>();
    job->request = request;
    job->radius = radius_;
    ahead_ = job;
    // The job holds what it draws; a window gone meanwhile only drops the picture.
    QThreadPool::globalInstance()->start([job] {
        RenderedFace picture = renderWindowFace(job->request, job->radius);
        std::lock_guard lock(job->mutex);
        job->picture = std::move(picture);
        job->done.notify_all();
    });
}

std::optional<FaceRequest> FacePictures::prepared() const
{
    if (!ahead_) return std::nullopt;
    return ahead_->request;
}

} // namespace tirak::widgets
