/*
 * Draws the digital and the analog clock with sizes and positions given as fractions of the side
 * of one centred square, so both scale with the space offered. An instant, either the given date
 * or the context's present, is turned into local time and then into text or hand angles. Text is
 * fitted by shrinking it in whole pixels before eliding. In the analog clock the order matters:
 * hands go over the numerals, the cap over the hands, and the date is measured before the minute
 * ticks so that they can leave room for it. The spoken labels use the same instant and day as the
 * drawings.
 */
#include "TirakWidgets/faces/clocks/DeviceClocks.h"

#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakWidgets/faces/chrome/WidgetChrome.h"
#include "TirakWidgets/faces/clocks/ClockGeometry.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace tirak::widgets {

namespace {

QColor primary(const DeviceClockContext& context) { return TirakColors::ink(context.dark); }

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// Rounds to a whole pixel and never goes below 1, because QFont accepts only pixel sizes above
// zero.
QFont sized(QFont font, double size)
{
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    return font;
}

// One line centred on `centre`, shrunk to `minimumScale` before eliding.
QSizeF drawCentredLine(QPainter& painter, const QPointF& centre, double maxWidth, const QString& text, QFont font,
                       double minimumScale, const QColor& color)
{
    // Whole pixel sizes, rounded down, so a shrunk line really fits.
    const int base = font.pixelSize();
    // Rounded up so that the text never shrinks past the minimum scale: a base of 14 at 0.6 gives
    // 8.4, so 9 is the smallest size used. A scale of 1 makes this equal to the base, and the line
    // is then elided without shrinking.
    const int smallest = std::max(1, static_cast<int>(std::ceil(base * minimumScale)));
    // Each pass sets the next smaller size, which the loop condition then measures. It stops at
    // the first size that fits or at the smallest, whichever comes first.
    for (int size = base; size > smallest && QFontMetricsF(font).horizontalAdvance(text) > maxWidth; --size)
        font.setPixelSize(size - 1);
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, maxWidth);
    const QSizeF size(std::min(metrics.horizontalAdvance(shown), maxWidth), metrics.height());
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    QTextOption option(Qt::AlignCenter);
    option.setWrapMode(QTextOption::NoWrap);
    painter.drawText(QRectF(centre.x() - maxWidth / 2, centre.y() - size.height() / 2, maxWidth, size.height()), shown,
                     option);
    painter.restore();
    return size;
}

void strokeLines(QPainter& painter, const std::vector<QLineF>& lines, const QColor& color, double width)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
    for (const auto& line : lines) painter.drawLine(line);
    painter.restore();
}

// The clearances must be in the same coordinates as the square, not relative to its corner. Minor
// ticks are drawn first and fainter, the major ones over them.
void paintGraduations(QPainter& painter, const QRectF& square, const std::vector<QRectF>& clearances,
                      const DeviceClockContext& context)
{
    const QColor ink = primary(context);
    strokeLines(painter, clock::minuteTicks(square, false, clearances), withAlpha(ink, 0.3), clock::minorTickWidth);
    strokeLines(painter, clock::minuteTicks(square, true, clearances), withAlpha(ink, 0.83), clock::majorTickWidth);
}

void paintHand(QPainter& painter, const QRectF& square, double turn, double length, double width, double tail,
               const QColor& color)
{
    // The line is built as if the square began at the origin, so it is moved to the square's
    // corner before drawing.
    const QLineF line = clock::handLine(square.width(), turn, length, tail).translated(square.topLeft());
    strokeLines(painter, {line}, color, width);
}

// A clock without a date shows the host's present from the context, not the system time read here,
// so a drawing can be repeated exactly.
Date shownDate(std::optional<Date> date, const DeviceClockContext& context) { return date.value_or(context.now); }

QFont dayFont(double size, bool persian) { return sized(TirakFonts::font(size, QFont::DemiBold, persian), size); }

} // namespace

QRectF clockSquare(const QRectF& space)
{
    // A space of 300 by 120 gives a square of side 120 starting at 90 from the left.
    const double side = std::min(space.width(), space.height());
    return {space.center().x() - side / 2, space.center().y() - side / 2, side, side};
}

