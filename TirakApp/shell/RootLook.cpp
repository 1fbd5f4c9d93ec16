/*
 * Gives a root widget the look its children inherit where they set nothing themselves, and empties
 * Qt's application-wide pixmap cache after a rebuild.
 */
#include "TirakApp/shell/RootLook.h"

#include "TirakApp/style/SurfaceLook.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QLocale>
#include <QPixmapCache>
#include <QWidget>

namespace tirak {

void applyRootLook(QWidget* root, bool fa)
{
    root->setLayoutDirection(fa ? Qt::RightToLeft : Qt::LeftToRight);
    root->setLocale(QLocale(fa ? QStringLiteral("fa_IR") : QStringLiteral("en_US")));
    root->setFont(TirakFonts::font(TextStyle::body, fa));
    // Starting from the root's present palette keeps the colour roles not set below.
    QPalette palette = root->palette();
    const QColor jade = TirakColors::jade(SurfaceLook::current().dark);
    palette.setColor(QPalette::Highlight, jade);
    palette.setColor(QPalette::Link, jade);
    root->setPalette(palette);
}

void releaseOldLook()
{
    QPixmapCache::clear();
}

} // namespace tirak
