/*
 * Splits an address into its parts with libcurl's URL parser, reached through curl::library().
 * parse() owns the curl handle for the length of the call and reads it through part(), where an
 * empty optional stands for a part curl could not supply.
 */
#include "TirakCore/campaigns/BannerUrl.h"

#include "TirakCore/platform/CurlLibrary.h"

#include <cctype>
#include <memory>

namespace tirak {

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl::library()->url_cleanup(url); }
};

std::optional<std::string> part(CURLU* url, CURLUPart which)
{
    char* text = nullptr;
    if (curl::library()->url_get(url, which, &text, 0) != CURLUE_OK || !text) return std::nullopt;
    std::string value(text);
    // curl allocated the text, so it is copied first and then released with curl's own free.
    curl::library()->free(text);
    return value;
}

} // namespace

std::optional<BannerUrl> BannerUrl::parse(std::string_view text)
{
    if (!curl::library()) return std::nullopt;
    std::unique_ptr<CURLU, UrlDeleter> handle(curl::library()->url());
    if (!handle) return std::nullopt;
    // A string_view need not end in a null character, which curl requires.
    const std::string copy(text);
    // Any scheme parses, so that the rules can refuse it by name.
    if (curl::library()->url_set(handle.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    BannerUrl url;
    const auto scheme = part(handle.get(), CURLUPART_SCHEME);
    if (!scheme || scheme->empty()) return std::nullopt;
    url.scheme = *scheme;
    for (char& c : url.scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    url.host = part(handle.get(), CURLUPART_HOST).value_or(std::string());
    if (const auto port = part(handle.get(), CURLUPART_PORT)) {
        try {
            url.port = std::stoi(*port);
        } catch (...) {
            // Refuses the whole address, since an empty port would be read by BannerService as the
            // default one.
            return std::nullopt;
        }
    }
    url.hasUser = part(handle.get(), CURLUPART_USER).has_value();
    url.hasPassword = part(handle.get(), CURLUPART_PASSWORD).has_value();
    url.path = part(handle.get(), CURLUPART_PATH).value_or("/");
    url.hasQuery = part(handle.get(), CURLUPART_QUERY).has_value();
    url.hasFragment = part(handle.get(), CURLUPART_FRAGMENT).has_value();
    return url;
}

} // namespace tirak
