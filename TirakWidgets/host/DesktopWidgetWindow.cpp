#include "TirakWidgets/host/DesktopWidgetWindow.h"

#include "TirakWidgets/host/HostTexts.h"
#include "TirakWidgets/host/WidgetHostController.h"
#include "TirakWidgets/host/WidgetPlacement.h"
#include "TirakWidgets/host/WidgetRenderer.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tirak::widgets {

namespace {

constexpr qreal cornerRadius = 20;
// Ticks a live face has drawn ahead: a pool thread wakes once for as many,
// and holds one whole picture and the changed pixels of the others meanwhile.
constexpr int ticksDrawnAhead = 60;

}

DesktopWidgetWindow::DesktopWidgetWindow(WidgetHostController& controller, QString id, WidgetEnvironment environment,
                                         FaceAppearance appearance)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint | Qt::WindowDoesNotAcceptFocus),
      controller_(controller), id_(std::move(id)), environment_(environment), appearance_(appearance),
      pictures_(cornerRadius)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("widget.") + id_);
    if (const auto instance = controller_.instance(id_)) environment_.family = instance->family;
    setFixedSize(familySize(environment_.family));
    placeOnScreens();
    liveTimer_.setSingleShot(true);
    liveTimer_.setTimerType(Qt::PreciseTimer);
    connect(&liveTimer_, &QTimer::timeout, this, &DesktopWidgetWindow::tick);
    refresh();
}

void DesktopWidgetWindow::placeOnScreens()
{
    // From the saved place each time, so a screen plugged in again gets its widgets back.
    if (const auto instance = controller_.instance(id_))
        move(widgets::placeOnScreens(instance->position, size(), currentScreenAreas()));
}

void DesktopWidgetWindow::setEnvironment(const WidgetEnvironment& environment)
{
    const WidgetFamily family = environment_.family;
    environment_ = environment;
    environment_.family = family;
    refresh();
}

void DesktopWidgetWindow::setAppearance(const FaceAppearance& appearance)
{
    if (appearance == appearance_) return;
    appearance_ = appearance;
    refresh();
}

void DesktopWidgetWindow::refresh()
{
    // An entry due at a whole second arrives just before that second's tick:
    // drawn for the tick's moment, it is the picture drawn ahead for it.
    const WidgetDate now = controller_.clock()->now();
    const WidgetDate at = plannedTick_ ? tickMoment(face_.refresh, *plannedTick_, now) : now;
    // A live face already shown is drawn again on the pool, with its next
    // ticks, and shown once drawn: drawn on this thread, Qt's raster engine
    // split each large fill over every thread of the pool, tens of wake-ups
    // for one price reload.
    if (face_.refresh != LiveRefresh::none && !picture_.isNull()) {
        if (const auto shown = request(at)) {
            // Drawn ahead already (an entry due at the next tick): the tick shows it.
            if (const PictureRequest* next = pictures_.nextPrepared(); next && *next == *shown) return;
            pictures_.prepare(picturesFrom(*shown, ticksDrawnAhead + 1), [this, at] {
                QMetaObject::invokeMethod(this, [this, at] { showDrawnAhead(at); }, Qt::QueuedConnection);
            });
            return;
        }
    }
    draw(at, false);
}

void DesktopWidgetWindow::showDrawnAhead(WidgetDate at)
{
    // Not when a tick or a newer refresh took its place meanwhile.
    const PictureRequest* next = pictures_.nextPrepared();
    if (next && next->environment.now == at) draw(at, false);
}

void DesktopWidgetWindow::tick()
{
    const WidgetDate now = controller_.clock()->now();
    draw(plannedTick_ ? tickMoment(face_.refresh, *plannedTick_, now) : now, true);
}

std::optional<PictureRequest> DesktopWidgetWindow::request(WidgetDate at)
{
    const auto instance = controller_.instance(id_);
    const WidgetKind* kind = instance ? controller_.kind(instance->kind) : nullptr;
    WidgetEntryPtr entry = controller_.scheduler().currentEntry(id_);
    if (!kind || !entry) return std::nullopt;
    environment_.now = at;
    return PictureRequest{kind, std::move(entry), environment_, devicePixelRatioF(), appearance_};
}

void DesktopWidgetWindow::draw(WidgetDate at, bool tick)
{
    const auto shown = request(at);
    QRect changed = rect();
    if (!shown) {
        picture_ = {};
        face_ = {};
    } else {
        FacePicture taken = pictures_.take(*shown);
        RenderedFace& rendered = taken.rendered;
        const qreal ratio = picture_.devicePixelRatio();
        if (taken.patchAt && !picture_.isNull() && applyPatch(picture_, rendered.image, *taken.patchAt)) {
            // Only what changed goes to the display: the second hand's sweep, not the whole face.
            const QRectF pixels(*taken.patchAt, rendered.image.size());
            changed = QRectF(pixels.topLeft() / ratio, pixels.size() / ratio).toAlignedRect();
        } else {
            if (taken.patchAt) {
                // Not the picture the patch was made on: this one is drawn whole.
                pictures_.drop();
                rendered = renderWindowFace(*shown, cornerRadius);
            }
            if (!picture_.isNull()) {
                const QRectF pixels = changedArea(picture_, rendered.image);
                const qreal whole = rendered.image.devicePixelRatio();
                changed = QRectF(pixels.topLeft() / whole, pixels.size() / whole).toAlignedRect();
            }
            picture_ = std::move(rendered.image);
        }
        face_ = std::move(rendered.face);
        QString spoken;
        for (const auto& region : face_.regions)
            if (!region.accessibilityText.isEmpty()) spoken += (spoken.isEmpty() ? QString() : QStringLiteral(", ")) + region.accessibilityText;
        // A tick shows the same kind: its description reads localized texts from the preferences file.
        if (!tick) setAccessibleName(shown->kind->description().displayName);
        // Unchanged on most ticks; setting it anyway sends an accessibility event.
        if (spoken != accessibleDescription()) setAccessibleDescription(spoken);
    }
    scheduleLiveRepaint(shown);
    if (changed.isEmpty()) return;
    // A tick paints and sends its pixels to the display last, in the same
    // turn: a posted update took another pass of the event loop, and the
    // display server, woken by the pixels, runs once this thread sleeps.
    if (tick && isVisible())
        repaint(changed);
    else
        update(changed);
}

