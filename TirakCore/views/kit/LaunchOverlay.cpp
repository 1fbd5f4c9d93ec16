#include "TirakCore/views/kit/LaunchOverlay.h"

#include "TirakCore/kit/TirakResources.h"
#include "TirakCore/views/kit/PictureDiskCache.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakCore/views/kit/TirakImages.h"

#include <QEvent>
#include <QTransform>
#include <QImageReader>
#include <QPainter>
#include <QRadialGradient>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <future>
#include <mutex>

namespace tirak {

using namespace std::chrono_literals;

BrandPlates::BrandPlates(const ResourceBundle& bundle, PictureDiskCache* disk)
    : bundle_(bundle)
    , images_({.memoryLimit = qsizetype(BrandPlate::cacheCostLimit)}, disk)
{
}

BrandPlates& BrandPlates::shared()
{
    static BrandPlates* plates = new BrandPlates(TirakResources::bundle(), &PictureDiskCache::shared());
    return *plates;
}

PictureKey BrandPlates::sideKey(BrandPlate plate, int maxPixels)
{
    return {.kind = "plate", .subject = std::string(plate.suffix()), .size = QSize(maxPixels, maxPixels),
            .look = "side"};
}

PictureKey BrandPlates::coveringKey(BrandPlate plate, QSize pixels)
{
    return {.kind = "plate", .subject = std::string(plate.suffix()), .size = pixels, .look = "covering"};
}

std::optional<QImage> BrandPlates::load(BrandPlate plate, const PictureKey& key,
                                        const std::function<QImage(const std::filesystem::path&)>& decode)
{
    if (auto hit = images_.find(key))
        return hit;
    const auto file = bundle_.url(plate.resourceName(), "png");
    if (!file)
        return std::nullopt;
    return images_.obtain(key, *file, [&] { return decode(*file); });
}

std::optional<QImage> BrandPlates::image(BrandPlate plate, std::optional<int> maxPixels)
{
    const int size = maxPixels.value_or(plate.defaultMaxPixels());
    if (size <= 0)
        return std::nullopt;
    return load(plate, sideKey(plate, size), [size](const std::filesystem::path& file) {
        QImageReader reader(QString::fromStdString(file.string()));
        const QSize full = reader.size();
        if (full.isEmpty())
            return QImage();
        // Like a thumbnail: the longer side becomes `size`, up or down.
        const double scale = double(size) / std::max(full.width(), full.height());
        reader.setScaledSize(QSize(std::max(1, int(std::lround(full.width() * scale))),
                                   std::max(1, int(std::lround(full.height() * scale)))));
        return reader.read();
    });
}

std::optional<QImage> BrandPlates::covering(BrandPlate plate, QSize pixels)
{
    if (pixels.isEmpty())
        return std::nullopt;
    return load(plate, coveringKey(plate, pixels),
                [pixels](const std::filesystem::path& file) { return decodeCovering(file, pixels); });
}

bool BrandPlates::holds(BrandPlate plate, int maxPixels) const { return images_.holds(sideKey(plate, maxPixels)); }

bool BrandPlates::holds(BrandPlate plate, QSize pixels) const { return images_.holds(coveringKey(plate, pixels)); }

void BrandPlates::forget(std::initializer_list<BrandPlate> plates)
{
    images_.forget([&](const PictureKey& key) {
        return std::any_of(plates.begin(), plates.end(),
                           [&](BrandPlate plate) { return key.subject == plate.suffix(); });
    });
}

namespace {

QRectF aspectFitted(const QRectF& rect, double aspect)
{
    QSizeF size(rect.width(), rect.width() / aspect);
    if (size.height() > rect.height())
        size = QSizeF(rect.height() * aspect, rect.height());
    return QRectF(rect.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

// The largest side, in device pixels, a plate drawn into `target` covers,
// rounded up to a step so nearby sizes share one decoded bitmap. Decoding at
// this size rather than the full one keeps every plate of a frame in the cache.
int drawnPixels(const QPainter& painter, const QSizeF& target, BrandPlate plate)
{
    const QTransform& transform = painter.worldTransform();
    const double scale = std::hypot(transform.m11(), transform.m12());
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const double side = std::max(target.width(), target.height()) * scale * ratio;
    constexpr int step = 64;
    const int rounded = std::max(step, int(std::ceil(side / step)) * step);
    return std::min(rounded, plate.defaultMaxPixels());
}

std::optional<QImage> drawnPlate(QPainter& painter, BrandPlates& plates, BrandPlate plate, const QSizeF& target)
{
    return plates.image(plate, drawnPixels(painter, target, plate));
}

// The pixels a plate filling `rect` covers: the width rounded up to a step
// (nearby sizes share one bitmap), the height in the rect's proportion, both
// within what the plate's default size covers of a frame of that shape. Only
// the part of the square backdrop the window shows is kept: decoded square it
// held half as many pixels again, all hidden.
QSize coveredPixels(const QPainter& painter, const QRectF& rect, BrandPlate plate)
{
    if (rect.isEmpty())
        return {};
    const QTransform& transform = painter.worldTransform();
    const double scale = std::hypot(transform.m11(), transform.m12());
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    constexpr int step = 64;
    double width = std::max(step, int(std::ceil(rect.width() * scale * ratio / step)) * step);
    double height = width * rect.height() / rect.width();
    const double longest = std::max(width, height);
    if (longest > plate.defaultMaxPixels()) {
        width *= plate.defaultMaxPixels() / longest;
        height *= plate.defaultMaxPixels() / longest;
    }
    return {std::max(1, int(std::lround(width))), std::max(1, int(std::lround(height)))};
}

void drawPlate(QPainter& painter, const std::optional<QImage>& image, const QRectF& target)
{
    if (!image)
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, *image);
    painter.restore();
}

// A critically damped spring of the given response, as progress 0...1.
double spring(double seconds, double response)
{
    if (seconds <= 0)
        return 0;
    const double omega = 2 * M_PI / response;
    return 1 - (1 + omega * seconds) * std::exp(-omega * seconds);
}

double easeInOut(double seconds, double duration)
{
    if (seconds <= 0)
        return 0;
    if (seconds >= duration)
        return 1;
    const double t = seconds / duration;
    return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
}

// A value switched on at `on` and off again at `off` (seconds), sprung each way.
double toggled(double now, double on, double off, double response)
{
    if (now < on)
        return 0;
    const double up = spring(now - on, response);
    if (now < off)
        return up;
    const double reached = spring(off - on, response);
    return reached * (1 - spring(now - off, response));
}

} // namespace

bool paintWordmark(QPainter& painter, const QRectF& rect, bool persian, BrandPlates& plates)
{
    const QRectF target = aspectFitted(rect, persian ? persianWordmarkAspect : latinWordmarkAspect);
    const auto plate = drawnPlate(painter, plates, persian ? BrandPlate::fa : BrandPlate::en, target.size());
    drawPlate(painter, plate, target);
    return plate.has_value();
}

std::optional<QImage> widgetWordmark(BrandPlates& plates)
{
    return plates.image(BrandPlate::en, widgetWordmarkPixels);
}

LomarinWordmark::LomarinWordmark(bool persian, QWidget* parent)
    : QWidget(parent)
    , persian_(persian)
{
    setAccessibleName(persian ? QStringLiteral("لومارین!") : QStringLiteral("Lomarin!"));
    setLayoutDirection(Qt::LeftToRight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize LomarinWordmark::sizeHint() const
{
    const int height = 36;
    return {int(std::lround(height * (persian_ ? persianWordmarkAspect : latinWordmarkAspect))), height};
}

void LomarinWordmark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintWordmark(painter, rect(), persian_, BrandPlates::shared());
}

LaunchFrame LaunchFrame::at(std::chrono::milliseconds elapsed, bool reduceMotion)
{
    LaunchFrame frame;
    const double now = elapsed.count() / 1000.0;
    const auto steps = LaunchTimeline::steps(reduceMotion);
    frame.finished = elapsed >= steps.back().at;
    if (reduceMotion)
        return frame;
    frame.leftBrow = toggled(now, 0.10, 0.48, 0.30);
    frame.rightBrow = toggled(now, 0.28, 0.62, 0.28);
    frame.glow = easeInOut(now - 0.48, 0.65);
    for (int i = 0; i < 4; ++i)
        frame.currencies[i] = spring(now - 0.48 - 0.09 * i, 0.34);
    frame.opacity = 1 - easeInOut(now - 1.55, 0.30);
    return frame;
}

namespace {

bool moved(double before, double after)
{
    // Under a two-hundredth of a step neither alpha nor position changes a pixel.
    return std::abs(after - before) > 0.002;
}

// Where a brow plate can reach at `lift`, as painted.
QRectF browBounds(const QRectF& signature, double w, double lift, double degrees, QPointF unit, double rise)
{
    const QPointF pivot(signature.left() + unit.x() * signature.width(),
                        signature.top() + unit.y() * signature.height());
    QTransform transform;
    transform.translate(0, -rise * w * lift);
    transform.translate(pivot.x(), pivot.y());
    transform.rotate(degrees * lift);
    transform.translate(-pivot.x(), -pivot.y());
    return transform.mapRect(signature);
}

} // namespace

QRegion launchFrameChange(const QRectF& rect, const LaunchFrame& before, const LaunchFrame& after)
{
    const QRect whole = rect.toAlignedRect();
    if (moved(before.opacity, after.opacity))
        return whole;
    const double w = LaunchTimeline::markWidth(rect.width());
    const QPointF centre = rect.center();
    const QRectF signature(centre.x() - w / 2, centre.y() - w / 6, w, w / 3);
    // Antialiased edges and smooth scaling reach a pixel or two past the shapes.
    const auto add = [&](QRegion& region, const QRectF& area) {
        region += area.adjusted(-2, -2, 2, 2).toAlignedRect() & whole;
    };
    QRegion region;
    if (moved(before.leftBrow, after.leftBrow)) {
        add(region, browBounds(signature, w, before.leftBrow, -10, {0.566, 0.213}, 0.034));
        add(region, browBounds(signature, w, after.leftBrow, -10, {0.566, 0.213}, 0.034));
    }
    if (moved(before.rightBrow, after.rightBrow)) {
        add(region, browBounds(signature, w, before.rightBrow, 8, {0.699, 0.251}, 0.014));
        add(region, browBounds(signature, w, after.rightBrow, 8, {0.699, 0.251}, 0.014));
    }
    if (moved(before.glow, after.glow))
        add(region, QRectF(centre.x() - 0.62 * w, centre.y() - 0.29 * w, 1.24 * w, 0.58 * w));
    for (int i = 0; i < 4; ++i) {
        if (!moved(before.currencies[i], after.currencies[i]))
            continue;
        // The cell, the slide below it and the overshoot of the spring around it.
        const double cell = 0.18 * w;
        const QRectF box(centre.x() - 2 * cell + i * cell, centre.y() + 0.3 * w - cell / 2, cell, cell + 0.04 * w);
        add(region, box.adjusted(-0.1 * cell, -0.1 * cell, 0.1 * cell, 0.1 * cell));
    }
    return region;
}

std::chrono::milliseconds nextLaunchStep(std::chrono::milliseconds elapsed, bool reduceMotion)
{
    const auto steps = LaunchTimeline::steps(reduceMotion);
    for (const LaunchStep& step : steps)
        if (step.at + std::chrono::milliseconds(64) > elapsed)
            return step.at;
    return steps.back().at;
}

void paintLaunchFrame(QPainter& painter, const QRectF& rect, const LaunchFrame& frame, bool reduceMotion,
                      BrandPlates& plates)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect);
    painter.setOpacity(reduceMotion ? 1.0 : frame.opacity);
    // The square backdrop fills the window: only the part the window shows is decoded.
    if (const auto backdrop = plates.covering(BrandPlate::backdrop, coveredPixels(painter, rect, BrandPlate::backdrop)))
        drawPlate(painter, backdrop, rect);

