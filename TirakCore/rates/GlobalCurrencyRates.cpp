/*
 * Turns a JSON table of per-dollar rates into a map and answers lookups from it. Parsing is all or
 * nothing: one entry that is not a number rejects the table. The table's age and the sign of an
 * entry are checked only at lookup, so a decoded table may still yield no rate.
 */
#include "TirakCore/rates/GlobalCurrencyRates.h"

#include "TirakCore/portfolio/PortfolioDay.h"

#include <cctype>
#include <chrono>

namespace tirak {

std::optional<GlobalCurrencyRates> GlobalCurrencyRates::fromJson(const Json& object)
{
    auto date = stringValue(member(object, "date"));
    const Json* table = member(object, "usd");
    if (!date || !table || !table->is_object()) return std::nullopt;
    GlobalCurrencyRates rates{std::move(*date), {}};
    for (const auto& [code, value] : table->items()) {
        const auto units = decimalValue(value);
        if (!units) return std::nullopt;
        rates.usd.insert_or_assign(code, *units);
    }
    return rates;
}

std::optional<GlobalCurrencyRates> GlobalCurrencyRates::decode(std::string_view bytes)
{
    const auto json = parseJson(bytes);
    return json ? fromJson(*json) : std::nullopt;
}

std::optional<Decimal> GlobalCurrencyRates::unitPerDollar(FiatCurrency currency, Date at) const
{
    const auto day = PortfolioDay::fromISO(date);
    if (!day) return std::nullopt;
    using namespace std::chrono;
    const auto today = floor<days>(at).time_since_epoch().count();
    // Whole days, so the time of day does not matter: a table dated the 1st still counts through
    // all of the 8th (age 7) and is refused on the 9th.
    const auto age = today - day->number;
    if (age < 0 || age > maximumAgeDays) return std::nullopt;

    std::string key(currency.rawValue());
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto entry = usd.find(key);
    if (entry == usd.end() || entry->second <= Decimal(0)) return std::nullopt;
    return entry->second;
}

} // namespace tirak