void DesktopWidgetWindow::scheduleLiveRepaint(const std::optional<PictureRequest>& shown)
{
    using namespace std::chrono;
    const WidgetDate now = controller_.clock()->now();
    plannedTick_ = shown ? nextTick(face_.refresh, now) : std::nullopt;
    if (!plannedTick_) {
        pictures_.drop();
        liveTimer_.stop();
        return;
    }
    // The ticks' pictures are drawn meanwhile, a few in one go so a pool
    // thread wakes for every few ticks; a tick only shows its picture.
    PictureRequest next = *shown;
    next.environment.now = *plannedTick_;
    next.entry = entryThen(next.environment.now, shown->entry);
    const PictureRequest* ahead = pictures_.nextPrepared();
    if (!ahead || !(*ahead == next)) {
        pictures_.prepare(picturesFrom(next, ticksDrawnAhead));
    }
    liveTimer_.start(static_cast<int>(ceil<milliseconds>(*plannedTick_ - now).count()));
}

WidgetEntryPtr DesktopWidgetWindow::entryThen(WidgetDate when, const WidgetEntryPtr& otherwise) const
{
    // As the scheduler will show it. Looked at, not copied: a live face asks every second.
    const WidgetTimeline* timeline = controller_.scheduler().timelineOf(id_);
    WidgetEntryPtr entry = timeline ? entryAt(*timeline, when) : nullptr;
    return entry ? entry : otherwise;
}

std::vector<PictureRequest> DesktopWidgetWindow::picturesFrom(const PictureRequest& first, int count) const
{
    std::vector<PictureRequest> pictures{first};
    PictureRequest next = first;
    for (int i = 1; i < count; ++i) {
        next.environment.now = *nextTick(face_.refresh, next.environment.now);
        next.entry = entryThen(next.environment.now, first.entry);
        pictures.push_back(next);
    }
    return pictures;
}

void DesktopWidgetWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (picture_.isNull()) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        painter.setClipPath(shape);
        painter.fillRect(rect(), palette().window());
        return;
    }
    // Clipped to the corners already: a clipped draw here was split over Qt's pool.
    painter.drawImage(QPointF(0, 0), picture_);
}

void DesktopWidgetWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    dragging_ = false;
    pressGlobal_ = event->globalPosition().toPoint();
    pressWindow_ = pos();
}

void DesktopWidgetWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed_) return;
    const QPoint delta = event->globalPosition().toPoint() - pressGlobal_;
    if (!dragging_ && delta.manhattanLength() < 6) return;
    dragging_ = true;
    move(pressWindow_ + delta);
}

void DesktopWidgetWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    if (dragging_) {
        controller_.moveWidget(id_, pos());
        return;
    }
    click(event->position());
}

void DesktopWidgetWindow::click(QPointF point)
{
    // Later regions lie on top of earlier ones.
    for (auto it = face_.regions.rbegin(); it != face_.regions.rend(); ++it) {
        if (!it->rect.contains(point)) continue;
        if (it->intent) {
            controller_.runIntent(id_, *it->intent);
        } else if (it->url.isValid()) {
            linkOpener_.open(it->url);
        } else {
            continue;
        }
        return;
    }
}

void DesktopWidgetWindow::contextMenuEvent(QContextMenuEvent* event)
{
    makeContextMenu()->exec(event->globalPos());
}

std::unique_ptr<QMenu> DesktopWidgetWindow::makeContextMenu()
{
    auto owned = std::make_unique<QMenu>(this);
    QMenu& menu = *owned;
    menu.setObjectName(QStringLiteral("widget.menu"));
    followHostLocale(menu);
    const auto instance = controller_.instance(id_);
    const WidgetKind* kind = instance ? controller_.kind(instance->kind) : nullptr;
    // A right-to-left mark after a Persian "…" keeps it at the text's end
    // (its left) whatever the direction of the line it is drawn in.
    if (kind && !kind->configurationSchema().parameters.empty()) {
        QAction* edit = menu.addAction(hostText("Edit Widget…", QStringLiteral("ویرایش ویجت…\u200f")));
        edit->setObjectName(QStringLiteral("widget.menu.edit"));
        connect(edit, &QAction::triggered, this, [this] { Q_EMIT editRequested(id_); });
    }
    QAction* remove = menu.addAction(hostText("Remove Widget", QStringLiteral("حذف ویجت")));
    remove->setObjectName(QStringLiteral("widget.menu.remove"));
    connect(remove, &QAction::triggered, this, [this] { controller_.removeWidget(id_); });
    menu.addSeparator();
    QAction* gallery = menu.addAction(hostText("Add Widgets…", QStringLiteral("افزودن ویجت…\u200f")));
    gallery->setObjectName(QStringLiteral("widget.menu.gallery"));
    connect(gallery, &QAction::triggered, this, &DesktopWidgetWindow::galleryRequested);
    return owned;
}

} // namespace tirak::widgets
