/*
 * Decodes the board's JSON document and turns it into currency and metal rows that share one board
 * time. Decoding checks the shape of the fields but leaves the date and time as text. rows and
 * metals then call timestamp, and both return nothing when it cannot read them. A key that is
 * missing, not a number or not positive costs its own row alone.
 */
#include "TirakCore/rates/TehranMarketFeed.h"

#include "TirakCore/calendar/CivilDay.h"
#include "TirakCore/rates/MarketTime.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>

#include <charconv>
#include <cmath>
#include <memory>

namespace tirak {

namespace {

struct BoardKey {
    std::string_view key;
    FiatCurrency currency;
};

// The board has no key for the dram, the lari or the manat.
constexpr BoardKey currencyKeys[] = {
    {"dollar", FiatCurrency::usd}, {"euro", FiatCurrency::eur}, {"aed", FiatCurrency::aed},
    {"lira", FiatCurrency::tryLira}, {"yuan", FiatCurrency::cny}, {"pound", FiatCurrency::gbp},
    {"cad", FiatCurrency::cad}, {"aud", FiatCurrency::aud}, {"chf", FiatCurrency::chf},
    {"iqd", FiatCurrency::iqd}, {"sar", FiatCurrency::sar}, {"rub", FiatCurrency::rub},
    {"afn", FiatCurrency::afn}, {"omr", FiatCurrency::omr}, {"qar", FiatCurrency::qar},
    {"kwd", FiatCurrency::kwd}, {"inr", FiatCurrency::inr},
};

// Fails only when the value is not an object. An entry that is not a number stays in the map under
// its key without a value.
std::optional<TehranMarketFeed::Numbers> numbersFromJson(const Json& value)
{
    if (!value.is_object()) return std::nullopt;
    TehranMarketFeed::Numbers numbers;
    for (const auto& [key, element] : value.items())
        numbers.insert_or_assign(key, TehranMarketFeed::Number{decimalValue(element)});
    return numbers;
}

std::optional<Decimal> positive(const std::optional<Decimal>& value)
{
    if (value && *value > Decimal(0)) return value;
    return std::nullopt;
}

// A missing key and a key without a number look the same to the caller. The map's transparent
// comparison lets it search by string_view without building a string.
std::optional<Decimal> lookup(const TehranMarketFeed::Numbers& numbers, std::string_view key)
{
    const auto found = numbers.find(key);
    return found == numbers.end() ? std::nullopt : found->second.value;
}

// Empty parts are kept, so "1404//5" gives three parts and is rejected later, when integer gets
// the empty one. The parts are views into `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// A whole base-10 integer with an optional sign, as the board writes its numbers.
std::optional<std::int64_t> integer(std::string_view text)
{
    // from_chars accepts a minus sign but not a plus, so the plus is removed first. Without the
    // second check "+-5" would then be read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Rejects a number too large for 64 bits, and text with anything left after the digits, such
    // as "12a".
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view space = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

// The Tehran wall-clock time on a Solar Hijri day; a time a clock change
// skipped becomes the next one that exists, a repeated one the first.
std::optional<Date> tehranWallTime(const CivilDay& day, std::int64_t hour, std::int64_t minute)
{
    UErrorCode status = U_ZERO_ERROR;
    // createInstance takes ownership of the zone it is given, hence the clone. The calendar
    // keyword in the locale makes the fields set below count as Solar Hijri.
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(tehran().clone(), icu::Locale("en_US@calendar=persian"), status));
    if (U_FAILURE(status)) return std::nullopt;
    // The option for skipped times takes effect only on a lenient calendar. Leniency also rolls
    // over values out of range, so timestamp checks the hour and minute before calling.
    calendar->setLenient(true);
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    // A new calendar starts at the current moment. Clearing it keeps the current milliseconds out
    // of the result, as the call below does not set them.
    calendar->clear();
    // ICU counts months from zero, so month 1 is passed as 0.
    calendar->set(static_cast<int32_t>(day.year()), static_cast<int32_t>(day.month() - 1),
                  static_cast<int32_t>(day.day()), static_cast<int32_t>(hour), static_cast<int32_t>(minute), 0);
    const UDate millis = calendar->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return dateFromSecondsSince1970(std::floor(millis) / 1000.0);
}

} // namespace

std::optional<TehranMarketFeed> TehranMarketFeed::fromJson(const Json& object)
{
    auto date = stringValue(member(object, "date"));
    const Json* time = member(object, "time");
    const Json* rates = member(object, "rates");
    // "time" must be present but may be null, which is stored as an empty string; leaving the key
    // out fails the document.
    if (!date || !time || !rates) return std::nullopt;
    if (!time->is_null() && !time->is_string()) return std::nullopt;
    auto numbers = numbersFromJson(*rates);
    if (!numbers) return std::nullopt;

    TehranMarketFeed feed{std::move(*date), time->is_null() ? std::string() : time->get<std::string>(),
                          std::move(*numbers)};
    // "change" may be missing or null, but a value of another kind than an object fails the whole
    // document.
    if (const Json* change = member(object, "change"); change && !change->is_null()) {
        feed.change = numbersFromJson(*change);
        if (!feed.change) return std::nullopt;
    }
    // The ounce inside "usd" comes first; neither place can fail the document.
    if (const Json* usd = member(object, "usd"); usd && usd->is_object())
        feed.ounce = positive(decimalValue(member(*usd, "ounce")));
    // Used also when the inner ounce is present but unusable: an inner 0 with an outer 3600 gives
    // 3600.
    if (!feed.ounce) feed.ounce = positive(decimalValue(member(object, "ounce")));
    return feed;
}

std::optional<TehranMarketFeed> TehranMarketFeed::decode(std::string_view bytes)
{
    const auto json = parseJson(bytes);
    return json ? fromJson(*json) : std::nullopt;
}

std::optional<TehranMarketFeed::BoardTime> TehranMarketFeed::timestamp() const
{
    const auto dayParts = split(date, '/');
    if (dayParts.size() != 3) return std::nullopt;
    const auto year = integer(dayParts[0]);
    const auto month = integer(dayParts[1]);
    const auto dayOfMonth = integer(dayParts[2]);
    if (!year || !month || !dayOfMonth) return std::nullopt;
    const auto day = CivilDay::validated(*year, *month, *dayOfMonth);
    if (!day) return std::nullopt;

    const std::string_view clock = trimmed(time);
    // With a blank clock the date is the start of that day in Tehran and hasTime is false, which
    // tells users of the row to rely on the day alone.
    if (clock.empty()) return BoardTime{day->interval(TimeZoneID{"Asia/Tehran"}).start, false};

    const auto clockParts = split(clock, ':');
    if (clockParts.size() != 2) return std::nullopt;
    const auto hour = integer(clockParts[0]);
    const auto minute = integer(clockParts[1]);
    // The range has to be checked here, since the lenient calendar would turn 10:75 into 11:15
    // instead of failing.
    if (!hour || !minute || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59) return std::nullopt;
    const auto at = tehranWallTime(*day, *hour, *minute);
    if (!at) return std::nullopt;
    return BoardTime{*at, true};
}

std::vector<FiatRate> TehranMarketFeed::rows() const
{
    std::vector<FiatRate> rows;
    const auto board = timestamp();
    if (!board) return rows;
    // Rows come out in the order of this table, not of the document, and board keys outside it are
    // ignored.
    for (const BoardKey& entry : currencyKeys) {
        const auto price = positive(lookup(rates, entry.key));
        if (!price) continue;
        // Not passed through positive, because a change may be zero or negative. A missing change
        // leaves the field empty and the row is still made.
        const auto changed = change ? lookup(*change, entry.key) : std::nullopt;
        rows.push_back(FiatRate{entry.currency, *price, board->date, changed, board->hasTime});
    }
    return rows;
}

std::vector<MetalRate> TehranMarketFeed::metals() const
{
    std::vector<MetalRate> metals;
    const auto board = timestamp();
    if (!board) return metals;
    for (const MetalAsset asset : MetalAsset::allCases()) {
        std::optional<Decimal> amount;
        std::optional<Decimal> changed;
        if (asset == MetalAsset::worldOunce) {
            // The ounce has its own field outside `rates`, and it gets no change.
            amount = ounce;
        } else {
            // The last branch takes any asset not named before it, so a new MetalAsset needs a
            // branch of its own here or it would get the price under "quarter".
            const std::string_view key = asset == MetalAsset::gold18k ? "gold"
                                         : asset == MetalAsset::emami  ? "coin"
                                         : asset == MetalAsset::halfCoin ? "half"
                                                                         : "quarter";
            amount = lookup(rates, key);
            if (change) changed = lookup(*change, key);
        }
        if (!positive(amount)) continue;
        metals.push_back(MetalRate{asset, *amount, board->date, board->hasTime, changed});
    }
    return metals;
}

} // namespace tirak
