#pragma once

// The price search: a query in Persian or English, with Arabic or Persian
// letter forms, is normalised and split into terms; an instrument matches when
// its search text holds every term.

#include "TirakCore/market/MarketCategory.h"
#include "TirakCore/market/MarketInstrument.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tirak {

class MarketSearch {
public:
    // One non-empty group of results.
    struct Section {
        MarketCategory id;
        std::vector<MarketInstrument> items;

        bool operator==(const Section&) const = default;
    };

    explicit MarketSearch(std::string_view query);

    const std::vector<std::string>& terms() const { return terms_; }
    // No terms: an empty or all-blank query, which matches everything.
    bool isEmpty() const { return terms_.empty(); }
    bool matches(const MarketInstrument& instrument) const;

    // For each category in order, the matching instruments of the list that
    // `orderedBy` gives for it; categories left empty are omitted.
    std::vector<Section> sections(const std::function<std::vector<MarketInstrument>(MarketCategory)>& orderedBy) const;

private:
    std::vector<std::string> terms_;
};

} // namespace tirak
