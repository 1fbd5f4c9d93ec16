/*
 * Turns a loaded price series into what a chart draws and reads out. The constructor only stores
 * its arguments; answers are worked out on demand, and the ICU formatters are built on first use
 * and kept. Pointer input goes through nearestIndex and key input through stepped, and the
 * resulting index feeds valueText and dateText, which accessibilityValue joins. An index past the
 * end counts as the last point. positions and nearestIndex share one mapping of time to width, so
 * they must change together.
 */
#include "TirakCore/history/HistoryReadout.h"

#include "TirakCore/market/MarketInk.h"
#include "TirakCore/platform/Decimal.h"
#include "TirakCore/rates/MarketTime.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/smpdtfmt.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tirak {

// Defined here so that the header needs no ICU types. The const text methods fill these members
// without a lock, so two threads must not read texts from one object at once.
struct HistoryReadout::Formatters {
    std::optional<icu::number::LocalizedNumberFormatter> value;
    std::unique_ptr<icu::SimpleDateFormat> dateOnly;
    std::unique_ptr<icu::SimpleDateFormat> dateAndTime;
};

namespace {

// The price pages write Latin digits; the readout's other points are written
// by the Persian number format, so the live price takes the same figures.
std::string persianFigures(const std::string& text)
{
    static const char* const digits[] = {"۰", "۱", "۲", "۳", "۴",
                                         "۵", "۶", "۷", "۸", "۹"};
    std::string result;
    // Works byte by byte on UTF-8: the bytes of multi-byte characters are above 0x7F, so they
    // match no digit or separator and pass through. "1,234.5" becomes "۱٬۲۳۴٫۵".
    for (const char c : text) {
        if (c >= '0' && c <= '9')
            result += digits[c - '0'];
        else if (c == ',')
            result += "٬";
        else if (c == '.')
            result += "٫";
        else
            result += c;
    }
    return result;
}

std::unique_ptr<icu::SimpleDateFormat> dateFormatter(const char* skeleton, bool fa)
{
    const icu::Locale locale(fa ? "fa_IR@calendar=persian" : "en_US@calendar=gregorian");
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return nullptr;
    const icu::UnicodeString pattern = generator->getBestPattern(skeleton, status);
    auto formatter = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    // One check covers both steps, because ICU calls do nothing when the status already holds a
    // failure.
    if (U_FAILURE(status)) return nullptr;
    // Without this the formatter would use the machine's default time zone and could show another
    // day.
    formatter->setTimeZone(tehran());
    return formatter;
}

} // namespace

HistoryReadout::HistoryReadout(std::vector<MarketHistoryPoint> points, std::string unitCode, bool intraday,
                               std::optional<MarketPriceDisplay> latestQuote, bool fa)
    : points_(std::move(points)), unitCode_(std::move(unitCode)), intraday_(intraday),
      latestQuote_(std::move(latestQuote)), fa_(fa), formatters_(std::make_unique<Formatters>())
{
}

// Defaulted here, where Formatters is complete; in the header unique_ptr could not delete it.
HistoryReadout::~HistoryReadout() = default;
HistoryReadout::HistoryReadout(HistoryReadout&&) noexcept = default;
HistoryReadout& HistoryReadout::operator=(HistoryReadout&&) noexcept = default;

std::size_t HistoryReadout::displayedIndex(std::optional<std::size_t> selection) const
{
    if (points_.empty()) return 0;
    return std::min(points_.size() - 1, selection.value_or(points_.size() - 1));
}

std::size_t HistoryReadout::stepped(std::size_t index, int direction) const
{
    if (points_.empty()) return 0;
    // The cap comes before the subtraction: with 5 points, index 9 steps back to 4, the last
    // point, and index 3 to 2.
    if (direction < 0) return index == 0 ? 0 : std::min(index, points_.size()) - 1;
    if (direction > 0) return std::min(index + 1, points_.size() - 1);
    return std::min(index, points_.size() - 1);
}

std::string HistoryReadout::unit() const
{
    if (unitCode_ == "IRT") return fa_ ? "تومان" : "toman";
    if (unitCode_ == "USD") return fa_ ? "دلار" : "USD";
    if (unitCode_ == "USDT") return fa_ ? "تتر" : "USDT";
    if (unitCode_ == "POINTS") return fa_ ? "واحد" : "points";
    return unitCode_;
}

AdaptiveColor HistoryReadout::lineColor() const
{
    if (unitCode_ == "IRT" && points_.size() > 1) {
        const double first = points_.front().value;
        const double last = points_.back().value;
        // A rising toman price means the rial lost value: red.
        if (last > first) return MarketInk::red;
        if (last < first) return MarketInk::green;
    }
    return MarketInk::neutral;
}

