/*
 * Holds the fixed table of instrument codes that widget configurations may store, with their
 * English names. A choice is just its row number, the tag, from which the raw value and the
 * display text are looked up. Reading a stored code searches the table, while available() narrows
 * it to the instruments the market catalogue has now, so old codes stay readable without being
 * offered.
 */
#include "TirakWidgets/configuration/WidgetInstrumentChoice.h"

#include <array>

namespace tirak::widgets {

namespace {

// One row: the code as configurations store it and the name shown for it.
struct Case {
    std::string_view raw;
    const char* display;
};

// A row's position is its tag, so USD is 0, EUR is 1 and BTC is 20. The count has to be kept in
// step with the rows: too many do not compile, and too few leave blank rows at the end. Stored
// configurations hold the code and not the tag, so changing a code makes saved choices unreadable,
// while moving a row does not.
constexpr std::array<Case, 88> cases{{
    // Currencies
    {"USD", "US dollar"}, {"EUR", "Euro"}, {"AED", "UAE dirham"}, {"TRY", "Turkish lira"},
    {"CNY", "Chinese yuan"}, {"GBP", "British pound"}, {"CAD", "Canadian dollar"}, {"AUD", "Australian dollar"},
    {"CHF", "Swiss franc"}, {"IQD", "Iraqi dinar"}, {"SAR", "Saudi riyal"}, {"RUB", "Russian ruble"},
    {"AFN", "Afghan afghani"}, {"AMD", "Armenian dram"}, {"GEL", "Georgian lari"}, {"AZN", "Azerbaijani manat"},
    {"OMR", "Omani rial"}, {"QAR", "Qatari riyal"}, {"KWD", "Kuwaiti dinar"}, {"INR", "Indian rupee"},
    // Crypto assets
    {"BTC", "Bitcoin"}, {"ETH", "Ethereum"}, {"USDT", "Tether"}, {"BNB", "BNB"}, {"USDC", "USD Coin"},
    {"XRP", "XRP"}, {"SOL", "Solana"}, {"TRX", "TRON"}, {"HYPE", "Hyperliquid"}, {"ZEC", "Zcash"},
    {"DOGE", "Dogecoin"}, {"XMR", "Monero"}, {"LINK", "Chainlink"}, {"ADA", "Cardano"}, {"XLM", "Stellar"},
    {"NEAR", "NEAR Protocol"}, {"BCH", "Bitcoin Cash"}, {"DAI", "Dai"}, {"LTC", "Litecoin"}, {"UNI", "Uniswap"},
    // Gold, coins and the world gold ounce
    {"GOLD18K", "18K gold"}, {"EMAMI", "Full Emami coin"}, {"HALFCOIN", "Half gold coin"},
    {"QUARTERCOIN", "Quarter gold coin"}, {"XAU", "World gold ounce"},
    // Tehran exchange
    {"IR-TEDPIX", "Tehran All-Share Index"}, {"IR-EQUAL", "Tehran Equal-Weighted Index"},
    {"IR-IFX", "Iran Fara Bourse Index"}, {"IR-FOOLAD", "Mobarakeh Steel"}, {"IR-FEMELI", "National Iranian Copper"},
    {"IR-FARS", "Persian Gulf Petrochemical Industries"}, {"IR-WEBMELLAT", "Bank Mellat"},
    {"IR-SHASTA", "Social Security Investment"}, {"IR-KHODRO", "Iran Khodro"}, {"IR-SHETRAN", "Tehran Oil Refining"},
    {"IR-ARYA", "Arya Sasol Polymer"}, {"IR-ZAGROS", "Zagros Petrochemical"}, {"IR-FARABOURS", "Iran Fara Bourse"},
    {"IR-YAGHOOT", "Agah Yaghoot Fund"}, {"IR-AFRAN", "Afra Namad Paydar Fund"},
    {"IR-KAMAND", "Kamand Fixed Income Fund"}, {"IR-TALA", "Lotus Parsian Gold Fund"},
    {"IR-AYAR", "Mofid Ayar Gold Fund"}, {"IR-GOHAR", "Kian Gold Fund"}, {"IR-KAHRUBA", "Kahruba Gold Fund"},
    // World indices and shares
    {"SPX", "S&P 500"}, {"DJI", "Dow Jones Industrial Average"}, {"IXIC", "Nasdaq Composite"},
    {"NDX", "Nasdaq-100"}, {"FTSE", "FTSE 100"}, {"DAX", "DAX"}, {"N225", "Nikkei 225"}, {"HSI", "Hang Seng"},
    {"AAPL", "Apple"}, {"MSFT", "Microsoft"}, {"GOOGL", "Alphabet (Google)"}, {"SPCX", "SpaceX"},
    {"TSLA", "Tesla"}, {"NVDA", "NVIDIA"}, {"AMZN", "Amazon"}, {"META", "Meta Platforms"},
    {"TSM", "Taiwan Semiconductor (ADS)"}, {"BRK.B", "Berkshire Hathaway B"}, {"JPM", "JPMorgan Chase"},
    {"ASML", "ASML"},
    // Commodities
    {"XAG", "World silver ounce"}, {"SILVER999", "Silver per gram"}, {"BRENT", "Brent crude"},
}};


} // namespace

// Built at the first call and kept until the program ends, so the returned span stays valid for
// callers.
std::span<const WidgetInstrumentChoice> WidgetInstrumentChoice::allCases()
{
    static const auto all = [] {
        std::vector<WidgetInstrumentChoice> list;
        for (std::size_t tag = 0; tag < cases.size(); ++tag) list.push_back(WidgetInstrumentChoice(tag));
        return list;
    }();
    return all;
}

// Compares whole codes with case, so "btc" finds nothing. Every tag made here or in allCases() is
// a valid row, which the unchecked lookups below depend on.
std::optional<WidgetInstrumentChoice> WidgetInstrumentChoice::fromRawValue(std::string_view raw)
{
    for (std::size_t tag = 0; tag < cases.size(); ++tag)
        if (cases[tag].raw == raw) return WidgetInstrumentChoice(tag);
    return std::nullopt;
}

std::optional<WidgetInstrumentChoice> WidgetInstrumentChoice::fromRawValue(const QString& raw)
{
    // The temporary string lives until the call has returned, and the result is made from the row
    // number, so no view of it is left behind.
    return fromRawValue(std::string_view(raw.toStdString()));
}

// Follows the order of the market catalogue, not of the table. Only codes known to both sides
// appear: a row without an instrument is not offered, and an instrument without a row is skipped.
const std::vector<WidgetInstrumentChoice>& WidgetInstrumentChoice::available()
{
    static const auto offered = [] {
        std::vector<WidgetInstrumentChoice> list;
        for (const auto& instrument : MarketInstrument::allCases())
            if (const auto choice = fromRawValue(std::string_view(instrument.id()))) list.push_back(*choice);
        return list;
    }();
    return offered;
}

// Dereferenced without a test, so the USD row must stay in the table; the same holds for USDT and
// BTC in the next two.
WidgetInstrumentChoice WidgetInstrumentChoice::usd() { return *fromRawValue(std::string_view("USD")); }
WidgetInstrumentChoice WidgetInstrumentChoice::tether() { return *fromRawValue(std::string_view("USDT")); }
WidgetInstrumentChoice WidgetInstrumentChoice::bitcoin() { return *fromRawValue(std::string_view("BTC")); }

// The view points into the constant table, so it may outlive the choice it came from.
std::string_view WidgetInstrumentChoice::rawValue() const { return cases[tag_].raw; }

QString WidgetInstrumentChoice::displayText() const { return QString::fromUtf8(cases[tag_].display); }

} // namespace tirak::widgets
