#include "TirakCore/views/tools/MarketDataCreditsView.h"

#include "TirakCore/tools/MarketDataCredit.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QLocale>

namespace tirak {

MarketDataCreditsView::MarketDataCreditsView(bool persian, QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("about.marketCredits"));
    setLocale(QLocale(persian ? QStringLiteral("fa_IR") : QStringLiteral("en_US")));
    setLayoutDirection(persian ? Qt::RightToLeft : Qt::LeftToRight);
    setFont(TirakFonts::font(TextStyle::footnote, persian));
    setWordWrap(true);
    setAlignment(Qt::AlignLeading | Qt::AlignTop);
    // Rich text only for the links: every title and address in it is escaped,
    // and only http(s) addresses become links.
    setTextFormat(Qt::RichText);
    setText(QString::fromStdString(MarketDataCredit::richText(persian)));
    setOpenExternalLinks(true);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
}

} // namespace tirak
