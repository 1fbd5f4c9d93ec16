/*
 * Shows one campaign slot as a widget: a served banner, a loading placeholder, the house banner or
 * nothing. Host visibility, width, window visibility and network state are fed into the slot
 * model, and the model's changes come back through modelChanged(), which settles animation,
 * geometry, cursor and accessible name before asking for a repaint. Painting then derives the
 * picture afresh from the model and the frame state. Frames are decoded in the background and
 * handed back to the main thread, where alive_ and frameGeneration_ decide whether a late result
 * may still touch the widget.
 */
#include "TirakApp/campaigns/AppCampaignBanner.h"

#include "TirakApp/campaigns/BannerArtwork.h"
#include "TirakApp/campaigns/BannerNetwork.h"
#include "TirakApp/campaigns/BannerWindowAnchor.h"
#include "TirakApp/campaigns/HouseBanner.h"
#include "TirakApp/state/MainThread.h"
#include "TirakCore/campaigns/BannerService.h"
#include "TirakCore/campaigns/MainTimers.h"
#include "TirakCore/kit/TirakResources.h"
#include "TirakCore/platform/Preferences.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/AppearanceSettings.h"
#include "TirakCore/views/kit/PaintedLayers.h"
#include "TirakCore/views/kit/TirakImages.h"

#include <QDesktopServices>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include <cmath>

