#pragma once

// Addresses the programs show as links or print: only web pages qualify, so a
// mistyped or hostile configuration entry never becomes a "file:" or script link.

#include <optional>
#include <string>
#include <string_view>

namespace tirak {

// The address when it is an absolute http or https URL with a host.
std::optional<std::string> webLink(std::string_view address);

// The host of a web link in its percent-encoded (ASCII) form.
std::optional<std::string> webLinkHost(std::string_view address);

} // namespace tirak
