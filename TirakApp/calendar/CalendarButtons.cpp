/*
 * Paints the month title and the month arrows directly, with no child widgets. For the title,
 * setTitle stores the strings, naturalWidth measures them at a given scale, and the size hints and
 * paintEvent share that measure, so layout and drawing agree. A title that is too wide first
 * shrinks to the minimum scale and is then elided. Both buttons ask headingInk for their colours
 * while painting, so a changed surface look needs only a repaint.
 */
#include "TirakApp/calendar/CalendarButtons.h"

#include "TirakApp/style/SurfaceLook.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tirak {
namespace {

// The heading colour, and the shadow under it unless plain.
struct HeadingInk {
    QColor text;
    std::optional<QColor> shadow;
};

// The shadow exists only in the scenic case; callers test the optional and skip the second drawing
// without it. Its alpha is qRound(165.75) = 166 of 255.
HeadingInk headingInk(bool scenic)
{
    const SurfaceLook look = SurfaceLook::current();
    if (!scenic || look.plainHeading())
        return {TirakColors::ink(look.dark), std::nullopt};
    return {Qt::white, QColor(0, 0, 0, qRound(255 * 0.65))};
}

} // namespace

MonthTitleButton::MonthTitleButton(const Look& look, QWidget* parent)
    : QAbstractButton(parent)
    , look_(look)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void MonthTitleButton::setTitle(const QString& monthName, const QString& year, bool persian)
{
    name_ = monthName;
    year_ = year;
    persian_ = persian;
    setText(monthName + QLatin1Char(' ') + year);
    setAccessibleName(text());
    // The size hints are computed from the strings, so the layout has to be told to ask again.
    updateGeometry();
    update();
}

QFont MonthTitleButton::nameFont(qreal scale) const
{
    return TirakFonts::font(look_.nameSize * scale, look_.nameWeight, persian_);
}

QFont MonthTitleButton::yearFont(qreal scale) const
{
    return TirakFonts::font(look_.yearSize * scale, look_.yearWeight, persian_);
}

// The space is measured in the name's font because paintEvent draws it as part of the name.
// Spacing, chevron and the last 2 do not scale, so the result is not proportional to the scale.
qreal MonthTitleButton::naturalWidth(qreal scale) const
{
    return QFontMetricsF(nameFont(scale)).horizontalAdvance(name_) + QFontMetricsF(nameFont(scale)).horizontalAdvance(QLatin1Char(' '))
           + QFontMetricsF(yearFont(scale)).horizontalAdvance(year_) + look_.spacing + look_.chevronSize + 2;
}

QSize MonthTitleButton::sizeHint() const
{
    return {qCeil(naturalWidth(1)), qCeil(QFontMetricsF(nameFont(1)).height() + 2)};
}

QSize MonthTitleButton::minimumSizeHint() const
{
    // Half the width at the smallest scale lets a layout squeeze the title below what fits;
    // paintEvent then elides.
    return {qCeil(naturalWidth(look_.minimumScale) * 0.5), sizeHint().height()};
}

void MonthTitleButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal natural = naturalWidth(1);
    // With a natural width of 200 and a minimum scale of 0.75, a width of 170 gives 0.85, while
    // 120 would give 0.6 and is held at 0.75. What still does not fit is left to the elision.
    const qreal scale = natural > width() ? std::max(look_.minimumScale, width() / natural) : 1.0;
    const QFont name = nameFont(scale);
    const QFont year = yearFont(scale);
    const QFontMetricsF nameMetrics(name);
    const QFontMetricsF yearMetrics(year);
    // Centres the name's ascent and descent in the height: 30 high with 20 and 6 gives 22, so the
    // text spans 2 to 28. The year sits on the same baseline whatever its size.
    const qreal baseline = (height() + nameMetrics.ascent() - nameMetrics.descent()) / 2;
    const bool rtl = isRightToLeft();
    const HeadingInk ink = headingInk(look_.scenic);

    // Laid out from the leading edge: name, space, year, chevron.
    qreal x = rtl ? width() : 0;
    // Returns the left edge of the next piece and moves x past it; under right to left x runs down
    // from the right edge, so the calls below must stay in reading order.
    const auto place = [&](qreal advance) {
        const qreal start = rtl ? x - advance : x;
        x = rtl ? x - advance : x + advance;
        return start;
    };
    const auto drawText = [&](const QString& text, const QFont& font, qreal opacity, qreal available) {
        const QFontMetricsF metrics(font);
        const QString shown = metrics.elidedText(text, Qt::ElideRight, std::max<qreal>(0, available));
        const qreal start = place(metrics.horizontalAdvance(shown));
        painter.setFont(font);
        painter.setOpacity(opacity);
        // Drawn before the text and one unit lower, so that the text covers it.
        if (ink.shadow) {
            painter.setPen(*ink.shadow);
            painter.drawText(QPointF(start, baseline + 1), shown);
        }
        painter.setPen(ink.text);
        painter.drawText(QPointF(start, baseline), shown);
        painter.setOpacity(1);
    };
    const qreal reserve = look_.spacing + look_.chevronSize + 2;
    drawText(name_ + QLatin1Char(' '), name, 1, width() - reserve);
    // The width taken so far, counted from the leading edge in either direction; the year gets the
    // rest less the chevron's reserve.
    const qreal used = rtl ? width() - x : x;
    drawText(year_, year, look_.yearOpacity, width() - used - reserve);
    place(look_.spacing);
    const qreal chevronLeft = place(look_.chevronSize);
    QColor chevron = look_.chevronMuted ? TirakColors::muted(SurfaceLook::current().dark) : ink.text;
    if (!look_.chevronMuted)
        chevron.setAlphaF(0.85);
    // Centred half the name's ascent above the baseline, then moved down by 1.
    const QRectF box(chevronLeft, baseline - nameMetrics.ascent() / 2 - look_.chevronSize / 2 + 1, look_.chevronSize,
                     look_.chevronSize);
    paintSymbol(painter, box, CalendarSymbol::chevronDown, chevron);
}

MonthArrowButton::MonthArrowButton(bool backward, QSize frame, qreal symbolSize, bool scenic, QWidget* parent)
    : QAbstractButton(parent)
    , backward_(backward)
    , frame_(frame)
    , symbolSize_(symbolSize)
    , scenic_(scenic)
{
    setFixedSize(frame);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void MonthArrowButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const HeadingInk ink = headingInk(scenic_);
    const QRectF box((width() - symbolSize_) / 2, (height() - symbolSize_) / 2, symbolSize_, symbolSize_);
    if (ink.shadow)
        paintSymbol(painter, box.translated(0, 1), backward_ ? CalendarSymbol::chevronBackward : CalendarSymbol::chevronForward,
                    *ink.shadow, isRightToLeft());
    paintSymbol(painter, box, backward_ ? CalendarSymbol::chevronBackward : CalendarSymbol::chevronForward, ink.text,
                isRightToLeft());
}

} // namespace tirak
