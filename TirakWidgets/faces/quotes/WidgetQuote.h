#pragma once

// One price as a widget shows it: the instrument, its display for the entry's
// moment and the widget's language. Also the deep links into the prices page,
// the short names widgets use, and the spoken text of a quote.

#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/market/MarketPriceDisplay.h"
#include "TirakWidgets/timelines/TirakEntry.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace tirak::widgets {

struct WidgetQuote {
    MarketInstrument item;
    MarketPriceDisplay price;
    bool persian = false;

    // The instrument's display at the entry's date and in its language.
    static WidgetQuote of(const TirakEntry& entry, const MarketInstrument& item);

    // A price without a quote time is unavailable ("—").
    bool available() const { return price.asOf.has_value(); }
    // The line under the amount: the secondary text, unless it is absent or
    // only a placeholder beginning with "—".
    std::optional<QString> shownSecondary() const;
    // The accessibility label.
    QString spoken() const;
};

// What a quote's change is measured against, in the quote's language.
QString changeBasis(const WidgetQuote& quote);

// "Unavailable" / "در دسترس نیست".
QString unavailableText(bool persian);

// The short name shown on widgets.
QString widgetInstrumentName(const MarketInstrument& item, bool persian);

// "lomarin://prices", and that link followed by one path component naming
// the instrument, percent-encoded so that any id survives the trip.
const QUrl& pricesURL();
QUrl priceURL(const MarketInstrument& item);

} // namespace tirak::widgets
