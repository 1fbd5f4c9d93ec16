/*
 * Builds the list of data sources from a fixed provider table and the instrument catalogue, then
 * renders it as HTML. Addresses are read from the current configuration on each call, so the same
 * call can return different links once the configuration changes. A provider without a usable
 * address stays in the list as plain text, while an instrument without a usable page is left out.
 */
#include "TirakCore/tools/MarketDataCredit.h"

#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/platform/Configuration.h"
#include "TirakCore/portfolio/MarketYearArchive.h"
#include "TirakCore/tools/MarketShareContent.h"
#include "TirakCore/tools/WebLink.h"

#include <QString>

#include <array>
#include <string_view>

namespace tirak {

namespace {

struct Provider {
    std::string_view id;
    std::string_view english;
    std::string_view persian;
    std::string_view site;        // the configured service address
    std::string_view englishPath; // after the site's root
    std::string_view persianPath;
};

// Row order is display order. The count is written by hand: an extra row does not compile, and a
// missing one leaves an empty provider at the end.
constexpr std::array<Provider, 12> providerTable = {{
    {"nerkhAra", "NerkhAra", "نرخ\u200cآرا", "nerkhAraSite", "en/data/", "data/"},
    {"nerkhsanj", "Nerkhsanj", "نرخ\u200cسنج", "nerkhsanjSite", "", ""},
    {"tsetmc", "Tehran Securities Exchange Technology Management", "مدیریت فناوری بورس تهران", "tsetmcSite", "", ""},
    {"tseData", "TSE Data market archive", "آرشیو داده\u200cهای بورس (TSE Data)", "tseDataRepository", "", ""},
    {"cnbc", "CNBC", "CNBC", "cnbcSite", "markets/", "markets/"},
    {"nasdaq", "Nasdaq", "نزدک", "nasdaqSite", "market-activity", "market-activity"},
    {"runama", "Runama Bazar", "بازار رونما", "runamaSite", "world/", "world/"},
    {"goldAPI", "Gold API", "Gold API", "goldAPISite", "", ""},
    {"xaus", "XAUS", "XAUS", "xausSite", "api/", "api/"},
    {"nobitex", "Nobitex", "نوبیتکس", "nobitexSite", "", ""},
    {"wallex", "Wallex", "والکس", "wallexSite", "", ""},
    {"tabdeal", "Tabdeal", "تبدیل", "tabdealSite", "", ""},
}};

// An empty path links to the configured address itself. The joined address still passes through
// webLink(), which may turn it down and leave the credit without a link.
std::optional<std::string> providerLink(const Provider& provider, bool persian)
{
    const auto root = Configuration::current().service(provider.site);
    if (!root) return std::nullopt;
    const std::string_view path = persian ? provider.persianPath : provider.englishPath;
    return webLink(path.empty() ? *root : joinURL(*root, path));
}

// toHtmlEscaped() also replaces the double quote, which the quoted href in list() depends on.
std::string escaped(const std::string& text)
{
    return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

std::string list(const std::string& heading, const std::vector<MarketDataCredit>& credits)
{
    if (credits.empty()) return {}; // no heading over nothing
    std::string html = "<p><b>" + escaped(heading) + "</b></p><p>";
    bool first = true;
    for (const MarketDataCredit& credit : credits) {
        // The break goes before each credit except the first, so none trails at the end of the
        // paragraph.
        if (!first) html += "<br>";
        first = false;
        if (credit.url)
            html += "<a href=\"" + escaped(*credit.url) + "\">" + escaped(credit.title) + "</a>";
        else
            html += escaped(credit.title);
    }
    return html + "</p>";
}

} // namespace

std::vector<MarketDataCredit> MarketDataCredit::providers(bool persian)
{
    std::vector<MarketDataCredit> credits;
    credits.reserve(providerTable.size());
    for (const Provider& provider : providerTable)
        credits.push_back({std::string(provider.id), std::string(persian ? provider.persian : provider.english),
                           providerLink(provider, persian)});
    return credits;
}

// Both checks come before the credit is added, so each entry here carries a link, unlike those of
// providers().
std::vector<MarketDataCredit> MarketDataCredit::rates(bool persian)
{
    std::vector<MarketDataCredit> credits;
    for (const MarketInstrument& item : MarketInstrument::allCases()) {
        const auto page = nerkhAraPage(item, persian);
        if (!page) continue;
        const auto link = webLink(*page);
        if (!link) continue;
        credits.push_back({item.id(), marketShareName(item, persian), link});
    }
    return credits;
}

// Either list may be empty; list() then returns nothing for it and the other stands alone.
std::string MarketDataCredit::richText(bool persian)
{
    return list(persian ? "منابع قیمت\u200cها" : "Market data credits", providers(persian))
           + list(persian ? "صفحه\u200cهای نرخ\u200cآرا" : "NerkhAra rate pages", rates(persian));
}

} // namespace tirak
