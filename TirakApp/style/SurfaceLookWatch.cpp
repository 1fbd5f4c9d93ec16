#include "TirakApp/style/SurfaceLookWatch.h"

#include "TirakCore/kit/TirakTheme.h"
#include "TirakCore/storage/SharedSpace.h"
#include "TirakCore/views/kit/AppearanceSettings.h"

#include <QCoreApplication>
#include <QPointer>

namespace tirak {

SurfaceLookWatch::SurfaceLookWatch(QObject* owner,
                                   std::function<void(const SurfaceLook&, const SurfaceLook&)> changed)
    : QObject(owner), changed_(std::move(changed)), last_(SurfaceLook::current())
{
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

void SurfaceLookWatch::check()
{
    const SurfaceLook before = last_;
    last_ = SurfaceLook::current();
    // The theme is not part of the look: any notice repaints.
    changed_(before, last_);
}

} // namespace tirak
