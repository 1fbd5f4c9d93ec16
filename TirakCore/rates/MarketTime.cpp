#include "TirakCore/rates/MarketTime.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <chrono>
#include <memory>
#include <regex>

namespace tirak {

const icu::TimeZone& tehran()
{
    static const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("Asia/Tehran"));
    return *zone;
}

std::string marketQuoteTime(Date date, bool hasTime, bool persian)
{
    // The locale's own arrangement of the fields, as its date templates give it.
    const icu::Locale locale(persian ? "fa_IR@calendar=persian" : "en_US@calendar=gregorian");
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return {};
    const icu::UnicodeString pattern = generator->getBestPattern(hasTime ? "yMMMdjm" : "yMMMd", status);
    icu::SimpleDateFormat formatter(pattern, locale, status);
    if (U_FAILURE(status)) return {};
    formatter.setTimeZone(tehran());
    icu::UnicodeString text;
    formatter.format(static_cast<UDate>(secondsSince1970(date) * 1000.0), text);
    std::string result;
    return text.toUTF8String(result);
}

namespace {

struct TimestampReader {
    std::regex pattern;

    std::optional<Date> read(std::string_view text) const
    {
        std::match_results<std::string_view::const_iterator> match;
        if (!std::regex_match(text.begin(), text.end(), match, pattern)) return std::nullopt;
        const auto number = [&](int group) { return std::stoi(match[group].str()); };
        using namespace std::chrono;
        const year_month_day day{year(number(1)), month(static_cast<unsigned>(number(2))),
                                 std::chrono::day(static_cast<unsigned>(number(3)))};
        const int hour = number(4), minute = number(5), second = number(6);
        if (!day.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;

        microseconds fraction{0};
        if (match[7].length() > 0) {
            // Fractional digits beyond the microsecond are dropped.
            std::string digits = match[7].str().substr(1);
            digits.resize(6, '0');
            fraction = microseconds(std::stoll(digits));
        }
        seconds offset{0};
        if (match[8].str() != "Z") {
            const int sign = match[9].str() == "-" ? -1 : 1;
            const int offsetHours = number(10), offsetMinutes = number(11);
            if (offsetHours > 23 || offsetMinutes > 59) return std::nullopt;
            offset = sign * (hours(offsetHours) + minutes(offsetMinutes));
        }
        return Date(sys_days(day)) + hours(hour) + minutes(minute) + seconds(second) + fraction - offset;
    }
};

const TimestampReader& marketTimestamp()
{
    static const TimestampReader reader{std::regex(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})()(Z|([+-])(\d{2}):?(\d{2}))$)")};
    return reader;
}

const TimestampReader& fractionalMarketTimestamp()
{
    static const TimestampReader reader{std::regex(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(\.\d+)(Z|([+-])(\d{2}):?(\d{2}))$)")};
    return reader;
}

} // namespace

std::optional<Date> marketISO8601Date(std::string_view text)
{
    if (text.find('.') != std::string_view::npos) return fractionalMarketTimestamp().read(text);
    return marketTimestamp().read(text);
}

} // namespace tirak
