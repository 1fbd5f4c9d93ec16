/*
 * Draws a window's faces clipped to its corners, many ticks ahead on a pool thread, and hands them
 * out one at a time. The owner queues a run with prepare and then calls take with the same
 * requests in the same order; any other request drops the run, since a later picture may only
 * patch the one before it. The owner and the pool thread share one job: the requests stay fixed
 * once queued, while the flags and finished pictures are guarded by its mutex.
 */
#include "TirakWidgets/host/FacePictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace tirak::widgets {

FaceAppearance FaceAppearance::read(const Preferences& defaults)
{
    return {TirakAppearance::theme(defaults), TirakAppearance::simpleWidgets(defaults)};
}

RenderedFace renderWindowFace(const PictureRequest& request, qreal radius)
{
    // Kind and entry must both be set: they are dereferenced unchecked.
    RenderedFace face = renderFace(*request.kind, *request.entry, request.environment, request.scale);
    // What the window's clipped draw made of the face on its transparent
    // backing store, made here: a clipped draw on the window's thread was
    // split over the pool as well.
    QImage clipped(face.image.size(), QImage::Format_ARGB32_Premultiplied);
    clipped.setDevicePixelRatio(face.image.devicePixelRatio());
    clipped.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image it paints on is moved out.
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

QRect changedArea(const QImage& before, const QImage& after)
{
    if (before.size() != after.size() || before.format() != after.format() || after.depth() != 32) return after.rect();
    int top = -1;
    int bottom = -1;
    int left = after.width();
    int right = -1;
    const auto rowBytes = static_cast<std::size_t>(after.width()) * 4;
    for (int y = 0; y < after.height(); ++y) {
        const auto* was = reinterpret_cast<const quint32*>(before.constScanLine(y));
        const auto* is = reinterpret_cast<const quint32*>(after.constScanLine(y));
        if (std::memcmp(was, is, rowBytes) == 0) continue;
        if (top < 0) top = y;
        bottom = y;
        // The rows are known to differ, so both scans stop inside the row without a bounds check.
        int first = 0;
        while (was[first] == is[first]) ++first;
        int last = after.width() - 1;
        while (was[last] == is[last]) --last;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (top < 0) return {};
    // Both corners are inclusive: pixels differing at columns 3 and 7 of row 5 alone give x 3, y
    // 5, width 5, height 1.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

bool applyPatch(QImage& picture, const QImage& patch, QPoint at)
{
    // Tested before the format, which a null image does not share with the picture.
    if (patch.isNull()) return true;
    if (patch.format() != picture.format() || patch.depth() != 32 || at.x() < 0 || at.y() < 0 ||
        at.x() + patch.width() > picture.width() || at.y() + patch.height() > picture.height())
        return false;
    const auto rowBytes = static_cast<std::size_t>(patch.width()) * 4;
    for (int y = 0; y < patch.height(); ++y)
        std::memcpy(picture.scanLine(at.y() + y) + static_cast<std::size_t>(at.x()) * 4, patch.constScanLine(y), rowBytes);
    return true;
}

namespace {

std::chrono::microseconds periodOf(LiveRefresh refresh)
{
    using namespace std::chrono;
    // Anything but everyMinute counts as a second, so callers deal with none first.
    return refresh == LiveRefresh::everyMinute ? duration_cast<microseconds>(minutes(1)) : duration_cast<microseconds>(seconds(1));
}

} // namespace

std::optional<WidgetDate> nextTick(LiveRefresh refresh, WidgetDate now)
{
    using namespace std::chrono;
    if (refresh == LiveRefresh::none) return std::nullopt;
    const auto period = periodOf(refresh);
    // Now at 12.300 s gives 12.300 - 0.300 + 1 + 0.005 = 13.005 s; exactly 13.000 s already gives
    // 14.005 s.
    const auto since = now.time_since_epoch();
    // A little after the boundary, so the face has passed it; always the
    // same offset, so the ticks drawn ahead are the ones asked for.
    return WidgetDate(since - since % period + period + milliseconds(5));
}

WidgetDate tickMoment(LiveRefresh refresh, WidgetDate planned, WidgetDate now)
{
    if (refresh == LiveRefresh::none) return now;
    const auto period = periodOf(refresh);
    // Whole periods since the epoch are compared: planned for 13.005 s, a timer firing at 13.950 s
    // still draws 13.005 s, but one at 14.020 s draws its own moment.
    return now.time_since_epoch() / period == planned.time_since_epoch() / period ? planned : now;
}

struct FacePictures::Job {
    std::vector<PictureRequest> requests;
    qreal radius = 0;
    std::mutex mutex;
    std::condition_variable drawn;
    bool started = false;               // a pool thread took it up
    bool dropped = false;               // nobody wants the rest
    std::vector<FacePicture> pictures; // in the requests' order, as they are drawn: the first whole, then patches
    std::size_t taken = 0;              // the owner's: pictures handed out
    std::function<void()> firstDrawn;   // called under the lock, so a drop waits for it
};

FacePicture FacePictures::take(const PictureRequest& request)
{
    if (ahead_ && ahead_->taken < ahead_->requests.size() && ahead_->requests[ahead_->taken] == request) {
        // A reference of its own, released after the lock: ahead_ may be reset below while the
        // job's mutex is still in use.
        const std::shared_ptr<Job> job = ahead_;
        const std::size_t index = job->taken++;
        if (job->taken == job->requests.size()) ahead_.reset();
        std::unique_lock lock(job->mutex);
        // Still queued behind other work (providers waiting on the network):
        // drawn here rather than waited for.
        if (job->started) {
            job->drawn.wait(lock, [&] { return job->pictures.size() > index; });
            // The moved-out picture leaves its slot behind, so later indexes still match the
            // requests.
            return std::move(job->pictures[index]);
        }
        // Set under the lock, so the queued work returns before drawing anything.
        job->dropped = true;
        ahead_.reset();
    } else {
        drop();
    }
    return {renderWindowFace(request, radius_), std::nullopt};
}

void FacePictures::prepare(std::vector<PictureRequest> requests, std::function<void()> firstDrawn)
{
    drop();
    if (requests.empty()) return;
    auto job = std::make_shared<Job>();
    job->requests = std::move(requests);
    job->radius = radius_;
    job->firstDrawn = std::move(firstDrawn);
    ahead_ = job;
    // The job holds what it draws; a window gone meanwhile only drops the pictures.
    QThreadPool::globalInstance()->start([job] {
        QImage before; // the whole of the picture drawn last
        for (const auto& request : job->requests) {
            {
                // Checked before each picture, so a drop costs at most the one being drawn.
                // Drawing itself runs unlocked and holds up neither take nor drop.
                std::lock_guard lock(job->mutex);
                if (job->dropped) return;
                job->started = true;
            }
            FacePicture picture{renderWindowFace(request, job->radius), std::nullopt};
            if (!before.isNull()) {
                QImage whole = std::move(picture.rendered.image);
                const QRect changed = changedArea(before, whole);
                if (changed != whole.rect()) {
                    // With nothing changed the image stays null, having been moved out above, and
                    // applyPatch accepts that as done.
                    picture.patchAt = changed.topLeft();
                    if (!changed.isEmpty()) {
                        picture.rendered.image = whole.copy(changed);
                        picture.rendered.image.setDevicePixelRatio(whole.devicePixelRatio());
                    }
                } else {
                    picture.rendered.image = whole;
                }
                // Kept whole even when a patch is handed out, as the next comparison needs every
                // pixel.
                before = std::move(whole);
            } else {
                before = picture.rendered.image;
            }
            std::lock_guard lock(job->mutex);
            job->pictures.push_back(std::move(picture));
            job->drawn.notify_all();
            // The callback must not call take, prepare or drop directly: they can lock this same
            // mutex, which is already held here.
            if (job->pictures.size() == 1 && job->firstDrawn && !job->dropped) job->firstDrawn();
        }
    });
}

void FacePictures::drop()
{
    if (ahead_) {
        std::lock_guard lock(ahead_->mutex);
        ahead_->dropped = true;
    }
    // Outside the guard's scope, because this may destroy the job along with its mutex.
    ahead_.reset();
}

std::vector<PictureRequest> FacePictures::prepared() const
{
    if (!ahead_) return {};
    return {ahead_->requests.begin() + static_cast<std::ptrdiff_t>(ahead_->taken), ahead_->requests.end()};
}

const PictureRequest* FacePictures::nextPrepared() const
{
    if (!ahead_ || ahead_->taken >= ahead_->requests.size()) return nullptr;
    // Points into the job, so it must not be used after a take, prepare or drop that may free it.
    return &ahead_->requests[ahead_->taken];
}

} // namespace tirak::widgets
