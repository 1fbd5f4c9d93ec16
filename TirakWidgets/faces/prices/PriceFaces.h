#pragma once

// The five price faces and their two shared pieces. Each paints one timeline
// entry into the content rectangle its widget gives it (inside the widget
// surface) and returns its click regions: the whole widget's link first, the
// tappable parts inside after it.

#include "TirakWidgets/faces/quotes/QuotePieces.h"
#include "TirakWidgets/timelines/TirakEntry.h"

#include <functional>

namespace tirak::widgets {

// What a face reads besides its entry.
struct PriceFaceContext {
    WidgetFamily family = WidgetFamily::systemSmall;
    QuoteStyle style;
    bool reduceMotion = false;
};

// The localisable fixed texts of the price faces.
QString estimateNoteText(bool persian);
QString lastKnownText(bool persian);
QString nextPriceText(bool persian);
QString chooseFavoritesText(bool persian);

std::vector<ClickRegion> paintSinglePriceFace(QPainter& painter, const QRectF& rect, const TirakEntry& entry,
                                              const PriceFaceContext& context);
std::vector<ClickRegion> paintSmallPriceRowsFace(QPainter& painter, const QRectF& rect, const TirakEntry& entry,
                                                 const PriceFaceContext& context);

// The next-price button of the rotating face: its capsule, and the square of
// at least 44 points that takes the click.
struct RotationButtonPlan {
    QRectF capsule;
    QRectF tappable;
    QString label; // "2/5"
};
RotationButtonPlan rotationButtonPlan(const QRectF& header, const TirakEntry& entry);
std::vector<ClickRegion> paintRotatingPriceFace(QPainter& painter, const QRectF& rect, const TirakEntry& entry,
                                                const PriceFaceContext& context);

std::vector<ClickRegion> paintMarketFace(QPainter& painter, const QRectF& rect, const TirakEntry& entry,
                                         const PriceFaceContext& context);

// The calendar part of the combined face (month title and grid), drawn at
// the top of the rectangle given; adds the regions of its days and returns
// the height it took.
using CombinedCalendar
    = std::function<double(QPainter&, const QRectF&, const TirakEntry&, std::vector<ClickRegion>& regions)>;
std::vector<ClickRegion> paintCombinedFace(QPainter& painter, const QRectF& rect, const TirakEntry& entry,
                                           const PriceFaceContext& context, const CombinedCalendar& calendar);

// Rows of up to three tiles, or the hint when there is nothing to show.
std::vector<ClickRegion> paintWidgetPriceGrid(QPainter& painter, const QRectF& rect, const TirakEntry& entry,
                                              const std::vector<MarketInstrument>& items, bool standalone,
                                              const PriceFaceContext& context);
ClickRegion paintEmptyFavoritePrices(QPainter& painter, const QRectF& rect, const PriceFaceContext& context);

} // namespace tirak::widgets
