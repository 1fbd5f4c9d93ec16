/*
 * Maps each price section to its bilingual title and its list of instruments. The category's
 * numeric value doubles as the index into the title, list and name tables, so the enumeration and
 * these tables must keep the same order. The lists are gathered from the currency, metal, coin and
 * listed-market catalogues on the first request, and later calls hand out references to the same
 * vectors.
 */
#include "TirakCore/market/MarketCategory.h"

#include "TirakCore/listed/IranListedMarkets.h"
#include "TirakCore/listed/WorldListedMarkets.h"
#include "TirakCore/market/EnumCases.h"
#include "TirakCore/market/MarketInstrument.h"

#include <ostream>

namespace tirak {

namespace {

struct CategoryText {
    std::string_view english;
    std::string_view persian;
};

// The row count also sets how many cases are listed, so a new category needs its row here at its
// own position, plus room in the list and name tables below.
constexpr std::array<CategoryText, 5> categoryTexts{{
    {"Currencies", "ارزها"},
    {"Precious assets", "دارایی\u200cهای گران\u200cبها"},
    {"Cryptocurrencies", "رمزارزها"},
    {"Iranian stock market", "بورس و فرابورس ایران"},
    {"World stock markets", "بورس جهانی"},
}};

constexpr auto allCategories = detail::enumCases<MarketCategory, categoryTexts.size()>();

std::vector<MarketInstrument> buildInstruments(MarketCategory category)
{
    std::vector<MarketInstrument> result;
    const auto addListed = [&result](const std::vector<ListedInstrument>& catalogue) {
        for (const ListedInstrument& item : catalogue) result.push_back(MarketInstrument::listed(item));
    };
    switch (category) {
    case MarketCategory::fiat:
        for (FiatCurrency currency : FiatCurrency::allCases()) result.push_back(MarketInstrument::fiat(currency));
        break;
    case MarketCategory::metals:
        for (MetalAsset asset : MetalAsset::allCases()) result.push_back(MarketInstrument::metal(asset));
        // World commodities follow the metal assets, so this section mixes metal and listed
        // instruments.
        addListed(WorldListedMarkets::commodities());
        break;
    case MarketCategory::crypto:
        for (CryptoAsset asset : CryptoAsset::catalog()) result.push_back(MarketInstrument::crypto(asset));
        break;
    case MarketCategory::iranStocks:
        addListed(IranListedMarkets::instruments());
        break;
    case MarketCategory::worldStocks:
        addListed(WorldListedMarkets::instruments());
        break;
    }
    return result;
}

} // namespace

std::span<const MarketCategory> MarketCategory::allCases() { return allCategories; }

std::string_view MarketCategory::title(bool isPersian) const
{
    return isPersian ? categoryTexts[value_].persian : categoryTexts[value_].english;
}

const std::vector<MarketInstrument>& MarketCategory::instruments() const
{
    // The first call fills all five lists, whichever category asked. A local static is initialised
    // once even when several threads arrive together.
    static const std::array<std::vector<MarketInstrument>, 5> lists = [] {
        std::array<std::vector<MarketInstrument>, 5> built;
        for (MarketCategory category : allCategories) built[category] = buildInstruments(category);
        return built;
    }();
    return lists[value_];
}

std::ostream& operator<<(std::ostream& out, MarketCategory category)
{
    static constexpr std::array<std::string_view, 5> names{"fiat", "metals", "crypto", "iranStocks", "worldStocks"};
    return out << names[category];
}

} // namespace tirak
