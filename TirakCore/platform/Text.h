#pragma once

#include <string>
#include <string_view>

namespace tirak {

// Full Unicode upper-casing independent of the user's locale (ICU's root locale),
// for ids and codes that outside sources write in any case.
std::string upperCased(std::string_view text);
// The same for lower case: resource names built from ids ("listed-ir-tedpix").
std::string lowerCased(std::string_view text);

} // namespace tirak
