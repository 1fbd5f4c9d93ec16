#pragma once

// The application state of a scene's pictures: preferences in a temporary
// folder, set to the scene's language, a board in the same folder, quiet
// widget reloads, price sources that never answer and the scene's fixed
// clock. The state, the folder and the preferences belong to the scene's
// outer widget and go with it.

#include "tools/screenshots/Scene.h"

#include "TirakApp/campaigns/AppCampaignBanner.h"
#include "TirakApp/state/AppState.h"
#include "TirakCore/history/MarketHistorySeries.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace tirak {
class AppearanceSettings;
}

namespace tirak::screenshots {

struct SceneState {
    SceneState();
    ~SceneState();

    QTemporaryDir folder;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<AppearanceSettings> appearance; // made by the scenes that need it
    AppState* state = nullptr;
};

struct SceneStateOptions {
    // Fills the board before the state reads it.
    std::function<void(TaskBoardStore& board)> tasks;
    // The personal calendars' store; none: the state builds its own.
    std::shared_ptr<PersonalEventStore> events;
    // Sets what the prices start from.
    std::function<void(PriceModel::Dependencies& prices)> prices;
    // Runs once the preferences exist, before the state reads them.
    std::function<void(SceneState& scene)> prepare;
};

SceneState& makeSceneState(const SceneContext& c, QWidget& owner, const SceneStateOptions& options);

// Shows `outer` off screen at `size` in the scene's locale and direction.
void showScene(const SceneContext& c, QWidget& outer, QSize size);

// Thirty days of the instrument's price in its own unit (points for an
// index, toman otherwise), climbing gently to its price in the fixture
// snapshot at `now`: the chart, its readout and the card show one price.
MarketHistoryResult fixtureHistory(const MarketInstrument& item, MarketHistoryRange range, Date now);

// A banner slot's server that offers nothing: the slot shows the house banner.
class NoBannerOffers final : public BannerSlotBackend {
public:
    void serve(BannerPlacement, std::stop_token, std::function<void(BannerResult<std::optional<BannerOffer>>)> done) override
    {
        done(std::optional<BannerOffer>());
    }
    void artwork(const BannerOffer&, std::stop_token, std::function<void(std::shared_ptr<const BannerArtwork>)>) override {}
    void impression(const BannerOffer&, std::stop_token, std::function<void(bool)>) override {}
    void follow(const BannerOffer&, Present, std::stop_token, std::function<void(bool)>) override {}
};

// Timers that never fire, so a banner stays as it is first drawn.
class StillTimers final : public MainTimers {
public:
    std::unique_ptr<Handle> after(std::chrono::microseconds, std::function<void()>) override
    {
        return std::make_unique<Handle>();
    }
};

} // namespace tirak::screenshots
