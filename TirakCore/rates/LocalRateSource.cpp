/*
 * Maps each local rate source to its names and its configured site address through one table
 * indexed by the enum value. The raw text serves both as the parse key and as the non-Persian
 * name, so changing it changes what fromRawValue accepts.
 */
#include "TirakCore/rates/LocalRateSource.h"

#include "TirakCore/market/EnumCases.h"
#include "TirakCore/platform/Configuration.h"

#include <ostream>

namespace tirak {

namespace {

struct SourceText {
    std::string_view raw;
    std::string_view persian;
    std::string_view siteService; // configuration entry of the site's root page
};

// Rows must follow the order of LocalRateSource::Value, because value_ is used directly as the
// index.
constexpr std::array<SourceText, 2> sourceTexts{{
    {"NerkhAra", "نرخ\u200cآرا", "nerkhAraSite"},
    {"Nerkhsanj", "نرخ\u200cسنج", "nerkhsanjSite"},
}};

constexpr auto allSources = detail::enumCases<LocalRateSource, sourceTexts.size()>();

} // namespace

std::optional<LocalRateSource> LocalRateSource::fromRawValue(std::string_view text)
{
    for (LocalRateSource source : allSources)
        if (source.rawValue() == text) return source;
    return std::nullopt;
}

std::string_view LocalRateSource::rawValue() const { return sourceTexts[value_].raw; }

std::string_view LocalRateSource::name(bool persian) const
{
    return persian ? sourceTexts[value_].persian : sourceTexts[value_].raw;
}

std::optional<std::string> LocalRateSource::url() const
{
    return Configuration::current().service(sourceTexts[value_].siteService);
}

std::ostream& operator<<(std::ostream& out, LocalRateSource source) { return out << source.rawValue(); }

} // namespace tirak