QDateTime clockLocalTime(Date date, const QTimeZone& zone)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    // An invalid zone falls back to UTC, so the clock still shows a defined time.
    return QDateTime::fromMSecsSinceEpoch(ms, zone.isValid() ? zone : QTimeZone::utc());
}

// The mark is measured at its ideal size and placed into a plan at the origin; the painter is then
// shifted by half that size so that its middle lands on the centre.
void paintClockBrandMark(QPainter& painter, const QPointF& centre, double width, const DeviceClockContext& context)
{
    face::FaceContext face;
    face.dark = context.dark;
    face.rendering = context.mode;
    const face::NodePtr mark = face::brandMark(face, width, false);
    const QSizeF size = mark->measure(face::Proposal::ideal());
    face::FacePlan plan;
    plan.size = size;
    mark->place(QRectF(QPointF(), size), face::PlaceContext{Qt::LeftToRight}, plan);
    painter.save();
    painter.translate(centre - QPointF(size.width() / 2, size.height() / 2));
    face::paintPlan(painter, plan);
    painter.restore();
}

void paintDigitalDeviceClock(QPainter& painter, const QRectF& space, std::optional<Date> date, const CivilDay& day,
                             const DeviceClockContext& context)
{
    const QRectF square = clockSquare(space);
    const double s = square.width();
    // Nothing can be drawn in an empty space, and the sizes below are all multiples of s.
    if (s <= 0) return;
    paintGraduations(painter, square, {}, context);
    paintClockBrandMark(painter, square.topLeft() + QPointF(0.5 * s, 0.22 * s), 0.32 * s, context);

    const QString time = clock::clockTimeText(clockLocalTime(shownDate(date, context), context.zone), context.locale, false);
    // Our digits are wider than a compressed system face: the time may shrink
    // further than its 0.68 rather than lose digits.
    const QFont timeFont = sized(TirakFonts::font(0.4 * s, QFont::Bold, false), 0.4 * s);
    // With a side of 120 the time starts at 48 pixels in a width of 100.8 and may shrink to 27,
    // the rounded up 26.4, before digits are cut.
    drawCentredLine(painter, square.center(), 0.84 * s, time, timeFont, 0.55, primary(context));
    // The date's size stops growing at 10.5, which rounds to 11 pixels; from there it may shrink
    // to 7.
    drawCentredLine(painter, square.topLeft() + QPointF(0.5 * s, 0.79 * s), 0.8 * s,
                    clock::clockDateLabel(day, context.persian), dayFont(std::min(0.082 * s, 10.5), context.persian),
                    0.6, primary(context)); // shrinks past 0.76 rather than cut the month's name
}