namespace tirak {

namespace {

constexpr qreal cornerRadius = 12;
constexpr int aspect = 6;

// The part of `source` that fills `target` when scaled to cover it, centred.
QRectF coverSource(QSizeF source, QSizeF target)
{
    // An empty size would lead to a division by zero below. For a 1200x400 source on a 480x80
    // target the ratios are 0.4 and 0.2; the larger wins, so 1200x200 of the source is used,
    // starting 100 down, and the target is filled without distortion.
    if (source.isEmpty() || target.isEmpty()) return {};
    const qreal scale = std::max(target.width() / source.width(), target.height() / source.height());
    const QSizeF shown(target.width() / scale, target.height() / scale);
    return QRectF(QPointF((source.width() - shown.width()) / 2, (source.height() - shown.height()) / 2), shown);
}

void drawFilling(QPainter& painter, const QRectF& target, const QImage& image)
{
    painter.drawImage(target, image, coverSource(image.size(), target.size()));
}

} // namespace

QColor AppCampaignBanner::boxColor()
{
    return QColor::fromRgbF(0.045f, 0.075f, 0.15f);
}

QColor AppCampaignBanner::placeholderColor(bool dark)
{
    return dark ? QColor::fromRgbF(0.17f, 0.17f, 0.17f) : QColor::fromRgbF(0.88f, 0.88f, 0.88f);
}

QColor AppCampaignBanner::sheenColor(bool dark)
{
    QColor white(Qt::white);
    white.setAlphaF(dark ? 0.14f : 0.55f);
    return white;
}

// The delegated constructor finishes first, so the model and timers exist when followAppearance()
// applies the current setting, which may already run modelChanged().
AppCampaignBanner::AppCampaignBanner(BannerPlacement placement, bool persian, QWidget* parent)
    : AppCampaignBanner(placement, persian, BannerSlotBackend::live(), Clock::system(), MainTimers::qt(), parent)
{
    followAppearance(AppearanceSettings::instance());
}

AppCampaignBanner::AppCampaignBanner(BannerPlacement placement, bool persian,
                                     std::shared_ptr<BannerSlotBackend> backend, std::shared_ptr<Clock> clock,
                                     std::shared_ptr<MainTimers> timers, QWidget* parent)
    : QWidget(parent)
    , persian_(persian)
    , readableFrom_(placement == BannerPlacement::calendar ? calendarColumnWidth : legibleWidth)
    , model_(std::make_unique<BannerSlotModel>(placement, std::move(backend), std::move(clock), std::move(timers)))
{
    setObjectName(QStringLiteral("banner.") + QString::fromUtf8(rawValue(placement).data()));
    // Fixed height together with height-for-width makes a layout take the height from
    // heightForWidth() instead of stretching the slot.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);

    // Single shot, because the next wait begins only once the next frame has arrived: a slow
    // decode lengthens the current frame instead of piling up requests.
    frameTimer_.setSingleShot(true);
    connect(&frameTimer_, &QTimer::timeout, this, [this] { advanceFrame(); });
    sheen_.setStartValue(0.0);
    sheen_.setEndValue(1.0);
    sheen_.setDuration(1400);
    // Loops without end; syncAnimation() is what stops it.
    sheen_.setLoopCount(-1);
    sheen_.setEasingCurve(QEasingCurve::Linear);
    connect(&sheen_, &QVariantAnimation::valueChanged, this, [this] { update(boxRect()); });

    // Runs before model_->changed is set, so a stored "off" reaches modelChanged() directly from
    // here. The model and the sheen must already be set up by this point.
    readDefaultBanner();
    if (auto preferences = Preferences::standard()) {
        std::weak_ptr<int> alive = alive_;
        // The callback reads only the changed keys and leaves the widget's state to the posted
        // call. That call may run after the widget is gone, hence the weak alive_ check before any
        // member is used.
        preferenceSubscription_ = preferences->subscribe([this, alive](const std::vector<std::string>& keys) {
            if (std::find(keys.begin(), keys.end(), std::string(BannerService::defaultBannerKey)) == keys.end())
                return;
            postToMain([this, alive] {
                if (!alive.expired()) readDefaultBanner();
            });
        });
    }

    model_->changed = [this] { modelChanged(); };
    model_->setOpener([](const std::string& url, std::function<void(bool)> completion) {
        // The desktop's URL opener, never a shell.
        const bool opened = QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
        // The completion is deferred to the event loop, so it never runs inside the opener call
        // that the model is still making.
        QTimer::singleShot(0, [completion = std::move(completion), opened] { completion(opened); });
    });

    auto& network = BannerNetwork::shared();
    // Connected before the present state is read on the next line, so the model gets both the
    // starting value and later changes.
    connect(&network, &BannerNetwork::changed, this, [this] { model_->setConnected(BannerNetwork::shared().connected()); });
    model_->setConnected(network.connected());

    anchor_ = new BannerWindowAnchor(this);
    anchor_->visibilityChanged = [this](bool visible) { model_->setWindowVisible(visible); };
    // Brings cursor, accessible name, animation and geometry in line with the starting state even
    // if none of the calls above reported a change.
    modelChanged();
}

AppCampaignBanner::~AppCampaignBanner()
{
    // Expires the weak references first, so preference and frame results still queued for the main
    // thread return without touching this object.
    alive_.reset();
    if (preferenceSubscription_)
        if (auto preferences = Preferences::standard()) preferences->unsubscribe(preferenceSubscription_);
    // The model is destroyed after members declared later, such as sheen_ and drawn_; a change
    // reported during that teardown would otherwise run modelChanged() on them.
    model_->changed = nullptr;
}

void AppCampaignBanner::readDefaultBanner()
{
    // An override wins over the preference, and the banner counts as enabled when neither gives a
    // value. Once an override is set, later preference changes still arrive here but have no
    // effect.
    bool enabled = true;
    if (defaultBannerOverride_) {
        enabled = *defaultBannerOverride_;
    } else if (auto preferences = Preferences::standard()) {
        enabled = preferences->boolValue(std::string(BannerService::defaultBannerKey)).value_or(true);
    }
    if (enabled == defaultBannerEnabled_) return;
    defaultBannerEnabled_ = enabled;
    modelChanged();
}

void AppCampaignBanner::setDefaultBannerEnabled(bool enabled)
{
    defaultBannerOverride_ = enabled;
    readDefaultBanner();
}

void AppCampaignBanner::setCampaignBannersVisible(bool visible)
{
    hostVisible_ = visible;
    syncPageVisibility();
}

// A slot too narrow to read counts as out of view: no serving, no impression.
void AppCampaignBanner::syncPageVisibility()
{
    model_->setPageVisible(hostVisible_ && legible());
}

void AppCampaignBanner::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Width decides legible(), so crossing readableFrom_, say from 399 to 400, must reach the
    // model as a visibility change. modelChanged() follows because collapsed() depends on the same
    // width, whether or not the model reports anything.
    syncPageVisibility();
    modelChanged();
}

