#pragma once

// One banner the server offers for a placement, read strictly from its JSON.

#include "TirakCore/platform/Clock.h"

#include <optional>
#include <string>
#include <string_view>

namespace tirak {

struct BannerOffer {
    // Assistive technologies read the text; a longer one is cut to this many characters.
    static constexpr std::size_t maxAltLength = 500;

    std::string token;    // the server's handle, sent back with every event
    std::string imageURL; // where the artwork is downloaded from
    bool hasLink = false; // whether a click leads somewhere
    std::string alt;      // the banner's description for assistive technologies
    Date expiresAt{};     // when the offer ends

    // None when a member is missing or mistyped ("expires_at" is a number of
    // seconds since 1970, fractions allowed); other members are ignored.
    static std::optional<BannerOffer> decode(std::string_view body);

    bool operator==(const BannerOffer&) const = default;
};

// The first `count` Unicode characters of UTF-8 text.
std::string prefixOfCharacters(std::string_view text, std::size_t count);

} // namespace tirak
