/*
 * Turns a square's side and a time into the numbers and strings a clock face needs, without
 * drawing anything itself. Directions start at twelve o'clock and run clockwise; pointAt maps them
 * to the square, and both the hands and the numerals go through it. Ticks and numerals share the
 * superellipse factor, so they follow the same rounded square. The boxes from analogClearances
 * have the form minuteTicks takes to leave ticks out. The functions keep no state between calls
 * apart from one compiled pattern.
 */
#include "TirakWidgets/faces/clocks/ClockGeometry.h"

#include "TirakWidgets/faces/chrome/Numeral.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tirak::widgets::clock {

namespace {

constexpr double pi = std::numbers::pi;

// 2001-01-01 00:00:00 UTC, the reference the second hand counts from.
constexpr auto referenceEpoch = std::chrono::sys_days{std::chrono::year{2001} / 1 / 1};

QRectF enlarged(const QRectF& rect, double dx, double dy) { return rect.adjusted(-dx, -dy, dx, dy); }

} // namespace

double superellipseFactor(double theta)
{
    // Sine and cosine are never both zero, so the division holds. On an axis the factor is 1; at
    // 45° the sum is 0.5, its fourth root 0.841 and the factor 1.189.
    const double n = std::pow(std::pow(std::abs(std::sin(theta)), 4) + std::pow(std::abs(std::cos(theta)), 4), 0.25);
    return 1 / n;
}

QPointF pointAt(double size, double turn, double radius)
{
    const double c = size / 2;
    const double phi = 2 * pi * turn;
    // Cosine is subtracted because y grows downwards: turn 0 is straight up, 0.25 gives (c +
    // radius, c). A negative radius lands opposite, which handLine uses for the tail.
    return {c + radius * std::sin(phi), c - radius * std::cos(phi)};
}

std::vector<QLineF> minuteTicks(const QRectF& rect, bool major, const std::vector<QRectF>& clearances)
{
    const double r = 0.476 * std::min(rect.width(), rect.height());
    const double length = (major ? 0.105 : 0.055) * r;
    const double margin = (major ? majorTickWidth : minorTickWidth) / 2;
    const QPointF centre = rect.center();
    std::vector<QLineF> ticks;
    for (int i = 0; i < 60; ++i) {
        if ((i % 5 == 0) != major) continue;
        const double theta = i * pi / 30;
        const double rho = r * superellipseFactor(theta);
        const QPointF direction(std::sin(theta), -std::cos(theta));
        const QPointF outer = centre + rho * direction;
        const QPointF inner = centre + (rho - length) * direction;
        const QRectF box = enlarged(QRectF(outer, inner).normalized(), margin, margin);
        // An upright box of a tick on an axis has no width; intersects() would miss it.
        const bool hidden = std::any_of(clearances.begin(), clearances.end(), [&](const QRectF& clear) {
            // Strict comparisons, so a tick that merely touches a clearance stays.
            return box.left() < clear.right() && clear.left() < box.right() && box.top() < clear.bottom()
                && clear.top() < box.bottom();
        });
        if (!hidden) ticks.emplace_back(inner, outer);
    }
    return ticks;
}

QLineF handLine(double size, double turn, double length, double tail)
{
    return {pointAt(size, turn, -tail), pointAt(size, turn, length)};
}

HandTurns handTurns(int hour, int minute)
{
    const double minutes = minute / 60.0;
    // The hour hand creeps with the minutes: 15:30 gives (3 + 0.5) / 12 = 0.292.
    return {((hour % 12) + minutes) / 12, minutes};
}

double secondTurn(Date date)
{
    const auto since = std::chrono::duration<double>(date - Date(referenceEpoch)).count();
    double seconds = std::fmod(since, 60.0);
    // fmod keeps the sign, so dates before the reference come out negative: -15 becomes 45, turn
    // 0.75.
    if (seconds < 0) seconds += 60;
    return seconds / 60;
}