void AppCampaignBanner::setPersian(bool persian)
{
    if (persian_ == persian) return;
    persian_ = persian;
    // The language affects only the accessible name here, so no repaint is requested.
    updateAccessibility();
}

void AppCampaignBanner::setReduceMotion(bool reduce)
{
    if (reduceMotion_ == reduce) return;
    reduceMotion_ = reduce;
    modelChanged();
}

void AppCampaignBanner::followAppearance(const AppearanceSettings& settings)
{
    // The lambda may hold settings by reference because the connection ends when that object is
    // destroyed.
    connect(&settings, &AppearanceSettings::changed, this,
            [this, &settings] { setReduceMotion(settings.state().reduceMotion); });
    setReduceMotion(settings.state().reduceMotion);
}

bool AppCampaignBanner::collapsed() const
{
    return !legible() || switchedOff();
}

bool AppCampaignBanner::switchedOff() const
{
    // A served banner keeps the slot open even with the house banner disabled; only the lack of
    // both closes it.
    return !defaultBannerEnabled_ && !model_->shown();
}

bool AppCampaignBanner::sheenRunning() const
{
    return sheen_.state() == QAbstractAnimation::Running;
}

QRect AppCampaignBanner::boxRect() const
{
    const QRect area = rect();
    if (area.isEmpty()) return {};
    int width = area.width();
    // Full width is tried first and height limits it if needed. A 480x200 widget gives a 480x80
    // box 60 down; a 480x50 widget gives 300x50, 90 in from the left.
    int height = static_cast<int>(std::lround(width / double(aspect)));
    if (height > area.height()) {
        height = area.height();
        width = height * aspect;
    }
    return QRect(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2, width, height);
}

// The hints follow what there is to show, never the width the slot has now:
// layouts keep them until updateGeometry(), and a width given while the slot
// is hidden changes nothing it hears of. The width is heightForWidth()'s part.
QSize AppCampaignBanner::sizeHint() const
{
    return switchedOff() ? QSize(480, 1) : QSize(480, 80);
}

QSize AppCampaignBanner::minimumSizeHint() const
{
    return QSize(60, switchedOff() ? 1 : 10);
}

int AppCampaignBanner::heightForWidth(int width) const
{
    // Uses the width asked about, not the current one, so a layout can probe sizes. With a
    // threshold of 400, a width of 399 yields 1 and 400 yields 67 (66.67 rounded).
    if (width < readableFrom_ || switchedOff()) return 1;
    return std::max(1, static_cast<int>(std::lround(width / double(aspect))));
}

