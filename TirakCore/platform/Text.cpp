/*
 * Converts through ICU's UTF-16 strings, so ill-formed UTF-8 comes back as U+FFFD and the length
 * may change: "ß" upper-cases to "SS".
 */
#include "TirakCore/platform/Text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace tirak {

std::string upperCased(std::string_view text)
{
    // toUTF8String appends, so this must start empty.
    std::string result;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toUpper(icu::Locale::getRoot())
        .toUTF8String(result);
    return result;
}

std::string lowerCased(std::string_view text)
{
    std::string result;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(result);
    return result;
}

} // namespace tirak
