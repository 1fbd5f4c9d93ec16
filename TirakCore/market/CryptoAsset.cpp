/*
 * Backs the CryptoAsset enumeration with two constant tables: one row of texts per coin, reached
 * by using the enum value as the index, and a shorter list of the coins on offer. Parsing scans
 * the coins and compares each one's ticker, while the text getters read their row directly. The
 * spans and string views handed out point into static storage, so callers may keep them for the
 * whole run. Tether gets special treatment in its estimate note and its movement colour.
 */
#include "TirakCore/market/CryptoAsset.h"

#include "TirakCore/market/EnumCases.h"

#include <algorithm>
#include <ostream>

namespace tirak {

namespace {

struct CoinText {
    std::string_view ticker;
    std::string_view english;
    std::string_view persian;
};

// Indexed by CryptoAsset::Value.
constexpr std::array<CoinText, 20> coinTexts{{
    {"BTC", "Bitcoin", "بیت\u200cکوین"},
    {"ETH", "Ethereum", "اتریوم"},
    {"USDT", "Tether", "تتر"},
    {"BNB", "BNB", "بی\u200cان\u200cبی"},
    {"USDC", "USD Coin", "یواس\u200cدی کوین"},
    {"XRP", "XRP", "ریپل"},
    {"SOL", "Solana", "سولانا"},
    {"TRX", "TRON", "ترون"},
    {"HYPE", "Hyperliquid", "هایپرلیکویید"},
    {"ZEC", "Zcash", "زی\u200cکش"},
    {"DOGE", "Dogecoin", "دوج\u200cکوین"},
    {"XMR", "Monero", "مونرو"},
    {"LINK", "Chainlink", "چین\u200cلینک"},
    {"ADA", "Cardano", "کاردانو"},
    {"XLM", "Stellar", "استلار"},
    {"NEAR", "NEAR Protocol", "نیر"},
    {"BCH", "Bitcoin Cash", "بیت\u200cکوین کش"},
    {"DAI", "Dai", "دای"},
    {"LTC", "Litecoin", "لایت\u200cکوین"},
    {"UNI", "Uniswap", "یونی\u200cسواپ"},
}};

// Casts 0 to 19 to Value, so the table needs exactly one row per enumerator, in enum order; a coin
// added to the enum alone would index past the table.
constexpr auto allCoins = detail::enumCases<CryptoAsset, coinTexts.size()>();

// Order of the catalog, independent of the enum order: USDT leads here although its value is 2.
constexpr std::array<CryptoAsset, 8> offeredCoins{
    CryptoAsset::usdt, CryptoAsset::btc, CryptoAsset::eth, CryptoAsset::trx,
    CryptoAsset::bnb,  CryptoAsset::xrp, CryptoAsset::sol, CryptoAsset::doge,
};

} // namespace

std::optional<CryptoAsset> CryptoAsset::fromRawValue(std::string_view ticker)
{
    for (CryptoAsset asset : allCoins)
        if (asset.rawValue() == ticker) return asset;
    return std::nullopt;
}

std::span<const CryptoAsset> CryptoAsset::allCases() { return allCoins; }

std::span<const CryptoAsset> CryptoAsset::catalog() { return offeredCoins; }

std::string_view CryptoAsset::rawValue() const { return coinTexts[value_].ticker; }

std::string_view CryptoAsset::name(bool isPersian) const
{
    return isPersian ? coinTexts[value_].persian : coinTexts[value_].english;
}

bool CryptoAsset::isOffered() const
{
    return std::find(offeredCoins.begin(), offeredCoins.end(), *this) != offeredCoins.end();
}

std::optional<std::string_view> CryptoAsset::usdEstimateNote(bool isPersian) const
{
    if (value_ == usdt) return std::nullopt;
    return isPersian ? std::string_view("قیمت دلاری با فرض برابری تتر و دلار برآورد شده است.")
                     : std::string_view("The USD estimate assumes 1 USDT equals 1 USD.");
}

// The flag is true for USDT alone and asks color for the reversed scheme.
AdaptiveColor CryptoAsset::movementColor(PriceMovement movement) const { return movement.color(value_ == usdt); }

std::ostream& operator<<(std::ostream& out, CryptoAsset asset) { return out << asset.rawValue(); }

} // namespace tirak
