#include "TirakCore/campaigns/BannerOffer.h"

#include "TirakCore/campaigns/BannerUrl.h"
#include "TirakCore/platform/Json.h"

#include <cmath>

namespace tirak {

std::string prefixOfCharacters(std::string_view text, std::size_t count)
{
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Each character starts at a byte that is not a continuation byte.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == count) return std::string(text.substr(0, i));
            ++seen;
        }
    }
    return std::string(text);
}

std::optional<BannerOffer> BannerOffer::decode(std::string_view body)
{
    const auto json = parseJson(body);
    if (!json || !json->is_object()) return std::nullopt;
    auto token = stringValue(member(*json, "token"));
    auto image = stringValue(member(*json, "image_url"));
    const auto hasLink = boolValue(member(*json, "has_link"));
    auto alt = stringValue(member(*json, "alt"));
    const auto expires = doubleValue(member(*json, "expires_at"));
    if (!token || !image || !hasLink || !alt || !expires || !std::isfinite(*expires)) return std::nullopt;
    // A text that does not form a URL does not decode.
    if (!BannerUrl::parse(*image)) return std::nullopt;
    // Far outside any real expiry; keeps the conversion to microseconds in range.
    if (std::fabs(*expires) > 1e11) return std::nullopt;

    BannerOffer offer;
    offer.token = std::move(*token);
    offer.imageURL = std::move(*image);
    offer.hasLink = *hasLink;
    offer.alt = prefixOfCharacters(*alt, maxAltLength);
    offer.expiresAt = dateFromSecondsSince1970(*expires);
    return offer;
}

} // namespace tirak
