/*
 * Turns an entry of a widget kind into a picture with click regions, and turns a provider's
 * callback into a call that waits. Both kinds of wait share one helper, which asks the provider,
 * runs a nested event loop and gives up at the deadline. From a timeline, one entry is picked by
 * date, painted in points on a canvas sized in pixels, and its regions can be written out as JSON.
 * Because the wait runs an event loop, other events of the calling thread may be handled before it
 * returns.
 */
#include "TirakWidgets/host/WidgetRenderer.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <memory>
#include <mutex>

namespace tirak::widgets {

namespace {

QString renderingName(RenderingMode mode)
{
    switch (mode) {
    case RenderingMode::fullColor: return QStringLiteral("fullColor");
    case RenderingMode::accented: return QStringLiteral("accented");
    case RenderingMode::vibrant: return QStringLiteral("vibrant");
    }
    return {};
}

QString refreshName(LiveRefresh refresh)
{
    switch (refresh) {
    case LiveRefresh::none: return QStringLiteral("none");
    case LiveRefresh::everyMinute: return QStringLiteral("minute");
    case LiveRefresh::everySecond: return QStringLiteral("second");
    }
    return {};
}

// Waits for one answer delivered from any thread.
template <typename Value, typename Start>
std::optional<Value> await(Start start, std::chrono::milliseconds deadline, const std::function<void()>& meanwhile = {})
{
    // Shared between the waiting call and the callback, so an answer that comes after the deadline
    // still finds a live mutex and value.
    struct Box {
        std::mutex mutex;
        std::optional<Value> value;
        QPointer<QEventLoop> loop;
    };
    auto box = std::make_shared<Box>();
    QEventLoop loop;
    {
        std::lock_guard lock(box->mutex);
        box->loop = &loop;
    }
    // The first answer counts and later ones are dropped. The quit is queued because the answer
    // may come on another thread, or before exec() has started, when a direct quit would have no
    // effect.
    start([box](Value value) {
        std::lock_guard lock(box->mutex);
        if (box->value) return;
        box->value = std::move(value);
        if (box->loop) QMetaObject::invokeMethod(box->loop.data(), "quit", Qt::QueuedConnection);
    });
    if (meanwhile) meanwhile();
    {
        // A provider may have answered already, within start() or during `meanwhile`; then the
        // loop is not entered at all.
        std::lock_guard lock(box->mutex);
        if (box->value) return std::move(box->value);
    }
    // The deadline counts from here, so time spent in start() and `meanwhile` is not part of it.
    // The loop is the timer's context, so the timer dies with it.
    QTimer::singleShot(deadline, &loop, &QEventLoop::quit);
    loop.exec();
    std::lock_guard lock(box->mutex);
    // Cleared under the lock before the local loop is destroyed, so a late answer is only stored
    // in the box and posts nothing.
    box->loop = nullptr;
    return std::move(box->value);
}

} // namespace

namespace {

// Each side is rounded on its own: 155 points at scale 1.5 are 232.5, which gives 233 pixels.
QSize canvasSize(WidgetFamily family, double scale)
{
    const QSize points = familySize(family);
    return {static_cast<int>(std::lround(points.width() * scale)), static_cast<int>(std::lround(points.height() * scale))};
}

} // namespace

QImage faceCanvas(WidgetFamily family, double scale)
{
    QImage canvas(canvasSize(family, scale), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so whatever the face leaves unpainted would otherwise
    // show garbage.
    canvas.fill(Qt::transparent);
    return canvas;
}

RenderedFace renderFace(const WidgetKind& kind, const WidgetEntry& entry, const WidgetEnvironment& environment,
                        double scale, QImage canvas)
{
    const QSize points = familySize(environment.family);
    const QSize pixels = canvasSize(environment.family, scale);
    // A plug-in's faces need not be safe to draw from two threads at once.
    static std::mutex drawing;
    // Held until the function returns, through the whole of paint(). The mutex is not recursive,
    // so a face's paint() must not call renderFace itself.
    const std::lock_guard lock(drawing);
    RenderedFace result;
    // A canvas of another size or format is ignored, as is the default empty one. A fitting canvas
    // is not cleared here, so it must come in cleared.
    const bool prepared = canvas.size() == pixels && canvas.format() == QImage::Format_ARGB32_Premultiplied;
    result.image = prepared ? std::move(canvas) : faceCanvas(environment.family, scale);
    // The scale is set on the painter, since a painter follows an image's
    // pixel ratio only above 1 (gallery previews are smaller than the face).
    QPainter painter(&result.image);
    // Uses the rounded pixel size rather than `scale`, so the face reaches the last pixel: 233
    // pixels for 155 points is a factor of about 1.503, not 1.5.
    painter.scale(static_cast<qreal>(pixels.width()) / points.width(),
                  static_cast<qreal>(pixels.height()) / points.height());
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // Set after the scale, so the clip is in points.
    painter.setClipRect(QRectF(QPointF(0, 0), QSizeF(points)));
    result.face = kind.paint(painter, entry, environment);
    // Ended before the image is changed and handed on, since an active painter still refers to it.
    painter.end();
    result.image.setDevicePixelRatio(scale);
    return result;
}

// Region rectangles stay in the points that paint() worked in; `scale` is written beside them for
// a reader that needs pixels.
QByteArray regionDocument(const QString& kind, const WidgetEnvironment& environment, double scale,
                          const WidgetEntry& entry, const FaceResult& face)
{
    QJsonArray regions;
    for (const auto& region : face.regions) {
        QJsonObject object{
            {QStringLiteral("rect"), QJsonObject{{QStringLiteral("x"), region.rect.x()},
                                                 {QStringLiteral("y"), region.rect.y()},
                                                 {QStringLiteral("width"), region.rect.width()},
                                                 {QStringLiteral("height"), region.rect.height()}}},
            {QStringLiteral("accessibility"), region.accessibilityText},
        };
        // The url, intent and identifier keys are left out when there is nothing to write; rect
        // and accessibility are present in every region.
        if (region.url.isValid()) object.insert(QStringLiteral("url"), region.url.toString());
        if (region.intent)
            object.insert(QStringLiteral("intent"), QJsonObject{{QStringLiteral("name"), region.intent->name},
                                                                {QStringLiteral("parameters"), region.intent->parameters}});
        if (!region.identifier.isEmpty()) object.insert(QStringLiteral("identifier"), region.identifier);
        regions.append(object);
    }
    const QSize points = familySize(environment.family);
    const QJsonObject root{
        {QStringLiteral("kind"), kind},
        {QStringLiteral("family"), familyName(environment.family)},
        {QStringLiteral("size"), QJsonObject{{QStringLiteral("width"), points.width()},
                                             {QStringLiteral("height"), points.height()}}},
        {QStringLiteral("scale"), scale},
        {QStringLiteral("scheme"),
         environment.colorScheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light")},
        {QStringLiteral("rendering"), renderingName(environment.renderingMode)},
        {QStringLiteral("entryDate"), isoDate(entry.date())},
        {QStringLiteral("refresh"), refreshName(face.refresh)},
        {QStringLiteral("regions"), regions},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// The suffix matches in any case, and a name without it is kept whole: "face" gives
// "face.regions.json".
QString regionFilePath(const QString& pngPath)
{
    QString base = pngPath;
    if (base.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) base.chop(4);
    return base + QStringLiteral(".regions.json");
}

std::optional<WidgetTimeline> awaitTimeline(const WidgetKind& kind, const TimelineContext& context,
                                            const WidgetConfiguration& configuration,
                                            std::chrono::milliseconds deadline,
                                            const std::function<void()>& meanwhile)
{
    return await<WidgetTimeline>(
        [&](auto done) { kind.timeline(context, configuration, std::move(done)); }, deadline, meanwhile);
}

WidgetEntryPtr awaitSnapshot(const WidgetKind& kind, const TimelineContext& context,
                             const WidgetConfiguration& configuration, std::chrono::milliseconds deadline)
{
    auto entry = await<WidgetEntryPtr>(
        [&](auto done) { kind.snapshot(context, configuration, std::move(done)); }, deadline);
    // Null means either that the deadline passed or that the provider answered with a null entry;
    // the caller cannot tell which.
    return entry ? *entry : nullptr;
}

// Expects entries in ascending date order, since the last match in the list wins. With entries at
// 10:00, 10:01 and 10:02, 10:01:30 gives the second and 9:59 the first. Null entries are skipped,
// and a list without entries gives null.
WidgetEntryPtr entryAt(const WidgetTimeline& timeline, WidgetDate at)
{
    WidgetEntryPtr shown;
    for (const auto& entry : timeline.entries) {
        if (!entry) continue;
        if (!shown) shown = entry;
        if (entry->date() <= at) shown = entry;
    }
    return shown;
}

QString isoDate(WidgetDate date)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    // Written in UTC, so the text ends in "Z" and does not depend on the machine's time zone;
    // anything finer than a millisecond is cut off.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// Text without a zone or offset is read as local time, so only text that carries one, as isoDate
// writes, means the same moment on every machine.
std::optional<WidgetDate> parseIsoDate(const QString& text)
{
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid()) parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid()) return std::nullopt;
    return WidgetDate(std::chrono::milliseconds(parsed.toMSecsSinceEpoch()));
}

} // namespace tirak::widgets
