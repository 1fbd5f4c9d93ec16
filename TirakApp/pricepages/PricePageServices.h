#pragma once

// What the prices page and its detail sheet draw on besides the application
// state: the shared preferences, the appearance, the clock of their 30-second
// timelines, the history loader, the campaign banner and the share sheet's
// hooks. Production uses the live ones; tests and screenshots inject others.

#include "TirakCore/history/MarketHistoryChartModel.h"
#include "TirakCore/platform/Clock.h"
#include "TirakCore/views/prices/MarketShareSheet.h"

#include <functional>
#include <memory>

class QWidget;

namespace tirak {

class AppCampaignBanner;
class AppState;
class AppearanceSettings;
class Preferences;

struct PricePageServices {
    Preferences* defaults = nullptr; // "markets.listLayout", "appearance.simplePriceCards"
    AppearanceSettings* appearance = nullptr;
    std::shared_ptr<Clock> clock = Clock::system();
    MarketHistoryChartModel::Options history; // none: the live history service
    // The banner of the detail sheet; none shows no banner.
    std::function<AppCampaignBanner*(bool fa, QWidget* parent)> banner;
    MarketShareSheet::Hooks share;

    // The state's preferences, the process's appearance, the live banner.
    static PricePageServices production(AppState& state);
};

} // namespace tirak
