#include "TirakCore/views/kit/IranSceneryView.h"

#include "TirakCore/platform/Preferences.h"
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
    connect(&appearance_, &AppearanceSettings::changed, this, qOverload<>(&QWidget::update));
    QPointer<IranSceneryView> self(this);
    subscription_ = defaults_.subscribe([self](const std::vector<std::string>& keys) {
        for (const auto& key : keys) {
            if (key == TirakAppearance::themeKey || key == TirakAppearance::simpleAppKey) {
                QMetaObject::invokeMethod(qApp, [self] {
                    if (self)
                        self->update();
                }, Qt::QueuedConnection);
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
    options.dark = state.dark();
    options.overMaterial = overMaterial_;
    options.reduceTransparency = state.reduceTransparency;
    options.increasedContrast = state.increasedContrast;
    paintScenery(painter, rect(), scene_, options, TirakImages::shared());
}

} // namespace tirak
