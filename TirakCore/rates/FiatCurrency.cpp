/*
 * Maps each currency to its code and its two display names through one table indexed by the enum
 * value. The list of all currencies takes its length from that table, and lookup by code scans the
 * list, so the table is the single place where texts are kept. The returned views point into
 * static storage and stay valid for the whole run.
 */
#include "TirakCore/rates/FiatCurrency.h"

#include "TirakCore/market/EnumCases.h"

#include <array>
#include <ostream>

namespace tirak {

namespace {

struct CurrencyText {
    std::string_view code;
    std::string_view english;
    std::string_view persian;
};

// Indexed by FiatCurrency::Value.
constexpr std::array<CurrencyText, 20> currencyTexts{{
    {"USD", "US dollar", "دلار آمریکا"},
    {"EUR", "Euro", "یورو"},
    {"AED", "UAE dirham", "درهم امارات"},
    {"TRY", "Turkish lira", "لیر ترکیه"},
    {"CNY", "Chinese yuan", "یوان چین"},
    {"GBP", "British pound", "پوند انگلیس"},
    {"CAD", "Canadian dollar", "دلار کانادا"},
    {"AUD", "Australian dollar", "دلار استرالیا"},
    {"CHF", "Swiss franc", "فرانک سوئیس"},
    {"IQD", "Iraqi dinar", "دینار عراق"},
    {"SAR", "Saudi riyal", "ریال عربستان"},
    {"RUB", "Russian ruble", "روبل روسیه"},
    {"AFN", "Afghan afghani", "افغانی افغانستان"},
    {"AMD", "Armenian dram", "درام ارمنستان"},
    {"GEL", "Georgian lari", "لاری گرجستان"},
    {"AZN", "Azerbaijani manat", "منات آذربایجان"},
    {"OMR", "Omani rial", "ریال عمان"},
    {"QAR", "Qatari riyal", "ریال قطر"},
    {"KWD", "Kuwaiti dinar", "دینار کویت"},
    {"INR", "Indian rupee", "روپیه هند"},
}};

// A new currency needs an enumerator and a table row at the same position, plus a larger array
// size; otherwise the texts shift or the list misses it.
constexpr auto allCurrencies = detail::enumCases<FiatCurrency, currencyTexts.size()>();

} // namespace

std::optional<FiatCurrency> FiatCurrency::fromRawValue(std::string_view code)
{
    for (FiatCurrency currency : allCurrencies)
        if (currency.rawValue() == code) return currency;
    return std::nullopt;
}

std::span<const FiatCurrency> FiatCurrency::allCases() { return allCurrencies; }

// The value is used as an index without a range check. For example, tryLira is the fourth
// enumerator, so its value is 3 and it reads the fourth row, "TRY".
std::string_view FiatCurrency::rawValue() const { return currencyTexts[value_].code; }

std::string_view FiatCurrency::name(bool isPersian) const
{
    return isPersian ? currencyTexts[value_].persian : currencyTexts[value_].english;
}

std::ostream& operator<<(std::ostream& out, FiatCurrency currency) { return out << currency.rawValue(); }

} // namespace tirak
