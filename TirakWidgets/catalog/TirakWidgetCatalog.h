#pragma once

// The widget bundle: the nine configurable widgets in gallery order and their
// two interactive intents, or, in the compatibility mode, the legacy set.

#include "TirakWidgets/host/WidgetBundleInterface.h"
#include "TirakWidgets/timelines/RotatingPriceTimeline.h"
#include "TirakWidgets/timelines/WidgetWorld.h"

#include <memory>
#include <vector>

namespace tirak::widgets {

class TirakWidgetCatalog final : public WidgetBundleInterface {
public:
    // Without a world, initialize() builds the one of the host's process.
    explicit TirakWidgetCatalog(std::shared_ptr<WidgetWorld> world = nullptr);
    ~TirakWidgetCatalog() override;

    void initialize(WidgetHostServices& host) override;
    std::vector<const WidgetKind*> kinds() const override;
    void perform(const WidgetIntent& intent, IntentCallback done) override;

    const std::shared_ptr<WidgetWorld>& world() const { return world_; }

private:
    void build();

    WidgetHostServices* host_ = nullptr;
    std::shared_ptr<WidgetWorld> world_;
    std::shared_ptr<PriceRotationStore> rotations_;
    std::vector<std::unique_ptr<WidgetKind>> kinds_;
    std::vector<std::unique_ptr<WidgetKind>> legacyKinds_;
};

} // namespace tirak::widgets
