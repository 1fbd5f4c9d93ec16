/*
 * Shows a scene's illustration as a page backdrop and keeps the drawn page as one image. Settings
 * changes, preference writes and a new scene only request a repaint. paintEvent then reads the
 * current inputs, joins them into a key and redraws the image only when that key differs from the
 * cached one. Whatever can alter the drawing must therefore be part of the key, or a stale page
 * stays on screen.
 */
#include "TirakCore/views/kit/IranSceneryView.h"

#include "TirakCore/platform/Preferences.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/AppearanceSettings.h"
#include "TirakCore/views/kit/ArtworkPainters.h"
#include "TirakCore/views/kit/TirakImages.h"

#include <QPainter>
#include <QPointer>
#include <QApplication>

namespace tirak {

IranSceneryView::IranSceneryView(IranScene scene, bool overMaterial, Preferences& defaults,
                                 AppearanceSettings& appearance, QWidget* parent)
    : QWidget(parent)
    , scene_(scene)
    , overMaterial_(overMaterial)
    , defaults_(defaults)
    , appearance_(appearance)
{
    // Decoration only: no clicks, nothing for accessibility.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("iranScenery"));
    // A new palette repaints by itself; the settings bring the accessibility wishes.
    connect(&appearance_, &AppearanceSettings::changed, this, qOverload<>(&QWidget::update));
    QPointer<IranSceneryView> self(this);
    // The callback holds a QPointer, not a bare `this`, because the queued call below can run
    // after the view is gone.
    subscription_ = defaults_.subscribe([self](const std::vector<std::string>& keys) {
        for (const auto& key : keys) {
            if (key == TirakAppearance::themeKey || key == TirakAppearance::simpleAppKey) {
                // Queued on the application object, so the widget is tested and updated on the
                // application's thread, whichever thread reports the write.
                QMetaObject::invokeMethod(qApp, [self] {
                    if (self)
                        self->update();
                }, Qt::QueuedConnection);
                // One repaint covers the whole batch of keys.
                return;
            }
        }
    });
}

IranSceneryView::~IranSceneryView()
{
    defaults_.unsubscribe(subscription_);
}

void IranSceneryView::setScene(IranScene scene)
{
    scene_ = scene;
    update();
}

void IranSceneryView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const AppearanceState& state = appearance_.state();
    SceneryOptions options;
    options.theme = TirakAppearance::theme(defaults_);
    options.simpleApp = TirakAppearance::simpleApp(defaults_);
    options.dark = AppColorScheme::isDark(*this);
    options.overMaterial = overMaterial_;
    options.reduceTransparency = state.reduceTransparency;
    options.increasedContrast = state.increasedContrast;
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // The five flags close the key as 0 or 1: a 400x300 view at ratio 2 with only `dark` set ends
    // in "|2|800x600|01000".
    const QString key = QStringLiteral("%1|%2|%3x%4|%5%6%7%8%9")
                            .arg(QString::fromStdString(options.theme.resourceName(scene_)))
                            .arg(ratio)
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(options.simpleApp)
                            .arg(options.dark)
                            .arg(options.overMaterial)
                            .arg(options.reduceTransparency)
                            .arg(options.increasedContrast);
    if (key != cachedKey_ || cached_.isNull()) {
        cached_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        cached_.fill(Qt::transparent);
        // With the ratio set before the painter opens, the scene is laid out in the widget's own
        // units yet fills every device pixel.
        cached_.setDevicePixelRatio(ratio);
        QPainter page(&cached_);
        page.setRenderHint(QPainter::SmoothPixmapTransform);
        paintScenery(page, QRectF(QPointF(), QSizeF(size())), scene_, options, TirakImages::shared());
        page.end();
        cachedKey_ = key;
    }
    painter.drawImage(QPointF(), cached_);
}

} // namespace tirak
