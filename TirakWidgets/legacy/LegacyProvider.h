#pragma once

// The legacy widget set's one provider: no configuration, every widget shows
// the user's favourite prices (topped up from the default favourites), the
// month, the day's events or the task board, in the application's language.
// The clock widgets of the set take the favourites the same way.

#include "TirakWidgets/timelines/ClockPriceTimeline.h"
#include "TirakWidgets/timelines/RotatingPriceTimeline.h"

#include <memory>
#include <string_view>

namespace tirak::widgets {

enum class LegacyKind { calendar, asset, rows, rotating, market, combined, board };

inline constexpr std::array<LegacyKind, 7> allLegacyKinds{LegacyKind::calendar, LegacyKind::asset, LegacyKind::rows,
                                                           LegacyKind::rotating, LegacyKind::market,
                                                           LegacyKind::combined, LegacyKind::board};

// The kind string shared with the configurable widget of the same purpose.
std::string_view legacyKindID(LegacyKind kind);
std::vector<WidgetFamily> legacyKindSizes(LegacyKind kind);
// The gallery name before translation.
QString legacyDisplayName(LegacyKind kind);
bool isPriceKind(LegacyKind kind);

// The favourites, then the default favourites they leave out.
std::vector<MarketInstrument> legacyCandidates(const std::vector<MarketInstrument>& favorites);

class LegacyProvider {
public:
    static constexpr std::chrono::seconds dayRefresh{1800};
    static constexpr int turns = 24;

    LegacyProvider(LegacyKind kind, std::shared_ptr<const WidgetWorld> world, std::shared_ptr<PriceRotationStore> rotations);

    TirakEntry placeholder() const;
    TirakEntry snapshot(bool preview) const;
    EntryTimeline<TirakEntry> timeline() const;
    // The entry of the kind at `at`; never fails.
    TirakEntry entry(Date at, bool refresh) const;

private:
    LegacyKind kind_;
    std::shared_ptr<const WidgetWorld> world_;
    std::shared_ptr<PriceRotationStore> rotations_;
};

class LegacyClockPriceProvider {
public:
    explicit LegacyClockPriceProvider(std::shared_ptr<const WidgetWorld> world) : world_(std::move(world)) {}

    ClockPriceEntry placeholder() const;
    ClockPriceEntry snapshot(bool preview) const;
    EntryTimeline<ClockPriceEntry> timeline() const;
    TirakEntry load(bool refresh) const;

private:
    std::shared_ptr<const WidgetWorld> world_;
};

} // namespace tirak::widgets