std::string HistoryReadout::valueText(std::size_t index) const
{
    if (points_.empty()) return {};
    index = std::min(index, points_.size() - 1);
    // The live price keeps its own text: neither unit() nor the formatter's rounding is applied to
    // it.
    if (index == points_.size() - 1 && latestQuote_)
        return fa_ ? persianFigures(latestQuote_->primary) : latestQuote_->primary;

    if (!formatters_->value) {
        using namespace icu::number;
        // The last point picks the precision for the whole series, so its readings share one
        // style. Below 10 up to six significant digits are kept, so 0.12345678 reads 0.123457;
        // otherwise tomans get no decimals and other units at most two.
        const bool small = points_.back().value < 10;
        const Precision precision = small ? Precision::minMaxSignificantDigits(1, 6)
                                          : Precision::maxFraction(unitCode_ == "IRT" ? 0 : 2);
        formatters_->value =
            NumberFormatter::withLocale(icu::Locale(fa_ ? "fa_IR" : "en_US")).grouping(UNUM_GROUPING_AUTO).precision(precision);
    }
    const double value = points_[index].value;
    // The shortest decimal that reads back as the double: the price as the server wrote it.
    const auto decimal = Decimal::fromDouble(value);
    std::string number;
    if (decimal) {
        const std::string plain = decimal->toString();
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString text =
            formatters_->value->formatDecimal(icu::StringPiece(plain.data(), static_cast<int32_t>(plain.size())), status)
                .toString(status);
        if (U_SUCCESS(status) && !text.isEmpty())
            text.toUTF8String(number);
        else
            number = plain;
    } else {
        number = std::to_string(value);
    }
    return number + " " + unit();
}

std::string HistoryReadout::dateText(std::size_t index) const
{
    if (points_.empty()) return {};
    index = std::min(index, points_.size() - 1);
    bool hasTime = intraday_;
    // The live quote decides for its own point, so an intraday series may end in a bare date and a
    // daily one in a time; hence two cached formatters.
    if (index == points_.size() - 1 && latestQuote_ && latestQuote_->historyQuote)
        hasTime = latestQuote_->historyQuote->hasTime;
    auto& formatter = hasTime ? formatters_->dateAndTime : formatters_->dateOnly;
    // A failed build leaves the pointer null, so the text is empty and the next call tries again.
    if (!formatter) formatter = dateFormatter(hasTime ? "yMMMdHHmm" : "yMMMd", fa_);
    if (!formatter) return {};
    icu::UnicodeString text;
    formatter->format(static_cast<UDate>(secondsSince1970(points_[index].date) * 1000.0), text);
    std::string result;
    return text.toUTF8String(result);
}

std::string HistoryReadout::accessibilityLabel() const { return fa_ ? "نمودار قیمت" : "Price chart"; }

std::string HistoryReadout::accessibilityValue(std::size_t index) const
{
    return dateText(index) + (fa_ ? "، " : ", ") + valueText(index);
}

std::vector<HistoryReadout::Position> HistoryReadout::positions(double width, double height) const
{
    std::vector<Position> result;
    if (points_.empty()) return result;
    const double w = std::max(width, 1.0);
    const double h = height;
    const Date first = points_.front().date;
    const double duration = secondsBetween(first, points_.back().date);
    double lowest = points_.front().value;
    double highest = lowest;
    for (const MarketHistoryPoint& point : points_) {
        lowest = std::min(lowest, point.value);
        highest = std::max(highest, point.value);
    }
    result.reserve(points_.size());
    for (const MarketHistoryPoint& point : points_) {
        const double x = duration == 0 ? w / 2 : w * secondsBetween(first, point.date) / duration;
        // A flat series sits at half height, which avoids a division by zero. Otherwise y grows
        // downwards from the highest value: with height 116 and values from 10 to 20, 20 lands at
        // 8, 15 at 58 and 10 at 108.
        const double y = highest == lowest ? h / 2 : (h - 16) * (highest - point.value) / (highest - lowest) + 8;
        result.push_back({x, y});
    }
    return result;
}

std::size_t HistoryReadout::nearestIndex(double x, double width) const
{
    if (points_.size() <= 1) return 0;
    const double w = std::max(width, 1.0);
    // A pointer outside the plot counts as its nearest edge, and NaN as the left edge, since clamp
    // would pass NaN on.
    const double fraction = std::clamp(std::isnan(x) ? 0.0 : x / w, 0.0, 1.0);
    const Date first = points_.front().date;
    const auto duration = points_.back().date - first;
    const Date target = first + std::chrono::duration_cast<Date::duration>(duration * fraction);
    // Finds the first point at or after the target, which relies on ascending dates. With points
    // at 0, 10 and 20 seconds, width 100 and x 25, the target is 5 seconds; the points at 0 and 10
    // are equally near, so index 1 is returned.
    const auto later = std::lower_bound(points_.begin(), points_.end(), target,
                                        [](const MarketHistoryPoint& point, Date date) { return point.date < date; });
    if (later == points_.end()) return points_.size() - 1;
    if (later == points_.begin()) return 0;
    const auto earlier = std::prev(later);
    // The earlier point wins only when strictly nearer.
    if (target - earlier->date < later->date - target) return static_cast<std::size_t>(earlier - points_.begin());
    return static_cast<std::size_t>(later - points_.begin());
}

} // namespace tirak