void AppCampaignBanner::modelChanged()
{
    // Must come before drawing(), which reads the sheen and frame state settled here.
    syncAnimation();
    // Layouts cache the hints, so they are told only when the switched-off state flips, not at
    // each model change.
    if (switchedOff() != wasSwitchedOff_) {
        wasSwitchedOff_ = switchedOff();
        updateGeometry();
    }
    setCursor(model_->clickable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    updateAccessibility();
    // Coming into view and each serving change the model; most leave the box as it was.
    if (drawn_.changes(drawing()))
        update();
}

AppCampaignBanner::Drawing AppCampaignBanner::drawing() const
{
    const auto shown = model_->shown();
    Drawing drawing;
    drawing.collapsed = collapsed();
    // Only a definite false from connected() rules the placeholder out. The same condition is
    // spelled out in syncAnimation(), drawnPicture(), paintEvent() and paintBox(); they must
    // agree, or the sheen and the painted content would part ways.
    drawing.placeholder = !shown && !model_->showsFallback() && model_->connected() != false;
    drawing.houseBanner = !shown && !drawing.placeholder && defaultBannerEnabled_;
    drawing.sheen = sheenRunning();
    if (shown)
        drawing.artwork = shown->artwork;
    if (frame_)
        drawing.frame = frameIndex_;
    return drawing;
}

void AppCampaignBanner::updateAccessibility()
{
    const auto shown = model_->shown();
    QString name;
    if (shown) {
        // The offer's own text comes first, then a name for the action if the banner can be
        // clicked. With no served banner the name stays empty, also while the house banner is
        // drawn.
        const QString alt = QString::fromStdString(shown->offer.alt);
        if (!alt.isEmpty())
            name = alt;
        else if (model_->clickable())
            name = persian_ ? QStringLiteral(u"مشاهدهٔ بنر") : QStringLiteral("Open banner");
        else
            name = QStringLiteral("Lomarin!");
    }
    setAccessibleName(name);
}

void AppCampaignBanner::syncAnimation()
{
    const auto shown = model_->shown();
    const bool animated = model_->visible() && !reduceMotion_;

    // The sheen runs only over an animated placeholder.
    const bool placeholder = !shown && !model_->showsFallback() && model_->connected() != false && !collapsed();
    if (placeholder && animated) {
        if (sheen_.state() != QAbstractAnimation::Running) sheen_.start();
    } else if (sheen_.state() == QAbstractAnimation::Running) {
        sheen_.stop();
        sheen_.setCurrentTime(0);
    }

    const std::optional<std::string> token = shown ? std::optional(shown->offer.token) : std::nullopt;
    // The model changes for many reasons; with the same offer and the same motion state the
    // running cycle is left alone, or each change would throw it back to the first frame.
    if (token == frameToken_ && animated == frameAnimated_) return;
    frameToken_ = token;
    frameAnimated_ = animated;
    frame_.reset();
    frameIndex_ = 0;
    // Makes a decode already under way for the previous cycle stale, since stopping the timer
    // cannot recall it.
    ++frameGeneration_;
    frameTimer_.stop();
    if (!shown || !animated || !shown->artwork) return;
    const auto& durations = shown->artwork->durations();
    // A single frame needs no cycle. This also guarantees at least two durations when the timer is
    // started below.
    if (durations.size() < 2) return;
    // Durations are in seconds and the timer takes milliseconds: 0.1 becomes 100. The first frame
    // needs no decode here, as drawnPicture() falls back to firstFrame() while frame_ is unset.
    frameTimer_.start(static_cast<int>(std::lround(durations[0] * 1000)));
}

void AppCampaignBanner::advanceFrame()
{
    const auto shown = model_->shown();
    if (!shown || !shown->artwork) return;
    const auto artwork = shown->artwork;
    // Wraps at the end: with three frames, index 2 is followed by 0.
    const std::size_t next = (frameIndex_ + 1) % artwork->durations().size();
    const std::uint64_t generation = frameGeneration_;
    std::weak_ptr<int> alive = alive_;
    // The lambda holds its own share of the artwork, so decoding can finish even if the model
    // moves on to another banner meanwhile.
    runInBackground([this, alive, artwork, next, generation] {
        auto image = artwork->frame(next);
        postToMain([this, alive, generation, next, image = std::move(image)] {
            // Expiry is tested first because frameGeneration_ is itself a member and may not be
            // read once the widget is gone.
            if (alive.expired() || generation != frameGeneration_) return;
            frame_ = image; // none shows the first frame
            frameIndex_ = next;
            const auto shown = model_->shown();
            if (!shown || !shown->artwork) return;
            update(boxRect());
            frameTimer_.start(static_cast<int>(std::lround(shown->artwork->durations()[next] * 1000)));
        });
    });
}

std::optional<QImage> AppCampaignBanner::drawnPicture() const
{
    if (collapsed()) return std::nullopt;
    if (const auto shown = model_->shown()) {
        if (frame_) return *frame_;
        if (shown->artwork) return shown->artwork->firstFrame();
        // A banner without artwork yields no picture, and paintBox() then leaves the plain dark
        // box.
        return std::nullopt;
    }
    const bool placeholder = !model_->showsFallback() && model_->connected() != false;
    if (placeholder || !defaultBannerEnabled_) return std::nullopt;
    if (const auto house = BannerArtwork::fallback()) return house->firstFrame();
    return std::nullopt;
}

void AppCampaignBanner::paintEvent(QPaintEvent*)
{
    if (collapsed()) return;
    const QRect box = boxRect();
    if (box.isEmpty()) return;
    QPainter painter(this);
    const bool placeholder = !model_->shown() && !model_->showsFallback() && model_->connected() != false;
    if (!model_->shown() && !placeholder && defaultBannerEnabled_) {
        // The house banner, its picture and its words: made once at the size
        // drawn and kept on disk, so neither its decoding, its scaling nor its
        // text layout recurs, not even at the next start.
        if (const auto source = TirakResources::bundle().url("lomarin-banner", "png")) {
            const qreal ratio = PaintedLayers::ratioOf(painter);
            // Size in device pixels: a 480x80 box at ratio 2 is made as 960x160. Size and ratio
            // are both in the key, so a resize or a screen with another ratio gets its own
            // picture.
            const QSize pixels = (QSizeF(box.size()) * ratio).toSize();
            const PictureKey key{.kind = "banner", .subject = "house", .size = pixels, .ratio = ratio};
            auto layer = TirakImages::shared().made(key, *source, [&] {
                QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(ratio);
                image.fill(Qt::transparent);
                const auto house = BannerArtwork::fallback();
                {
                    // The inner scope ends this painter before the image is returned. It paints
                    // from the origin, and the box's position is applied only when the layer is
                    // drawn.
                    QPainter face(&image);
                    const QRect inside(QPoint(), box.size());
                    paintBox(face, inside, house ? std::optional(house->firstFrame()) : std::nullopt);
                    if (house) HouseBanner::paintWords(face, inside);
                }
                return image;
            });
            if (layer) {
                // Without the ratio a 960x160 layer would be drawn at twice the box's size.
                layer->setDevicePixelRatio(ratio);
                painter.drawImage(box.topLeft(), *layer);
            }
            return;
        }
    }
    // Serves campaign banners and the placeholder, and also the house banner if its bundled file
    // is not found, then without its words.
    paintBox(painter, box, drawnPicture());
}

void AppCampaignBanner::paintBox(QPainter& painter, const QRect& box, const std::optional<QImage>& picture) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(box), cornerRadius, cornerRadius);
    // The clip is set before any fill, so the background, picture and sheen all get the rounded
    // corners.
    painter.setClipPath(clip);
    painter.fillRect(box, boxColor());

    const bool dark = AppColorScheme::isDark();
    if (picture) {
        drawFilling(painter, QRectF(box), *picture);
        return;
    }
    const bool placeholder = !model_->shown() && !model_->showsFallback() && model_->connected() != false;
    if (!placeholder) return;
    painter.fillRect(box, placeholderColor(dark));
    if (!sheenRunning()) return;
    const qreal p = sheen_.currentValue().toReal();
    // The band is 0.6 of the box wide and travels 1.6 widths per loop. In a 480 wide box it spans
    // -288 to 0 at p = 0, 96 to 384 at p = 0.5 and 480 to 768 at p = 1, so the restart does not
    // show as a jump.
    const QPointF start(box.left() + (1.6 * p - 0.6) * box.width(), box.top());
    // QRect::bottom() is the last row inside the box, so one is added to reach its edge.
    const QPointF end(box.left() + 1.6 * p * box.width(), box.bottom() + 1);
    QLinearGradient gradient(start, end);
    gradient.setColorAt(0, QColor(255, 255, 255, 0));
    gradient.setColorAt(0.5, sheenColor(dark));
    gradient.setColorAt(1, QColor(255, 255, 255, 0));
    // The whole box can be filled because the transparent end stops extend beyond the gradient,
    // leaving the placeholder colour untouched outside the band.
    painter.fillRect(box, gradient);
}

void AppCampaignBanner::mouseReleaseEvent(QMouseEvent* event)
{
    // The widget may be larger than the box; releases in the margin around it go to the base class
    // and do not count as clicks.
    if (event->button() == Qt::LeftButton && model_->clickable() && boxRect().contains(event->position().toPoint())) {
        model_->click();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace tirak
