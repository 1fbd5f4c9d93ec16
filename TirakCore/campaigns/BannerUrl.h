#pragma once

// The parts of an address the banner rules look at, read with the parser
// libcurl connects with, so that what is checked is what is fetched.

#include <optional>
#include <string>
#include <string_view>

namespace tirak {

struct BannerUrl {
    std::string scheme; // lower case
    std::string host;   // as written (IPv6 in brackets)
    std::optional<int> port;
    bool hasUser = false;
    bool hasPassword = false;
    std::string path; // "/" when none was written
    bool hasQuery = false;
    bool hasFragment = false;

    // None when the text is not an absolute URL with a scheme.
    static std::optional<BannerUrl> parse(std::string_view text);
};

} // namespace tirak
