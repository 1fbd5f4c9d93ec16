#pragma once

// What the loaded price-history chart shows and how it is read: the plot
// positions of the points, the point nearest to a pointer, the line colour,
// and the readout texts (price and date) of the point being read. Points are
// plotted from doubles; the readout writes the price the server sent, as an
// exact decimal, or the live price exactly as the price pages show it.

#include "TirakCore/kit/TirakPalette.h"
#include "TirakCore/listed/MarketHistoryPoint.h"
#include "TirakCore/market/MarketPriceDisplay.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tirak {

class HistoryReadout {
public:
    struct Position {
        double x = 0;
        double y = 0;

        bool operator==(const Position&) const = default;
    };

    // `points` is never empty and its dates increase strictly; `latestQuote`
    // is present only when the live price is the last point.
    HistoryReadout(std::vector<MarketHistoryPoint> points, std::string unitCode, bool intraday,
                   std::optional<MarketPriceDisplay> latestQuote, bool fa);
    ~HistoryReadout();
    HistoryReadout(HistoryReadout&&) noexcept;
    HistoryReadout& operator=(HistoryReadout&&) noexcept;

    const std::vector<MarketHistoryPoint>& points() const { return points_; }
    const std::string& unitCode() const { return unitCode_; }
    bool fa() const { return fa_; }

    // The point read: the selection within bounds, the last point without one.
    std::size_t displayedIndex(std::optional<std::size_t> selection) const;
    // Arrow keys and the accessibility actions move one point, within bounds.
    std::size_t stepped(std::size_t index, int direction) const;
    // Keyboard reading needs something to move between.
    bool allowsFocus() const { return points_.size() > 1; }

    // "toman", "USD", "USDT", "points", or the code itself; Persian words in Persian.
    std::string unit() const;
    // A toman series drawn red when it ended higher, green when lower; else neutral.
    AdaptiveColor lineColor() const;

    std::string valueText(std::size_t index) const;
    std::string dateText(std::size_t index) const;
    // "Price chart" and "date, price" for assistive technologies.
    std::string accessibilityLabel() const;
    std::string accessibilityValue(std::size_t index) const;

    // Plot coordinates of every point in a plot of this size: time across,
    // 8 points kept free above and below the values.
    std::vector<Position> positions(double width, double height) const;
    // The point whose date is nearest to the time under x; ties go to the later point.
    std::size_t nearestIndex(double x, double width) const;

private:
    struct Formatters;

    std::vector<MarketHistoryPoint> points_;
    std::string unitCode_;
    bool intraday_ = false;
    std::optional<MarketPriceDisplay> latestQuote_;
    bool fa_ = false;
    std::unique_ptr<Formatters> formatters_; // made on first use; readout texts are main-thread work
};

} // namespace tirak
