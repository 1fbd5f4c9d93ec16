#pragma once

// The outside sources of the market data, each with a link to its page, for
// the credits of the About panel: the providers, then the rate site's page of
// every instrument it covers. Built on demand from constants, the catalogue
// and the configured site addresses; nothing is fetched.

#include <optional>
#include <string>
#include <vector>

namespace tirak {

struct MarketDataCredit {
    std::string id;    // a provider key or an instrument id
    std::string title; // in the requested language
    // The page the title links to: an http(s) address, none while the
    // configuration leaves the site's address empty (the title then stands alone).
    std::optional<std::string> url;

    bool operator==(const MarketDataCredit&) const = default;

    // The 12 providers in their fixed order, the same ids in both languages.
    static std::vector<MarketDataCredit> providers(bool persian);
    // One credit per catalogue instrument with a page on the NerkhAra site.
    static std::vector<MarketDataCredit> rates(bool persian);

    // The credits as rich text: each list under its heading, titles escaped,
    // links only to web pages.
    static std::string richText(bool persian);
};

} // namespace tirak
