/*
 * Builds two fixed catalogues on first use and hands out references that stay valid until the
 * program shuts down, so callers need not copy them. Both are function-local statics, so
 * concurrent first calls still build each table once. Order is part of the contract: the indices
 * come before the shares, and the tests address entries by position. The ids are also the keys
 * that the quote readers produce, so a renamed id has to change there too.
 */
#include "TirakCore/listed/WorldListedMarkets.h"

namespace tirak::WorldListedMarkets {

const std::vector<ListedInstrument>& instruments()
{
    static const std::vector<ListedInstrument> table = [] {
        const auto index = [](const char* id, const char* symbol, const char* fa, const char* en) {
            return ListedInstrument{id, symbol, fa, en, ListedGroup::worldIndex, ListedUnit::points};
        };
        // The ticker serves as both id and symbol here, while an index may show another symbol, as
        // "SPX" shows "S&P 500".
        const auto share = [](const char* id, const char* fa, const char* en) {
            return ListedInstrument{id, id, fa, en, ListedGroup::worldStock, ListedUnit::usdPerShare};
        };
        return std::vector<ListedInstrument>{
            index("SPX", "S&P 500", "اس\u200cاندپی ۵۰۰", "S&P 500"),
            index("DJI", "DJI", "داوجونز صنعتی", "Dow Jones Industrial Average"),
            index("IXIC", "IXIC", "نزدک کامپوزیت", "Nasdaq Composite"),
            index("NDX", "NDX", "نزدک ۱۰۰", "Nasdaq-100"),
            index("FTSE", "FTSE 100", "فوتسی ۱۰۰ بریتانیا", "FTSE 100"),
            index("DAX", "DAX", "داکس آلمان", "DAX"),
            index("N225", "N225", "نیکی ۲۲۵ ژاپن", "Nikkei 225"),
            index("HSI", "HSI", "هنگ\u200cسنگ هنگ\u200cکنگ", "Hang Seng"),
            share("AAPL", "اپل", "Apple"),
            share("MSFT", "مایکروسافت", "Microsoft"),
            share("GOOGL", "آلفابت (گوگل)", "Alphabet (Google)"),
            share("SPCX", "اسپیس\u200cایکس", "SpaceX"),
            share("TSLA", "تسلا", "Tesla"),
            share("NVDA", "انویدیا", "NVIDIA"),
            share("AMZN", "آمازون", "Amazon"),
            share("META", "متا", "Meta Platforms"),
            share("TSM", "صنایع نیمه\u200cرسانای تایوان", "Taiwan Semiconductor (ADS)"),
            share("BRK.B", "برکشایر هاتاوی بی", "Berkshire Hathaway B"),
            share("JPM", "جی\u200cپی\u200cمورگان", "JPMorgan Chase"),
            share("ASML", "ای\u200cاس\u200cام\u200cال", "ASML"),
        };
    }();
    return table;
}

const std::vector<ListedInstrument>& commodities()
{
    // Units differ by row: the ounce and the barrel are priced in dollars, the gram in toman, so
    // the two silver prices can't be compared without conversion.
    static const std::vector<ListedInstrument> table{
        {"XAG", "XAG", "اونس جهانی نقره", "World silver ounce", ListedGroup::commodity, ListedUnit::usdPerOunce},
        {"SILVER999", "Ag 999", "گرم نقره", "Silver per gram", ListedGroup::commodity, ListedUnit::tomanPerGram},
        {"BRENT", "BRENT", "نفت برنت", "Brent crude", ListedGroup::commodity, ListedUnit::usdPerBarrel},
    };
    return table;
}

} // namespace tirak::WorldListedMarkets
