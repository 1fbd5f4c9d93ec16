#include "TirakApp/style/SurfaceLookWatch.h"

#include "TirakCore/kit/TirakTheme.h"
#include "TirakCore/storage/SharedSpace.h"
#include "TirakCore/views/kit/AppearanceSettings.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

namespace tirak {

SurfaceLookWatch::SurfaceLookWatch(QWidget* owner,
                                   std::function<void(const SurfaceLook&, const SurfaceLook&)> changed)
    : QObject(owner), changed_(std::move(changed)), last_(SurfaceLook::current())
{
    // Light or dark arrives as the owner's new palette; the settings' own
    // notice is for the accessibility wishes.
    owner->installEventFilter(this);
    connect(&AppearanceSettings::instance(), &AppearanceSettings::changed, this, &SurfaceLookWatch::check);
    QPointer<SurfaceLookWatch> self(this);
    subscription_ = SharedSpace::defaults().subscribe([self](const std::vector<std::string>& keys) {
        for (const auto& key : keys) {
            if (key == TirakAppearance::themeKey || key == TirakAppearance::simpleAppKey) {
                // Preference callbacks may come from the watch thread.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self] {
                        if (self)
                            self->check();
                    },
                    Qt::QueuedConnection);
                return;
            }
        }
    });
}

SurfaceLookWatch::~SurfaceLookWatch()
{
    SharedSpace::defaults().unsubscribe(subscription_);
}

bool SurfaceLookWatch::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        checkSoon();
    return false;
}

void SurfaceLookWatch::checkSoon()
{
    // A new application palette reaches widget after widget in one pass,
    // which a window rebuilt halfway through would cut short.
    if (checkPending_)
        return;
    checkPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            checkPending_ = false;
            check();
        },
        Qt::QueuedConnection);
}

void SurfaceLookWatch::check()
{
    const SurfaceLook before = last_;
    last_ = SurfaceLook::current();
    // The theme is not part of the look: any notice repaints.
    changed_(before, last_);
}

} // namespace tirak
