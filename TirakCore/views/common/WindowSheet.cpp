#include "TirakCore/views/common/WindowSheet.h"

namespace tirak {

WindowSheet::WindowSheet(QWidget* parent) : QDialog(parent, Qt::Sheet | Qt::Dialog)
{
    // QDialog closes on Escape through reject(); keep it that way.
    setWindowModality(Qt::WindowModal);
    if (parent) {
        setLayoutDirection(parent->layoutDirection());
        setLocale(parent->locale());
    }
}

void WindowSheet::present()
{
    show();
    raise();
    activateWindow();
}

} // namespace tirak
