#include "TirakWidgets/host/HostTexts.h"

#include "TirakCore/storage/SharedSpace.h"

#include <QWidget>

namespace tirak::widgets {

bool hostIsPersian()
{
    const auto chosen = SharedSpace::defaults().string("language");
    if (chosen == "fa") return true;
    if (chosen == "en") return false;
    return QLocale().language() == QLocale::Persian;
}

void followHostLanguage(QWidget& window)
{
    const bool persian = hostIsPersian();
    window.setLayoutDirection(persian ? Qt::RightToLeft : Qt::LeftToRight);
    window.setLocale(persian ? QLocale(QLocale::Persian, QLocale::Iran) : QLocale(QLocale::English, QLocale::UnitedStates));
}

} // namespace tirak::widgets