void paintAnalogDeviceClock(QPainter& painter, const QRectF& space, std::optional<Date> date, const CivilDay& day,
                            bool liveSeconds, double wordmarkPosition, double datePosition,
                            const DeviceClockContext& context)
{
    const QRectF square = clockSquare(space);
    const double s = square.width();
    if (s <= 0) return;
    const QColor ink = primary(context);
    paintClockBrandMark(painter, square.topLeft() + QPointF(0.5 * s, wordmarkPosition * s), 0.32 * s, context);

    // Numerals in the device's digits.
    const QFont numeralFont = sized(TirakFonts::font(0.085 * s, QFont::DemiBold, false), 0.085 * s);
    // The numerals' centres are relative to the square's corner, which is added here. The minimum
    // scale of 1 keeps all the hours at one size.
    for (const auto& numeral : clock::hourNumerals(s))
        drawCentredLine(painter, square.topLeft() + numeral.centre, 0.2 * s, context.locale.toString(numeral.hour),
                        numeralFont, 1, ink);

    // Hour below minute; the minute hand in jade.
    const QDateTime local = clockLocalTime(shownDate(date, context), context.zone);
    // Only the hour and minute are passed on, so the minute hand stays put for the whole minute
    // and does not creep with the seconds.
    const auto turns = clock::handTurns(local.time().hour(), local.time().minute());
    paintHand(painter, square, turns.hour, 0.235 * s, 0.04 * s, 0, ink);
    paintHand(painter, square, turns.minute, 0.38 * s, 0.027 * s, 0,
              context.mode == RenderingMode::fullColor ? TirakColors::jade(context.dark) : ink);

    // In reduced luminance the second hand is left out, which matches the face asking for no
    // refresh every second in that state.
    if (!context.reducedLuminance) {
        // A live hand ticks whole seconds under Reduce Motion and sweeps in tenths otherwise.
        Date second = date && !liveSeconds ? *date : context.now;
        if (!date || liveSeconds) {
            using tenths = std::chrono::duration<std::int64_t, std::deci>;
            // Flooring makes redraws within one step show the same hand: 17.38 seconds becomes 17
            // under Reduce Motion and 17.3 otherwise. A fixed date is used as it is.
            second = context.reduceMotion ? Date(std::chrono::floor<std::chrono::seconds>(second))
                                          : Date(std::chrono::floor<tenths>(second));
        }
        painter.save();
        // Scales about the square's centre, not the painter's origin, so the hand keeps its pivot.
        // Its length comes to 0.92 * 0.424 = 0.39 of the side, just past the minute hand's 0.38.
        painter.translate(square.center());
        painter.scale(0.92, 0.92);
        painter.translate(-square.center());
        paintHand(painter, square, clock::secondTurn(second), 0.424 * s, 0.012 * s, 0.08 * s,
                  TirakColors::gold(context.dark));
        painter.restore();
    }

    // The cap, then the date with its graduations drawn above the hands.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(TirakColors::gold(context.dark));
    // The radius of 0.022 is slightly more than half the hour hand's width of 0.04, so the cap
    // covers the ends of the hands at the pivot.
    painter.drawEllipse(square.center(), 0.022 * s, 0.022 * s);
    painter.restore();

    const QFont font = dayFont(std::min(0.066 * s, 9.0), context.persian);
    const QString dateText = clock::analogDateText(day, context.persian);
    // The date is fitted here, ahead of drawing, because the ticks need its final size to leave
    // room for it. At a side of 200 the font is capped at 9 pixels and can only drop to 8, as 9 *
    // 0.82 = 7.38 rounds up.
    QFont fitted = font;
    const int smallest = std::max(1, static_cast<int>(std::ceil(font.pixelSize() * 0.82)));
    for (int size = font.pixelSize(); size > smallest && QFontMetricsF(fitted).horizontalAdvance(dateText) > 0.8 * s; --size)
        fitted.setPixelSize(size - 1);
    const QFontMetricsF metrics(fitted);
    const QSizeF textSize(std::min(metrics.horizontalAdvance(dateText), 0.8 * s), metrics.height());
    auto clearances = clock::analogClearances(s, wordmarkPosition, datePosition, textSize);
    // The clearances come relative to the square's corner and are moved to where the square lies,
    // as paintGraduations expects.
    for (auto& clear : clearances) clear.translate(square.topLeft());
    paintGraduations(painter, square, clearances, context);
    // A minimum scale of 1 stops a second shrinking, so the text keeps the size the clearances
    // were made for.
    drawCentredLine(painter, square.topLeft() + QPointF(0.5 * s, datePosition * s), 0.8 * s, dateText, fitted, 1, ink);
}

// Follows the same rule as the drawing: without a date it speaks the context's present. The true
// asks for the time with its day period, where the digital label passes false.
QString analogClockSpoken(std::optional<Date> date, const CivilDay& day, const DeviceClockContext& context)
{
    return clock::clockTimeText(clockLocalTime(shownDate(date, context), context.zone), context.locale, true)
        + QStringLiteral(", ") + clock::clockDateLabel(day, context.persian);
}

QString digitalClockSpoken(std::optional<Date> date, const CivilDay& day, const DeviceClockContext& context)
{
    return clock::clockTimeText(clockLocalTime(shownDate(date, context), context.zone), context.locale, false)
        + QStringLiteral(", ") + clock::clockDateLabel(day, context.persian);
}

} // namespace tirak::widgets
