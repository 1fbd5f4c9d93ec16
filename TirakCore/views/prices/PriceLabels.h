#pragma once

// The captions that explain how to read a price: its unit, what its change
// is measured against, what its time means, and why it may be old.

#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/market/MarketPriceDisplay.h"

#include <QString>

#include <optional>

class QColor;

namespace tirak {

QString marketUnit(const MarketInstrument& item, bool fa);
QString marketChangeLabel(const MarketInstrument& item, const MarketPriceDisplay& quote, bool fa);
QString marketTimeLabel(const MarketInstrument& item, const MarketPriceDisplay& quote, bool fa);

// The freshness explanation of the quote-information popover.
QString marketQuoteStatus(const MarketInstrument& item, const MarketPriceDisplay& quote,
                          std::optional<Date> checkedAt, bool fa);

// A date of the popover: Solar Hijri with Persian digits in Persian; in the
// user's zone for crypto assets, in Tehran for everything else.
QString marketQuoteDate(const MarketInstrument& item, Date date, bool withTime, bool fa);

// The colour a price movement is drawn in; the muted text colour when none.
QColor marketMovementColor(const MarketPriceDisplay& quote, bool dark);

} // namespace tirak
