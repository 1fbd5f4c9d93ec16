/*
 * Turns a typed amount into a converted text, and a quote's timestamp into a short local date or
 * time. Both forms of the result come from resultParts, which checks, converts and rounds, so they
 * differ only in how number and unit are joined. The caller obtains the rate first and passes it
 * in; an empty optional or an empty string means there is nothing to show.
 */
#include "TirakApp/legacy/LegacyPriceTools.h"

#include "TirakCore/market/MarketFormat.h"
#include "TirakCore/portfolio/HoldingAmount.h"
#include "TirakCore/tools/MarketCalculatorModel.h"

#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace tirak {

std::string LegacyPriceCalculator::unitLabel() const
{
    if (isWorldOunce() && !perGram) return fa ? "اونس تروا" : "troy oz";
    return HoldingAmount::unit(item, fa);
}

std::string LegacyPriceCalculator::directionTitle() const
{
    if (fromToman) return fa ? "تومان به دارایی" : "Toman \u2192 asset";
    return fa ? "دارایی به تومان" : "Asset \u2192 toman";
}

// perGram goes into the rate itself, so the flag must not change between this call and the
// formatting of the result, or number and unit would disagree.
std::optional<MarketConversionRate> LegacyPriceCalculator::rate(const MarketSnapshot& crypto,
                                                               const FiatSnapshot& fiat, Date at) const
{
    return MarketConversionRate::of(item, crypto, fiat, at, perGram);
}

std::optional<std::string> LegacyPriceCalculator::result(const std::optional<MarketConversionRate>& rate) const
{
    const auto parts = resultParts(rate);
    if (!parts) return std::nullopt;
    return parts->second.empty() ? parts->first : parts->first + " " + parts->second;
}

std::optional<std::string> LegacyPriceCalculator::shownResult(const std::optional<MarketConversionRate>& rate) const
{
    const auto parts = resultParts(rate);
    if (!parts) return std::nullopt;
    if (parts->second.empty()) return MarketFormat::readingAmount(parts->first, fa);
    return MarketFormat::readingAmount(parts->first, parts->second, fa);
}

// The input is parsed first, then the rate checked, then the value converted, and a failure at any
// step gives nothing. At 50,000 toman a unit, 2 gives 100,000 toman, and 100,000 with fromToman
// gives 2 and the unit label.
std::optional<std::pair<std::string, std::string>>
LegacyPriceCalculator::resultParts(const std::optional<MarketConversionRate>& rate) const
{
    // Read as dollars: the plain number rules, never the whole-coin rule.
    const HoldingAmountResult amount = HoldingAmount::parse(amountText, MarketInstrument::fiat(FiatCurrency::usd));
    if (!amount.ok()) return std::nullopt;
    // Dividing by a missing or zero rate would show nonsense.
    if (!rate || rate->toman <= Decimal()) return std::nullopt;
    const std::optional<Decimal> value = rate->convert(amount.value(), fromToman);
    if (!value) return std::nullopt;
    // The compact toman text names its own unit.
    if (!fromToman) return std::pair{MarketFormat::toman(*value, fa), std::string()};

    MarketCalculatorModel rounding(item, fa);
    rounding.setPerGram(perGram);
    // Only a conversion from toman gets this far, so the fresh model is swapped once to round for
    // that direction.
    rounding.swapDirection();
    return std::pair{rounding.format(*value), unitLabel()};
}

std::string legacyQuoteTime(const MarketInstrument& item, const MarketPriceDisplay& quote, Date now, bool fa,
                            const std::string& userZone)
{
    if (!quote.asOf) return {};
    const bool crypto = item.kind() == MarketInstrument::Kind::crypto;
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(crypto ? userZone : std::string("Asia/Tehran"))));
    const icu::Locale locale(fa ? "fa_IR@calendar=persian" : "en_US@calendar=gregorian");
    UErrorCode status = U_ZERO_ERROR;

    const auto millis = [](Date date) { return static_cast<UDate>(secondsSince1970(date) * 1000.0); };
    bool sameDay = false;
    if (quote.hasQuoteTime) {
        // The calendar takes ownership of the zone it is given, so it gets a clone; the formatter
        // still needs the original.
        std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(zone->clone(), locale, status));
        if (U_FAILURE(status)) return {};
        // ICU calls do nothing once status holds a failure, so one check after the group is
        // enough.
        calendar->setTime(millis(*quote.asOf), status);
        // Days are compared in the zone chosen above: 21:00 UTC on 3 March is 00:30 on 4 March in
        // Tehran, so at 06:00 UTC on the 4th that quote is of today. The year is compared too,
        // since day numbers repeat.
        const int year = calendar->get(UCAL_EXTENDED_YEAR, status);
        const int dayOfYear = calendar->get(UCAL_DAY_OF_YEAR, status);
        calendar->setTime(millis(now), status);
        sameDay = year == calendar->get(UCAL_EXTENDED_YEAR, status) &&
                  dayOfYear == calendar->get(UCAL_DAY_OF_YEAR, status);
        if (U_FAILURE(status)) return {};
    }
    // In a skeleton, j asks for the hour in the locale's preferred 12- or 24-hour form.
    const char* skeleton = !quote.hasQuoteTime ? "MMMd" : sameDay ? "jm" : "MMMdjm";

    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return {};
    const icu::UnicodeString pattern = generator->getBestPattern(skeleton, status);
    icu::SimpleDateFormat formatter(pattern, locale, status);
    if (U_FAILURE(status)) return {};
    formatter.setTimeZone(*zone);
    icu::UnicodeString text;
    formatter.format(millis(*quote.asOf), text);
    std::string result;
    return text.toUTF8String(result);
}

} // namespace tirak
