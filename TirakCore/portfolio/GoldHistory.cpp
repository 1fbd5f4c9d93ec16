/*
 * Decodes a labelled series of dated closes and tells whether its labels name one particular
 * series. The two steps are separate: decode accepts labels of any text, so a caller who needs
 * that series must ask isDailyDollarOunce afterwards.
 */
#include "TirakCore/portfolio/GoldHistory.h"

#include "TirakCore/platform/Json.h"

namespace tirak {

std::optional<GoldHistory> GoldHistory::decode(std::string_view body)
{
    const auto root = parseJson(body);
    if (!root || !root->is_object()) return std::nullopt;
    auto symbol = stringValue(member(*root, "symbol"));
    auto interval = stringValue(member(*root, "interval"));
    auto currency = stringValue(member(*root, "currency"));
    auto unit = stringValue(member(*root, "unit"));
    const Json* points = member(*root, "points");
    if (!symbol || !interval || !currency || !unit || !points || !points->is_array()) return std::nullopt;

    GoldHistory history{std::move(*symbol), std::move(*interval), std::move(*currency), std::move(*unit), {}};
    history.points.reserve(points->size());
    for (const Json& point : *points) {
        auto date = stringValue(member(point, "d"));
        const auto close = decimalValue(member(point, "c"));
        // One point without a date or a readable close rejects the whole answer; an empty array
        // gives a history without points.
        if (!date || !close) return std::nullopt;
        history.points.push_back({std::move(*date), *close});
    }
    return history;
}

bool GoldHistory::isDailyDollarOunce() const
{
    // Exact comparison: "usd" or "Daily" would not match.
    return symbol == "XAUUSD" && interval == "daily" && currency == "USD" && unit == "troy_oz";
}

} // namespace tirak