    const double w = LaunchTimeline::markWidth(rect.width());
    const QPointF centre = rect.center();
    if (reduceMotion) {
        paintWordmark(painter, QRectF(centre.x() - w / 2, centre.y() - w / 6, w, w / 3), false, plates);
        painter.restore();
        return;
    }

    // The glow: a soft cyan ellipse.
    if (frame.glow > 0) {
        const QRectF glow(centre.x() - 0.46 * w, centre.y() - 0.13 * w, 0.92 * w, 0.26 * w);
        const QRectF blurred = glow.adjusted(-0.16 * w, -0.16 * w, 0.16 * w, 0.16 * w);
        QColor cyan = TirakColors::brandCyan();
        QRadialGradient gradient(0.5, 0.5, 0.5);
        gradient.setCoordinateMode(QGradient::ObjectMode);
        cyan.setAlphaF(float(0.22 * frame.glow));
        gradient.setColorAt(0, cyan);
        gradient.setColorAt(0.55, cyan);
        cyan.setAlphaF(0);
        gradient.setColorAt(1, cyan);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(blurred);
    }

    // The signature and its brows in one w x w/3 frame.
    const QRectF signature(centre.x() - w / 2, centre.y() - w / 6, w, w / 3);
    drawPlate(painter, drawnPlate(painter, plates, BrandPlate::enBase, signature.size()), signature);
    const auto brow = [&](BrandPlate plate, double lift, double degrees, QPointF unit, double rise) {
        painter.save();
        const QPointF pivot(signature.left() + unit.x() * signature.width(),
                            signature.top() + unit.y() * signature.height());
        painter.translate(0, -rise * w * lift);
        painter.translate(pivot);
        painter.rotate(degrees * lift);
        painter.translate(-pivot);
        drawPlate(painter, drawnPlate(painter, plates, plate, signature.size()), signature);
        painter.restore();
    };
    brow(BrandPlate::enBrowLeft, frame.leftBrow, -10, {0.566, 0.213}, 0.034);
    brow(BrandPlate::enBrowRight, frame.rightBrow, 8, {0.699, 0.251}, 0.014);

