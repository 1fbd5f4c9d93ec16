#pragma once

// The clocks' geometry as functions of the side s of their square and of the
// time: graduations on a rounded square (a superellipse) with the places left
// free for the brand mark and the date, the hands, the hour numerals, and the
// clock texts. Points are measured from the square's top-left corner, y down;
// a turn t is 2πt clockwise from twelve o'clock.

#include "TirakCore/calendar/CivilDay.h"
#include "TirakCore/platform/Clock.h"

#include <QDateTime>
#include <QLineF>
#include <QLocale>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

namespace tirak::widgets::clock {

inline constexpr double majorTickWidth = 2.2;
inline constexpr double minorTickWidth = 1.15;

// 1 / n(θ): how much farther out than a circle the superellipse
// |x|⁴ + |y|⁴ = r⁴ lies in direction θ.
double superellipseFactor(double theta);

// The point at `radius` from the centre of an s × s square in turn `turn`.
QPointF pointAt(double size, double turn, double radius);

// The five-minute (major) or the other (minor) ticks in `rect`, leaving out
// every tick whose box, enlarged by half its stroke, meets a clearance.
std::vector<QLineF> minuteTicks(const QRectF& rect, bool major, const std::vector<QRectF>& clearances);

// A hand from `tail` behind the centre to `length` in front of it.
QLineF handLine(double size, double turn, double length, double tail = 0);

struct HandTurns {
    double hour = 0;
    double minute = 0;
};
// From the local wall time: minute / 60 and ((hour mod 12) + minute / 60) / 12.
HandTurns handTurns(int hour, int minute);
// The second hand's turn: the seconds since 2001-01-01 00:00:00 UTC, fraction
// included, modulo 60, over 60.
double secondTurn(Date date);

struct Numeral {
    int hour;
    QPointF centre;
};
// 1 to 5 and 7 to 11 (the mark and the date stand at 12 and 6) on the
// superellipse of radius 0.36 s.
std::vector<Numeral> hourNumerals(double size);

// The analog clock's clearances: the brand mark's box and the date text's
// box (w × h), each enlarged by 3 points sideways and 2 up and down.
std::vector<QRectF> analogClearances(double size, double wordmarkPosition, double datePosition, QSizeF dateText);

// The clock side beside n cards in a W × H face.
double clockSide(double width, double height, int cards);

// "شنبه ۱۲ فروردین" / "Saturday, 12 Farvardin".
QString clockDateLabel(const CivilDay& day, bool persian);
// The analog dial's date: "Sat, 12 Farvardin" in English.
QString analogDateText(const CivilDay& day, bool persian);

// The time in the device's locale: its hour cycle, separator and digits;
// with `showsDayPeriod` a 12-hour locale adds the abbreviated day period,
// without it the minute always has two digits.
QString clockTimeText(const QDateTime& local, const QLocale& locale, bool showsDayPeriod);

} // namespace tirak::widgets::clock
