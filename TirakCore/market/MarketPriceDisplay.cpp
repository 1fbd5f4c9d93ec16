/*
 * Builds what is shown for one instrument at one moment. quote() switches on the instrument's kind
 * to one of four builders; each looks up its row, returns the shared unavailable() value when
 * there is none, and otherwise fills a new display. Coins read the crypto snapshot, the other
 * kinds the fiat one. The small helpers above the builders keep rounding, the approximation sign
 * and the history point alike across them.
 */
#include "TirakCore/market/MarketPriceDisplay.h"

#include "TirakCore/market/MarketFormat.h"
#include "TirakCore/market/MarketInk.h"

#include <ostream>

namespace tirak {

namespace {

// Crypto quotes count from 15 s ahead of the display's moment to 360 s behind.
constexpr auto cryptoLead = seconds(15);
// MarketQuote::isFresh() applies the same kind of window with constants of its own, so the two
// should change together.
constexpr auto cryptoLifetime = seconds(360);

// Put before toman amounts that come from a conversion and not from a quoted price.
constexpr std::string_view approximately = "\u2248 ";

// Rounds before formatting, as fullTomanText() does, so the short and the full text of a price
// start from the same rounded amount.
std::string tomanText(const Decimal& amount, bool persian)
{
    return MarketFormat::toman(MarketFormat::roundedTomanPrice(amount), persian);
}

std::string fullTomanText(const Decimal& amount, bool persian)
{
    return MarketFormat::fullToman(MarketFormat::roundedTomanPrice(amount), persian);
}

std::string approximate(const std::string& text) { return std::string(approximately) + text; }

// The leading space is part of the suffix, so callers append it straight to the number.
std::string_view tomanSuffix(bool persian) { return persian ? " تومان" : " toman"; }

// Both limits still count as inside: ages of −15 s and 360 s pass, −16 s and 361 s do not. A
// negative age means the quote is later than the display's moment.
bool outsideCryptoWindow(Date at, Date asOf)
{
    const auto age = at - asOf;
    return age < -cryptoLead || age > cryptoLifetime;
}

// Any source other than nerkhAra is given the nerkhsanj history.
std::string historyProviderOf(LocalRateSource source)
{
    return source == LocalRateSource::nerkhAra ? "nerkhara" : "nerkhsanj";
}

// The chart point is a double, so it may lose digits that the Decimal holds; the price texts are
// made from the Decimal itself.
MarketHistoryQuote historyPoint(Date date, const Decimal& value, std::string unit, bool hasTime)
{
    return MarketHistoryQuote{{date, value.toDouble()}, std::move(unit), hasTime};
}

// The change of a currency or a metal, given as a percentage.
void applyChange(MarketPriceDisplay& display, const std::optional<Decimal>& percent, bool persian)
{
    // Neutral is set first and stays for the unknown and flat cases; only a real rise or fall
    // replaces it.
    display.movementColor = MarketInk::neutral;
    if (!percent) {
        display.movement = PriceMovement::unknown;
        return;
    }
    // A zero percentage counts as flat and leaves the change text empty, so no "0%" appears beside
    // the price.
    if (percent->isZero()) {
        display.movement = PriceMovement::flat;
        return;
    }
    display.change = MarketFormat::percent(*percent, persian);
    // Zero has already returned, so whatever is not above it is a fall: 1.2 is a green rise, −0.4
    // a red fall.
    const bool rise = *percent > Decimal(0);
    display.movement = rise ? PriceMovement::rise : PriceMovement::fall;
    display.movementColor = rise ? MarketInk::green : MarketInk::red;
}

MarketPriceDisplay currencyDisplay(FiatCurrency currency, const FiatSnapshot& fiat, Date at, bool persian)
{
    const auto rate = fiat.row(currency);
    if (!rate) return MarketPriceDisplay::unavailable();

    MarketPriceDisplay display;
    display.primary = tomanText(rate->toman, persian);
    display.expandedPrimary = fullTomanText(rate->toman, persian);
    display.asOf = rate->asOf;
    display.hasQuoteTime = rate->hasQuoteTime;
    display.isPublicationTime = rate->publicationTime.value_or(false);
    display.localSource = rate->source();
    display.isStale = rate->isStale(at);
    display.cachedOnly = rate->cachedOnly;
    display.historyProvider = historyProviderOf(rate->source());
    // The history point takes the toman rate as stored, while the texts above show it rounded.
    display.historyQuote = historyPoint(rate->asOf, rate->toman, "IRT", rate->hasQuoteTime);
    applyChange(display, rate->changePercent, persian);
    return display;
}

// The world ounce is priced in dollars and the other metals in toman, which decides the unit, the
// expanded texts and whether a conversion is needed.
MarketPriceDisplay metalDisplay(MetalAsset asset, const FiatSnapshot& fiat, Date at, bool persian)
{
    const auto rate = fiat.metals().row(asset);
    if (!rate) return MarketPriceDisplay::unavailable();
    const bool ounce = asset == MetalAsset::worldOunce;
    // A row that names no source is treated as coming from nerkhsanj.
    const LocalRateSource source = rate->localSource.value_or(LocalRateSource::nerkhsanj);

    MarketPriceDisplay display;
    display.primary = rate->primaryText(persian);
    display.secondary = rate->tomanEstimateText(persian);
    display.secondaryTimeText = rate->tomanEstimateAsOfText(persian);
    if (source == LocalRateSource::nerkhAra)
        display.primaryNote = persian ? "نرخ مرجع بازار تهران" : "Tehran market benchmark";
    if (!ounce) {
        display.expandedPrimary = fullTomanText(rate->amount, persian);
    } else if (rate->conversion) {
        // Dollar amount times toman per dollar: an ounce at 2,000 with a rate of 100,000 gives
        // 200,000,000 toman before rounding.
        display.expandedSecondary = approximate(fullTomanText(rate->amount * rate->conversion->toman, persian));
        // The estimate rests on both the ounce price and the dollar rate, so either one being
        // stale makes it stale.
        display.secondaryIsStale = rate->isStale(at) || rate->conversion->isStale(at);
    } else {
        // Without a conversion there is no current estimate to vouch for, so the secondary line is
        // marked stale.
        display.secondaryIsStale = true;
    }
    display.asOf = rate->asOf;
    display.hasQuoteTime = rate->hasQuoteTime;
    display.isPublicationTime = rate->publicationTime.value_or(false);
    display.usesSpotTimestamp = rate->usesSpotTimestamp();
    if (!ounce) display.localSource = source;
    display.isStale = rate->isStale(at);
    display.cachedOnly = rate->cachedOnly;
    // A price on the spot timestamp gets no provider name, because neither local source supplied
    // it.
    if (!rate->usesSpotTimestamp()) display.historyProvider = historyProviderOf(source);
    display.historyQuote = historyPoint(rate->asOf, rate->amount, ounce ? "USD" : "IRT", rate->hasQuoteTime);
    applyChange(display, rate->changePercent, persian);
    return display;
}

// The ask of USDT is in toman and that of every other coin in USDT, so the tether branches choose
// both the texts and the history unit.
MarketPriceDisplay cryptoDisplay(CryptoAsset asset, const MarketSnapshot& crypto, Date at, bool persian)
{
    const auto row = crypto.row(asset);
    if (!row) return MarketPriceDisplay::unavailable();
    const MarketQuote& quote = row->quote;
    const bool tether = asset == CryptoAsset::usdt;
    // No fresh source means the row was only carried over; it is then stale however recent its
    // ask.
    const bool carried = row->freshSources == 0;
    const bool quoteFresh = quote.ask > Decimal(0) && !outsideCryptoWindow(at, quote.asOf);
    // A toman equivalent without the time of its conversion cannot be trusted.
    const bool conversionStale = row->conversionAsOf ? outsideCryptoWindow(at, *row->conversionAsOf)
                                                     : row->equivalentToman.has_value();

    MarketPriceDisplay display;
    display.primary = MarketFormat::price(quote.ask, asset, persian);
    // tomanText() gives none for USDT, because its primary price is already in toman, so the
    // secondary line stays empty.
    if (tether) {
        display.secondary = row->tomanText(persian);
        display.expandedPrimary = fullTomanText(quote.ask, persian);
    } else {
        if (const auto note = asset.usdEstimateNote(persian)) display.primaryNote = std::string(*note);
        if (row->equivalentToman) {
            display.secondary = row->tomanText(persian);
            display.expandedSecondary = approximate(fullTomanText(*row->equivalentToman, persian));
        } else {
            // A dash replaces the sentence that tomanText() would return for a missing equivalent.
            display.secondary = persian ? "— تومان" : "— toman";
        }
    }
    // Wider than isStale, as the equivalent also needs its conversion: an ask 100 s old with a
    // conversion 400 s old leaves the price fresh but this line stale.
    display.secondaryIsStale = carried || !quoteFresh || conversionStale;
    display.asOf = quote.asOf;
    display.hasQuoteTime = true;
    display.isStale = carried || !quoteFresh;
    display.cachedOnly = carried;
    display.historyProvider = tether ? std::string("nerkhara") : std::string(quote.exchange.rawValue());
    display.historyQuote = historyPoint(quote.asOf, quote.ask, tether ? "IRT" : "USDT", quote.hasExchangeTime);
    display.movement = row->movement();
    // An amount of exactly zero suppresses the percentage. When the amount is unknown the
    // percentage still appears, although movement() then reports unknown.
    if (!(row->changeAmount && row->changeAmount->isZero()) && row->changePercent)
        display.change = MarketFormat::percent(*row->changePercent, persian);
    display.movementColor = row->movementColor();
    return display;
}

std::string listedPrimary(const Decimal& value, ListedUnit unit, bool persian)
{
    switch (unit) {
    case ListedUnit::points: return MarketFormat::number(value, 2) + (persian ? " واحد" : " pts");
    case ListedUnit::tomanPerShare:
    case ListedUnit::tomanPerUnit:
        // Share and fund prices keep their exact toman below a million.
        if (value < Decimal(1'000'000)) return MarketFormat::number(value, 1) + std::string(tomanSuffix(persian));
        // From 1,000,000 up the shared toman format takes over, so 999,999 is still written
        // through the branch above.
        return MarketFormat::toman(value, persian);
    case ListedUnit::tomanPerGram: return tomanText(value, persian);
    case ListedUnit::usdPerShare:
    case ListedUnit::usdPerOunce:
    case ListedUnit::usdPerBarrel: return "$" + MarketFormat::number(value, 2);
    }
    // Reached only for a unit outside the enumeration, since the switch returns for each of its
    // values.
    return MarketFormat::number(value, 2);
}

std::string_view historyUnit(ListedUnit unit)
{
    // Points are tested first because they are no currency, and usesUSD() only separates dollars
    // from toman.
    if (unit == ListedUnit::points) return "POINTS";
    return unit.usesUSD() ? "USD" : "IRT";
}

MarketPriceDisplay listedDisplay(const ListedInstrument& listing, const FiatSnapshot& fiat, Date at, bool persian)
{
    const auto quote = fiat.listedQuote(listing.id);
    if (!quote) return MarketPriceDisplay::unavailable();
    const ListedUnit unit = listing.unit;

    MarketPriceDisplay display;
    // Without a percentage, movement keeps its default of unknown, and the colour chosen below is
    // neutral.
    if (quote->changePercent) {
        const Decimal& percent = *quote->changePercent;
        display.movement = percent.isZero()       ? PriceMovement::flat
                           : percent > Decimal(0) ? PriceMovement::rise
                                                  : PriceMovement::fall;
        display.change = MarketFormat::percent(percent, persian);
    }
    display.movementColor = display.movement == PriceMovement::rise   ? MarketInk::green
                            : display.movement == PriceMovement::fall ? MarketInk::red
                                                                      : MarketInk::neutral;
    display.primary = listedPrimary(quote->value, unit, persian);
    display.primaryNote = std::string(unit.label(persian));
    if (unit.usesUSD()) {
        // With no dollar row the toman equivalent is left out, and its stale flag stays false
        // because there is no line to mark.
        if (const auto dollar = fiat.row(FiatCurrency::usd)) {
            const Decimal inToman = quote->value * dollar->toman;
            display.secondary = approximate(tomanText(inToman, persian));
            display.expandedSecondary = approximate(fullTomanText(inToman, persian));
            // Speaks only for the dollar rate; the age of the quote itself goes into isStale.
            display.secondaryIsStale = dollar->isStale(at);
        }
    }
    display.asOf = quote->asOf;
    display.hasQuoteTime = !quote->dateOnly;
    display.isPublicationTime = quote->publicationTime;
    display.isStale = quote->isStale(at);
    display.historyQuote = historyPoint(quote->asOf, quote->value, std::string(historyUnit(unit)), !quote->dateOnly);
    return display;
}

} // namespace

MarketPriceDisplay MarketPriceDisplay::quote(const MarketInstrument& item, const MarketSnapshot& crypto,
                                             const FiatSnapshot& fiat, Date at, bool persian)
{
    // The dereferences below hold because kind() and the accessors read the same variant index.
    // Kind must therefore list its values in the order of the Payload alternatives.
    switch (item.kind()) {
    case MarketInstrument::Kind::fiat: return currencyDisplay(*item.asFiat(), fiat, at, persian);
    case MarketInstrument::Kind::metal: return metalDisplay(*item.asMetal(), fiat, at, persian);
    case MarketInstrument::Kind::crypto: return cryptoDisplay(*item.asCrypto(), crypto, at, persian);
    case MarketInstrument::Kind::listed: return listedDisplay(*item.asListed(), fiat, at, persian);
    }
    return unavailable();
}

const MarketPriceDisplay& MarketPriceDisplay::unavailable()
{
    // Only the primary text is given; the other members take their defaults. The builders return
    // copies, so callers cannot alter this shared value.
    static const MarketPriceDisplay display{"\u2014"};
    return display;
}

// Absent texts are skipped, and asOf and movementColor are not printed, so two unequal displays
// can print alike.
std::ostream& operator<<(std::ostream& out, const MarketPriceDisplay& display)
{
    const auto text = [&out](const char* name, const std::optional<std::string>& value) {
        if (value) out << ", " << name << ": \"" << *value << '"';
    };
    out << "{primary: \"" << display.primary << '"';
    text("primaryNote", display.primaryNote);
    text("secondary", display.secondary);
    text("expandedPrimary", display.expandedPrimary);
    text("expandedSecondary", display.expandedSecondary);
    text("secondaryTimeText", display.secondaryTimeText);
    text("historyProvider", display.historyProvider);
    text("change", display.change);
    if (display.localSource) out << ", localSource: " << *display.localSource;
    if (display.historyQuote)
        out << ", historyQuote: " << display.historyQuote->point.value << ' ' << display.historyQuote->unit
            << (display.historyQuote->hasTime ? "" : " (date only)");
    out << ", movement: " << display.movement << ", hasQuoteTime: " << display.hasQuoteTime
        << ", stale: " << display.isStale << ", secondaryStale: " << display.secondaryIsStale
        << ", cachedOnly: " << display.cachedOnly << '}';
    return out;
}

} // namespace tirak
