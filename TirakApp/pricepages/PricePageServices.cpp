#include "TirakApp/pricepages/PricePageServices.h"

#include "TirakApp/campaigns/AppCampaignBanner.h"
#include "TirakApp/state/MainThread.h"
#include "TirakApp/state/AppState.h"
#include "TirakCore/views/kit/AppearanceSettings.h"

namespace tirak {

PricePageServices PricePageServices::production(AppState& state)
{
    PricePageServices services;
    services.defaults = &state.preferences();
    services.appearance = &AppearanceSettings::instance();
    services.banner = [](bool fa, QWidget* parent) {
        return new AppCampaignBanner(BannerPlacement::priceDetail, fa, parent);
    };
    // On the network pool, which the application waits for as it ends, so no
    // load is left running over the statics being torn down.
    services.history.runner = runNetworkJob;
    return services;
}

} // namespace tirak
