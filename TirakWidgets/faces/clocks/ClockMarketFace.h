#pragma once

// The face of both clock widgets: a square clock at the leading side and a
// column of one to three price cards beside it. A tap on a card opens the
// prices page at that price, a tap elsewhere the prices page.

#include "TirakCore/kit/TirakTheme.h"
#include "TirakWidgets/faces/clocks/DeviceClocks.h"
#include "TirakWidgets/faces/quotes/QuotePieces.h"
#include "TirakWidgets/timelines/TirakEntry.h"

#include <vector>

namespace tirak::widgets {

enum class ClockStyle { digital, analog };

struct ClockFacePlan {
    QRectF clock;              // the clock's square
    std::vector<QRectF> cards; // top to bottom
    bool compact = false;      // under 150 points high: smaller three-price cards
};

// The first three selected prices.
std::vector<MarketInstrument> clockPrices(const TirakEntry& entry);
// Clock and cards in a face of `size`: inset 8, spacing 8 between clock and
// cards and 4 between cards; the clock leads (left in English, right in Persian).
ClockFacePlan clockFacePlan(QSizeF size, int cards, bool persian);

struct ClockFaceOptions {
    ClockStyle style = ClockStyle::digital;
    std::optional<Date> clockDate; // none: the clock follows the present
    bool liveSeconds = false;
    bool legacy = false;           // the legacy set's cards and background
    bool reduceTransparency = false;
    bool simpleWidgets = false;    // the shared "appearance.simpleWidgets"
    TirakTheme theme = TirakTheme::iran;
};

// Paints the cards and the clock (the surface or the legacy background
// behind them is painted first by the caller, see clockFaceBackground).
FaceResult paintClockMarketFace(QPainter& painter, const QRectF& rect, const TirakEntry& entry,
                                const ClockFaceOptions& options, const QuoteStyle& style,
                                const DeviceClockContext& clock);

// Whether the background style lets artwork show: illustrated, or following
// the application while it does not ask for simple widgets.
bool backgroundAllowsArtwork(WidgetBackgroundStyle background, bool simpleWidgets);

// The legacy set's own background: the paper and, with three prices and
// artwork allowed, the theme scene.
void paintLegacyClockBackground(QPainter& painter, const QRectF& rect, const TirakEntry& entry,
                                const ClockFaceOptions& options, bool dark);

} // namespace tirak::widgets
