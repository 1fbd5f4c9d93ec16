#pragma once

// The two clocks of the clock widgets, drawn in the square of the shorter
// side of the space offered: a digital clock (graduations, brand mark, the
// time in large digits and the day below) and an analog one (graduations,
// numerals, brand mark at the top, the day at the bottom, hands and a cap).
// The time is the device's, in its locale and zone; the day label follows
// the widget's language.

#include "TirakCore/calendar/CivilDay.h"
#include "TirakCore/platform/Clock.h"
#include "TirakWidgets/host/WidgetBundleInterface.h"

#include <QLocale>
#include <QRectF>
#include <QTimeZone>

class QPainter;

namespace tirak::widgets {

struct DeviceClockContext {
    bool dark = false;
    bool persian = false; // the widget's language: the day label only
    RenderingMode mode = RenderingMode::fullColor;
    QLocale locale = QLocale::system(); // the device's
    QTimeZone zone = QTimeZone::systemTimeZone();
    Date now{};          // the host's present: a clock without a date shows it
    bool reduceMotion = false;
    bool reducedLuminance = false;
};

// The square the clock draws in: centred in `space`, its side the shorter one.
QRectF clockSquare(const QRectF& space);

// The local wall time a clock shows.
QDateTime clockLocalTime(Date date, const QTimeZone& zone);

void paintDigitalDeviceClock(QPainter& painter, const QRectF& space, std::optional<Date> date, const CivilDay& day,
                             const DeviceClockContext& context);
// `liveSeconds`: the second hand runs with the present even when a date is given.
void paintAnalogDeviceClock(QPainter& painter, const QRectF& space, std::optional<Date> date, const CivilDay& day,
                            bool liveSeconds, double wordmarkPosition, double datePosition,
                            const DeviceClockContext& context);

// The analog clock's spoken label: the time with its day period, and the day.
QString analogClockSpoken(std::optional<Date> date, const CivilDay& day, const DeviceClockContext& context);
QString digitalClockSpoken(std::optional<Date> date, const CivilDay& day, const DeviceClockContext& context);

// The brand mark of the clocks, `width` wide and a third of that high,
// centred on `centre`; nothing when the image is missing.
void paintClockBrandMark(QPainter& painter, const QPointF& centre, double width, const DeviceClockContext& context);

} // namespace tirak::widgets
