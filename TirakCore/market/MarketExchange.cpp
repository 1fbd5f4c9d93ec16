/*
 * Gives each exchange its raw identifier and display names, all read from one table indexed by the
 * enumeration value. Parsing compares against the same raw texts that streaming prints, so a
 * printed exchange can be read back.
 */
#include "TirakCore/market/MarketExchange.h"

#include "TirakCore/market/EnumCases.h"

#include <ostream>

namespace tirak {

namespace {

struct ExchangeText {
    std::string_view raw;
    std::string_view english;
    std::string_view persian;
};

// Rows follow the enumeration order and their count sets how many cases are listed, so a new
// exchange needs its row at its own position.
constexpr std::array<ExchangeText, 3> exchangeTexts{{
    {"nobitex", "Nobitex", "نوبیتکس"},
    {"wallex", "Wallex", "والکس"},
    {"tabdeal", "Tabdeal", "تبدیل"},
}};

constexpr auto allExchanges = detail::enumCases<MarketExchange, exchangeTexts.size()>();

} // namespace

std::optional<MarketExchange> MarketExchange::fromRawValue(std::string_view text)
{
    for (MarketExchange exchange : allExchanges)
        if (exchange.rawValue() == text) return exchange;
    return std::nullopt;
}

std::span<const MarketExchange> MarketExchange::allCases() { return allExchanges; }

std::string_view MarketExchange::rawValue() const { return exchangeTexts[value_].raw; }

std::string_view MarketExchange::name(bool isPersian) const
{
    return isPersian ? exchangeTexts[value_].persian : exchangeTexts[value_].english;
}

std::ostream& operator<<(std::ostream& out, MarketExchange exchange) { return out << exchange.rawValue(); }

} // namespace tirak
