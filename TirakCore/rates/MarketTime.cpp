/*
 * Formats quote times for display and parses feed timestamps into instants. The formatting side
 * keeps ICU formatters per thread and points the chosen one at the requested zone before use. The
 * parsing side walks the text once with a scanner whose position only moves forward, then checks
 * the ranges and combines the parts into one UTC instant. Tehran matters only for display: the
 * parser goes by the offset in the text.
 */
#include "TirakCore/rates/MarketTime.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <chrono>
#include <cstdint>
#include <memory>

namespace tirak {

const icu::TimeZone& tehran()
{
    // A function-local static is initialised once even when several threads arrive together. ICU
    // answers an id it does not know with a zone that behaves as GMT, not with null.
    static const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("Asia/Tehran"));
    return *zone;
}

std::string marketQuoteTime(Date date, bool hasTime, bool persian) { return marketQuoteTime(date, hasTime, persian, tehran()); }

std::string marketQuoteTime(Date date, bool hasTime, bool persian, const icu::TimeZone& zone)
{
    // Finding the locale's pattern costs far more than formatting with it:
    // one formatter per thread and kind, made on first use.
    thread_local std::unique_ptr<icu::SimpleDateFormat> formatters[2][2];
    std::unique_ptr<icu::SimpleDateFormat>& formatter = formatters[persian ? 1 : 0][hasTime ? 1 : 0];
    if (!formatter) {
        // The locale's own arrangement of the fields, as its date templates give it.
        const icu::Locale locale(persian ? "fa_IR@calendar=persian" : "en_US@calendar=gregorian");
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(locale, status));
        if (U_FAILURE(status)) return {};
        // ICU calls do nothing once status holds a failure, so the check after the constructor
        // covers this call too.
        const icu::UnicodeString pattern = generator->getBestPattern(hasTime ? "yMMMdjm" : "yMMMd", status);
        auto made = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
        if (U_FAILURE(status)) return {};
        // Stored only after each step succeeded: a failure returns an empty text and leaves the
        // slot empty, so the next call tries again.
        formatter = std::move(made);
    }
    // The cached formatter may still carry the zone of an earlier call on this thread.
    if (formatter->getTimeZone() != zone) formatter->setTimeZone(zone);
    icu::UnicodeString text;
    // UDate counts milliseconds since 1970 as a double.
    formatter->format(static_cast<UDate>(secondsSince1970(date) * 1000.0), text);
    std::string result;
    return text.toUTF8String(result);
}

namespace {

// Longer texts are refused outright: a real timestamp with nanoseconds and an
// offset has 35 characters, and a hostile one must not cost more than a glance.
constexpr std::size_t maxTimestampLength = 64;

// Reads the text left to right, without backtracking.
class TimestampScanner {
public:
    explicit TimestampScanner(std::string_view text) : text_(text) {}

    // Exactly `count` ASCII digits.
    std::optional<int> digits(int count)
    {
        // Digits read before a failure stay consumed, so a caller must give up then instead of
        // trying another form. The callers ask for at most four digits, which an int holds easily.
        int value = 0;
        for (int i = 0; i < count; ++i) {
            if (position_ >= text_.size() || !isDigit(text_[position_])) return std::nullopt;
            value = value * 10 + (text_[position_++] - '0');
        }
        return value;
    }

    bool take(char c)
    {
        if (position_ < text_.size() && text_[position_] == c) {
            ++position_;
            return true;
        }
        return false;
    }

    std::optional<char> peek() const
    {
        return position_ < text_.size() ? std::optional<char>(text_[position_]) : std::nullopt;
    }

    // One or more digits, read as microseconds; digits beyond the sixth are dropped.
    std::optional<std::int64_t> fraction()
    {
        std::int64_t micros = 0;
        int count = 0;
        while (position_ < text_.size() && isDigit(text_[position_])) {
            // Stopping at six digits also keeps a long run of digits from overflowing micros.
            if (count < 6) micros = micros * 10 + (text_[position_] - '0');
            ++count;
            ++position_;
        }
        if (count == 0) return std::nullopt;
        // Pads short fractions to six places: ".5" reads as 5 and becomes 500000, while ".1234567"
        // has already stopped at 123456.
        for (int i = count; i < 6; ++i) micros *= 10;
        return micros;
    }

    bool atEnd() const { return position_ == text_.size(); }

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    std::string_view text_;
    std::size_t position_ = 0;
};

} // namespace

std::optional<Date> marketISO8601Date(std::string_view text)
{
    if (text.size() > maxTimestampLength) return std::nullopt;
    TimestampScanner scan(text);
    const auto year = scan.digits(4);
    if (!year || !scan.take('-')) return std::nullopt;
    const auto month = scan.digits(2);
    if (!month || !scan.take('-')) return std::nullopt;
    const auto dayOfMonth = scan.digits(2);
    if (!dayOfMonth || !scan.take('T')) return std::nullopt;
    const auto hour = scan.digits(2);
    if (!hour || !scan.take(':')) return std::nullopt;
    const auto minute = scan.digits(2);
    if (!minute || !scan.take(':')) return std::nullopt;
    const auto second = scan.digits(2);
    if (!second) return std::nullopt;

    using namespace std::chrono;
    microseconds fraction{0};
    if (scan.take('.')) {
        const auto micros = scan.fraction();
        if (!micros) return std::nullopt;
        fraction = microseconds(*micros);
    }

    seconds offset{0};
    if (!scan.take('Z')) {
        const auto sign = scan.peek();
        // At the end of the text sign is empty, which differs from both characters, so a timestamp
        // without a zone is refused here.
        if (sign != '+' && sign != '-') return std::nullopt;
        scan.take(*sign);
        const auto offsetHours = scan.digits(2);
        if (!offsetHours) return std::nullopt;
        // The result is ignored because the colon is optional: "+03:30" and "+0330" give the same
        // offset.
        scan.take(':');
        const auto offsetMinutes = scan.digits(2);
        if (!offsetMinutes || *offsetHours > 23 || *offsetMinutes > 59) return std::nullopt;
        offset = (*sign == '-' ? -1 : 1) * (hours(*offsetHours) + minutes(*offsetMinutes));
    }
    if (!scan.atEnd()) return std::nullopt;

    const year_month_day day{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                             std::chrono::day(static_cast<unsigned>(*dayOfMonth))};
    // ok() refuses days the month lacks, such as 30 February. A leap second written as 60 is
    // refused as well.
    if (!day.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    // The text gives local time, so the offset is subtracted: 12:00:00+03:30 becomes 08:30:00 UTC.
    return Date(sys_days(day)) + hours(*hour) + minutes(*minute) + seconds(*second) + fraction - offset;
}

} // namespace tirak