    // The currency row.
    static const QString symbols[4] = {QStringLiteral("$"), QStringLiteral("€"), QStringLiteral("£"),
                                       QStringLiteral("¥")};
    const double cell = 0.18 * w;
    QFont font = TirakFonts::font(0.079 * w, QFont::DemiBold, false);
    painter.setFont(font);
    const double rowTop = centre.y() + 0.3 * w - cell / 2;
    for (int i = 0; i < 4; ++i) {
        const double shown = std::clamp(frame.currencies[i], 0.0, 1.2);
        if (shown <= 0)
            continue;
        painter.save();
        const QRectF box(centre.x() - 2 * cell + i * cell, rowTop + 0.04 * w * (1 - shown), cell, cell);
        const double scale = 0.84 + 0.16 * shown;
        painter.translate(box.center());
        painter.scale(scale, scale);
        painter.translate(-box.center());
        QColor white(255, 255, 255);
        white.setAlphaF(float(0.76 * std::min(shown, 1.0)));
        painter.setPen(white);
        painter.drawText(box, Qt::AlignCenter, symbols[i]);
        painter.restore();
    }
    painter.restore();
}

QColor launchBackdropColour()
{
    // The backdrop's mean: a deep navy that varies little across it.
    return QColor(12, 35, 102);
}

namespace {

std::mutex aheadMutex;
// A promise's future: letting go of it never waits for the reading.
std::shared_future<void> ahead;

} // namespace

void readLaunchFrameAhead(QSizeF size, qreal ratio, BrandPlates& plates)
{
    auto read = std::make_shared<std::promise<void>>();
    {
        std::lock_guard lock(aheadMutex);
        ahead = read->get_future().share();
    }
    // On a thread of Qt's pool made for it at once, however busy the pool:
    // a quit waits for the pool within its bound, and the application waits
    // for it before its globals go, which the reading uses.
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->reserveThread();
    pool->startOnReservedThread([read, size, ratio, &plates] {
        // A frame drawn into one pixel at the window's ratio asks for the
        // pictures at the sizes the window's frame does; drawing is clipped away.
        QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
        pixel.setDevicePixelRatio(ratio);
        QPainter painter(&pixel);
        paintLaunchFrame(painter, QRectF(QPointF(), size), LaunchFrame::at(std::chrono::milliseconds(0), false), false,
                         plates);
        painter.end();
        read->set_value();
    });
}

void waitForLaunchFrameAhead()
{
    std::shared_future<void> reading;
    {
        std::lock_guard lock(aheadMutex);
        reading = std::exchange(ahead, {});
    }
    if (reading.valid())
        reading.wait();
}

LaunchOverlay::LaunchOverlay(QWidget* window, bool reduceMotion, std::function<void()> finished)
    : QWidget(window)
    , reduceMotion_(reduceMotion)
    , finished_(std::move(finished))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setLayoutDirection(Qt::LeftToRight);
    setAccessibleName(QString());
    setObjectName(QStringLiteral("lomarinLaunch"));
    if (window) {
        setGeometry(window->rect());
        window->installEventFilter(this);
    }
    frames_.setTimerType(Qt::PreciseTimer);
    frames_.setInterval(16);
    connect(&frames_, &QTimer::timeout, this, &LaunchOverlay::tick);
    raise();
    play();
}

