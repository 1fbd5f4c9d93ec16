/*
 * Decodes a chart history answer in one pass over its times and one over its closes. A wrong shape
 * or an unreadable time rejects the whole answer.
 */
#include "TirakCore/portfolio/CandleHistory.h"

#include "TirakCore/platform/Json.h"

namespace tirak {

std::optional<CandleHistory> CandleHistory::decode(std::string_view body)
{
    const auto root = parseJson(body);
    if (!root || !root->is_object()) return std::nullopt;
    auto status = stringValue(member(*root, "s"));
    const Json* times = member(*root, "t");
    const Json* closes = member(*root, "c");
    // Only the presence of a status is required; judging its text is left to the caller.
    if (!status || !times || !times->is_array() || !closes || !closes->is_array()) return std::nullopt;

    CandleHistory history{std::move(*status), {}, {}};
    history.t.reserve(times->size());
    for (const Json& time : *times) {
        const auto seconds = integerValue(time);
        if (!seconds) return std::nullopt;
        history.t.push_back(*seconds);
    }
    history.c.reserve(closes->size());
    // An unreadable close keeps its place as none, so later closes do not shift against their
    // times.
    for (const Json& close : *closes) history.c.push_back(decimalFromNumberOrText(close));
    return history;
}

} // namespace tirak