std::vector<Numeral> hourNumerals(double size)
{
    std::vector<Numeral> numerals;
    for (const int hour : {1, 2, 3, 4, 5, 7, 8, 9, 10, 11}) {
        const double theta = hour * pi / 6;
        // At 3 the factor is 1 and the radius 0.36 of the side; at 1 it is about 0.405.
        const double r = 0.36 * size * superellipseFactor(theta);
        numerals.push_back({hour, pointAt(size, hour / 12.0, r)});
    }
    return numerals;
}

std::vector<QRectF> analogClearances(double size, double wordmarkPosition, double datePosition, QSizeF dateText)
{
    const double markWidth = 0.32 * size;
    const double markHeight = markWidth / 3;
    const QRectF mark(0.5 * size - markWidth / 2, wordmarkPosition * size - markHeight / 2, markWidth, markHeight);
    const QRectF date(0.5 * size - dateText.width() / 2, datePosition * size - dateText.height() / 2, dateText.width(),
                      dateText.height());
    return {enlarged(mark, 3, 2), enlarged(date, 3, 2)};
}

double clockSide(double width, double height, int cards)
{
    // In a 364 × 170 face one card gives 141.96 and two give 145.6. Heights under 16 give 0, not a
    // negative side.
    return std::min(width * (cards == 1 ? 0.39 : 0.4), std::max(height - 16, 0.0));
}

QString clockDateLabel(const CivilDay& day, bool persian)
{
    const QString weekday = QString::fromStdString(day.weekdayName(persian));
    const QString month = QString::fromStdString(day.monthName(persian));
    const QString number = face::numeral(day.day(), persian);
    if (persian) return weekday + QLatin1Char(' ') + number + QLatin1Char(' ') + month;
    return weekday + QStringLiteral(", ") + number + QLatin1Char(' ') + month;
}

QString analogDateText(const CivilDay& day, bool persian)
{
    if (persian) return clockDateLabel(day, true);
    const QString weekday = QString::fromStdString(day.weekdayName(false)).left(3);
    return weekday + QStringLiteral(", ") + QString::number(day.day()) + QLatin1Char(' ')
        + QString::fromStdString(day.monthName(false));
}

QString clockTimeText(const QDateTime& local, const QLocale& locale, bool showsDayPeriod)
{
    // The locale's own short time decides the hour cycle, the hour's padding
    // and the separator; its digits write the numbers.
    const QString pattern = locale.timeFormat(QLocale::ShortFormat);
    // In Qt's time patterns an a or A stands for the day period, which marks a 12-hour cycle.
    const bool twelveHour = pattern.contains(QLatin1Char('a'), Qt::CaseInsensitive);
    const bool paddedHour = pattern.contains(twelveHour ? QStringLiteral("hh") : QStringLiteral("HH"));
    // Takes what stands between hour and minute; quoted text there does not match, and a colon is
    // used.
    static const QRegularExpression between(QStringLiteral("[hH]+([^hHm']+)m"));
    const auto match = between.match(pattern);
    const QString separator = match.hasMatch() ? match.captured(1) : QStringLiteral(":");

    const auto padded = [&](int value, bool pad) {
        QString text = locale.toString(value);
        if (pad && value < 10) text.prepend(locale.zeroDigit());
        return text;
    };
    const int hour = local.time().hour();
    // Midnight and noon both show 12, and 13 shows 1.
    const int shownHour = twelveHour ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
    QString text = padded(shownHour, paddedHour) + separator + padded(local.time().minute(), true);
    if (twelveHour && showsDayPeriod) {
        const QString period = hour < 12 ? locale.amText() : locale.pmText();
        // Some locales write the period before the time, so its place is read from the pattern.
        const bool periodFirst = pattern.trimmed().startsWith(QLatin1Char('a'), Qt::CaseInsensitive);
        text = periodFirst ? period + QLatin1Char(' ') + text : text + QLatin1Char(' ') + period;
    }
    return text;
}

} // namespace tirak::widgets::clock