LaunchOverlay::~LaunchOverlay()
{
    finish();
    // The backdrop alone is a few megabytes the rest of the run never shows.
    BrandPlates::shared().forget({BrandPlate::backdrop, BrandPlate::enBase, BrandPlate::enBrowLeft,
                                  BrandPlate::enBrowRight});
}

void LaunchOverlay::setReduceMotion(bool reduceMotion)
{
    if (reduceMotion == reduceMotion_)
        return;
    reduceMotion_ = reduceMotion;
    play();
}

void LaunchOverlay::play()
{
    clock_.start();
    shown_ = LaunchFrame::at(std::chrono::milliseconds(0), reduceMotion_);
    frames_.start(16);
    update();
}

void LaunchOverlay::tick()
{
    const std::chrono::milliseconds elapsed(clock_.elapsed());
    const LaunchFrame frame = LaunchFrame::at(elapsed, reduceMotion_);
    if (frame.finished) {
        frames_.stop();
        hide();
        finish();
        deleteLater();
        return;
    }
    const QRegion change = launchFrameChange(QRectF(rect()), shown_, frame);
    if (change.isEmpty()) {
        // At rest: sleep until the timeline moves something again.
        frames_.setInterval(int(std::max<std::chrono::milliseconds::rep>(
            16, (nextLaunchStep(elapsed, reduceMotion_) - elapsed).count())));
        return;
    }
    shown_ = frame;
    frames_.setInterval(16);
    update(change);
}

void LaunchOverlay::finish()
{
    if (auto done = std::exchange(finished_, nullptr))
        done();
}

void LaunchOverlay::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Closing the window mid-way ends the animation; the flag still clears.
    frames_.stop();
    finish();
}

bool LaunchOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void LaunchOverlay::paintEvent(QPaintEvent*)
{
    waitForLaunchFrameAhead();
    QPainter painter(this);
    // The frame the pending change was measured against, so a part redrawn matches the rest.
    paintLaunchFrame(painter, rect(), shown_, reduceMotion_, BrandPlates::shared());
}

} // namespace tirak
