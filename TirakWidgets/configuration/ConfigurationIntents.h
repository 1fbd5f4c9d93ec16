#pragma once

// The configurations of the widgets, read from what the host stored for an
// instance. A stored value that is not one of a parameter's values reads as
// unset, so a damaged or older configuration falls back to the defaults.

#include "TirakCore/market/MarketInstrument.h"
#include "TirakWidgets/configuration/WidgetAppearance.h"
#include "TirakWidgets/configuration/WidgetInstrumentChoice.h"
#include "TirakWidgets/host/WidgetBundleInterface.h"

#include <optional>
#include <string>
#include <vector>

namespace tirak::widgets {

// Parameter ids of the stored configurations.
namespace parameter {
inline const QString appearance = QStringLiteral("appearance");
inline const QString background = QStringLiteral("background");
inline const QString asset = QStringLiteral("asset");
inline const QString first = QStringLiteral("first");
inline const QString second = QStringLiteral("second");
inline const QString third = QStringLiteral("third");
inline const QString fourth = QStringLiteral("fourth");
inline const QString fifth = QStringLiteral("fifth");
inline const QString prices = QStringLiteral("prices");
} // namespace parameter

// The calendar and task board widgets.
struct WidgetAppearanceIntent {
    std::optional<WidgetAppearance> appearance;
    std::optional<WidgetBackgroundStyle> background;

    static WidgetAppearanceIntent from(const WidgetConfiguration& configuration);
    WidgetAppearance resolvedAppearance() const { return appearance.value_or(WidgetAppearance::system); }
    WidgetBackgroundStyle resolvedBackground() const { return background.value_or(WidgetBackgroundStyle::followApp); }
};

// The single-price widget.
struct AssetSelection : WidgetAppearanceIntent {
    WidgetAsset asset = WidgetAsset::tether();

    static AssetSelection from(const WidgetConfiguration& configuration);
    // The configured instrument; Tether for a retired coin.
    MarketInstrument instrument() const;
};

// The market prices, calendar-and-markets and price-list widgets.
struct ThreePricesIntent : WidgetAppearanceIntent {
    std::optional<WidgetMarketInstrument> first;
    std::optional<WidgetMarketInstrument> second;
    std::optional<WidgetMarketInstrument> third;

    static ThreePricesIntent from(const WidgetConfiguration& configuration);
    // The favourites topped up from the initial favourites, first three.
    static std::vector<MarketInstrument> defaults(const std::vector<MarketInstrument>& favorites);
    // The shown instruments: the slots without retired coins or repeats,
    // empty slots refilled from the default trio.
    std::vector<MarketInstrument> instruments(const std::vector<MarketInstrument>& favorites) const;
    // The proposed initial value of slot `position` (0, 1 or 2).
    static std::optional<WidgetMarketInstrument> defaultResult(const std::vector<MarketInstrument>& favorites,
                                                               int position);
};

// The two clock widgets.
struct ClockPricesIntent : WidgetAppearanceIntent {
    std::optional<std::vector<std::string>> prices; // entity identifiers

    static ClockPricesIntent from(const WidgetConfiguration& configuration);
    // The known instruments without repeats, at most three, USD when none.
    std::vector<MarketInstrument> instruments() const;
};

// The rotating price widget.
struct RotatingPricesIntent : WidgetAppearanceIntent {
    WidgetMarketInstrument first = WidgetMarketInstrument::usd();
    WidgetMarketInstrument second = WidgetMarketInstrument::tether();
    WidgetMarketInstrument third = WidgetMarketInstrument::bitcoin();
    std::optional<WidgetMarketInstrument> fourth;
    std::optional<WidgetMarketInstrument> fifth;

    static RotatingPricesIntent from(const WidgetConfiguration& configuration);
    // The slots in order, retired coins skipped, repeats kept.
    std::vector<MarketInstrument> instruments() const;
};

// The choices of the clock widgets' instrument query.
namespace ClockPriceQuery {
// The instruments of the identifiers, in order with repeats; unknown ones skipped.
std::vector<MarketInstrument> entities(const std::vector<std::string>& identifiers);
// Every catalogue instrument, each category's favourites first.
std::vector<MarketInstrument> suggestedEntities(const std::vector<MarketInstrument>& favorites);
// Catalogue order, no precedence for favourites; a query without terms matches all.
std::vector<MarketInstrument> entities(const QString& matching);
MarketInstrument defaultResult();
} // namespace ClockPriceQuery

} // namespace tirak::widgets
