/*
 * Gathers the words for sharing one instrument's price, in Persian or English. make() is the gate:
 * it refuses a quote that has no date or no price, and fixes the timestamp text at that moment.
 * The other methods derive their strings from the stored quote whenever they are called, and
 * text() joins them into a caption. The website address is read from the configuration at each
 * call, so it is not part of the stored content.
 */
#include "TirakCore/tools/MarketShareContent.h"

#include "TirakCore/market/MarketFormat.h"
#include "TirakCore/platform/Configuration.h"
#include "TirakCore/rates/MarketTime.h"
#include "TirakCore/tools/WebLink.h"

#include <array>
#include <utility>

namespace tirak {

namespace {

// Invisible direction marks for Persian captions: rlm sets a right-to-left context, while fsi and
// pdi bracket a piece whose direction is worked out on its own.
constexpr std::string_view rlm = "\u200F";
constexpr std::string_view fsi = "\u2068";
constexpr std::string_view pdi = "\u2069";

struct MetalTexts {
    std::string_view english;
    std::string_view persian;
};

// In MetalAsset order: 18K gold, the full, half and quarter coins, the world ounce.
constexpr std::array<MetalTexts, 5> metalNames = {{
    {"18K gold", "طلای ۱۸ عیار"},
    {"Full Emami coin", "سکهٔ تمام امامی"},
    {"Half gold coin", "نیم\u200cسکه"},
    {"Quarter gold coin", "ربع\u200cسکه"},
    {"World gold ounce", "اونس جهانی طلا"},
}};

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

} // namespace

MarketShareCanvas shareCanvas(MarketShareFormat format)
{
    return format == MarketShareFormat::square ? MarketShareCanvas{360, 360} : MarketShareCanvas{360, 640};
}

// Has to agree with shareCanvas(): 360 / 640 = 0.5625.
double aspectRatio(MarketShareFormat format) { return format == MarketShareFormat::square ? 1.0 : 0.5625; }

std::string marketShareName(const MarketInstrument& item, bool persian)
{
    switch (item.kind()) {
    case MarketInstrument::Kind::fiat: return std::string(item.asFiat()->name(persian));
    case MarketInstrument::Kind::crypto: return std::string(item.asCrypto()->name(persian));
    case MarketInstrument::Kind::metal: {
        // The enum value is the index, so a metal added to MetalAsset needs its own row in
        // metalNames, or this reads past the end.
        const MetalTexts& texts = metalNames[static_cast<std::size_t>(*item.asMetal())];
        return std::string(persian ? texts.persian : texts.english);
    }
    case MarketInstrument::Kind::listed: return persian ? item.asListed()->fa : item.asListed()->en;
    }
    return item.id();
}

MarketShareContent::MarketShareContent(MarketInstrument item, MarketPriceDisplay quote, bool persian,
                                       std::string timestamp)
    : item_(std::move(item)), quote_(std::move(quote)), persian_(persian), timestamp_(std::move(timestamp))
{
}

// The constructor is private, so content is made through these checks. A missing price is
// recognised by its text, which must equal the primary text of unavailable().
std::optional<MarketShareContent> MarketShareContent::make(const MarketInstrument& item,
                                                           const MarketPriceDisplay& quote, bool persian)
{
    if (!quote.asOf) return std::nullopt;
    if (quote.primary == MarketPriceDisplay::unavailable().primary) return std::nullopt;
    std::string timestamp = marketQuoteTime(*quote.asOf, quote.hasQuoteTime, persian);
    // The city tells whose clock the time follows; a bare date goes without it.
    if (quote.hasQuoteTime) timestamp += persian ? " · تهران" : " · Tehran";
    return MarketShareContent(item, quote, persian, std::move(timestamp));
}

std::string MarketShareContent::name() const { return marketShareName(item_, persian_); }

// The order is the order in the caption's parentheses. For a currency or coin the id is the only
// detail, and text() drops it when it equals the name.
std::vector<std::string> MarketShareContent::instrumentDetails() const
{
    switch (item_.kind()) {
    case MarketInstrument::Kind::fiat:
    case MarketInstrument::Kind::crypto: return {item_.id()};
    case MarketInstrument::Kind::metal:
        switch (*item_.asMetal()) {
        case MetalAsset::gold18k: return {"18K", persian_ ? "هر گرم" : "per gram"};
        case MetalAsset::worldOunce: return {"XAU", persian_ ? "هر اونس تروا" : "per troy ounce"};
        case MetalAsset::emami:
        case MetalAsset::halfCoin:
        case MetalAsset::quarterCoin: return {persian_ ? "هر قطعه" : "Per coin"};
        }
        break;
    case MarketInstrument::Kind::listed: {
        const ListedInstrument& listed = *item_.asListed();
        return {listed.symbol, std::string(listed.unit.label(persian_))};
    }
    }
    return {};
}

// An old price outranks an old conversion rate, so at most one line is given. The conversion line
// also needs the "≈" in the secondary text, since without it no toman equivalent is shown.
std::optional<std::string> MarketShareContent::status() const
{
    if (quote_.isStale || quote_.cachedOnly) return std::string(persian_ ? "آخرین نرخ ثبت\u200cشده" : "Last recorded quote");
    if (quote_.secondary && contains(*quote_.secondary, "\u2248") && quote_.secondaryIsStale)
        return std::string(persian_ ? "معادل تومان با آخرین نرخ ثبت\u200cشده" : "Conversion uses last recorded rate");
    return std::nullopt;
}

std::optional<std::string> MarketShareContent::note() const
{
    if (item_.kind() == MarketInstrument::Kind::listed) return std::nullopt;
    return quote_.primaryNote;
}

// The "≈" sign is the only thing that tells a toman equivalent from other secondary text; anything
// without it is left out of the caption.
std::optional<std::string> MarketShareContent::equivalent() const
{
    if (quote_.secondary && contains(*quote_.secondary, "\u2248")) return quote_.secondary;
    return std::nullopt;
}

std::string MarketShareContent::amountText(std::string_view text, bool persian)
{
    return persian ? MarketFormat::isolatedAmount(text) : std::string(text);
}

std::optional<std::string> MarketShareContent::website()
{
    const auto address = Configuration::current().service("website");
    if (!address) return std::nullopt;
    return webLink(*address);
}

std::optional<std::string> MarketShareContent::websiteHost()
{
    const auto address = website();
    if (!address) return std::nullopt;
    return webLinkHost(*address);
}

// The optional lines are skipped when absent, leaving no blank line. In English, 18K gold opens
// with "18K gold (18K, per gram)".
std::string MarketShareContent::text() const
{
    std::vector<std::string> lines;

    const std::string title = name();
    std::string details;
    for (const std::string& detail : instrumentDetails()) {
        if (detail == title) continue;
        if (!details.empty()) details += persian_ ? "، " : ", ";
        // Each Persian detail is isolated, so a Latin one such as "18K" cannot reorder the comma
        // or parentheses around it.
        details += persian_ ? std::string(fsi) + detail + std::string(pdi) : detail;
    }
    lines.push_back(details.empty() ? title : title + " (" + details + ")");

    lines.push_back((persian_ ? "قیمت " : "Price ") + amountText(quote_.primary, persian_));
    if (const auto equivalentText = equivalent())
        lines.push_back((persian_ ? "معادل " : "Equivalent ") + amountText(*equivalentText, persian_));
    if (quote_.change) lines.push_back((persian_ ? "تغییر " : "Change ") + *quote_.change);
    if (const auto noteText = note()) lines.push_back(*noteText);
    if (const auto statusText = status()) lines.push_back(*statusText);
    lines.push_back(timestamp_);
    lines.push_back(persian_ ? "لومارین!" : "Lomarin!");

    std::string caption;
    for (const std::string& line : lines) {
        if (!caption.empty()) caption += '\n';
        // A mark at both ends keeps a line that starts or ends in Latin letters, digits or
        // punctuation laid out right to left.
        caption += persian_ ? std::string(rlm) + line + std::string(rlm) : line;
    }
    // Added after the loop so that the address carries no direction marks and can be copied as it
    // is.
    if (const auto site = website()) caption += '\n' + *site;
    return caption;
}

} // namespace tirak
