/*
 * Paints a month as seven columns under a weekday header, from the cells and hover day kept by
 * DayGridWidget. cellRect() sets the geometry of a day, and paintGrid() draws each cell from back
 * to front: divider, background, focus ring, number, marker dots. The colour and background rules
 * come from DayMarks, so the painting only translates their results into brushes and pens. The
 * week height is the one measure that can be changed from outside, and both the size hint and the
 * cells follow it.
 */
#include "TirakApp/calendar/MonthGridView.h"

#include "TirakApp/calendar/CalendarColors.h"
#include "TirakApp/calendar/DayDescriptions.h"
#include "TirakApp/style/Digits.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace tirak {
namespace {

// Saturday comes first, so the index is the column and 6 is Friday, which the header paints in the
// holiday colour.
const char* const persianWeekdays[7] = {"شنبه", "یکشنبه", "دوشنبه", "سه\u200cشنبه", "چهارشنبه", "پنجشنبه", "جمعه"};
const char* const englishWeekdays[7] = {"Sat", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri"};

constexpr qreal numberWidth = 33;
constexpr qreal numberHeight = 32;
constexpr qreal dotsHeight = 12;
constexpr qreal dot = 4;

} // namespace

MonthGridView::MonthGridView(QWidget* parent)
    : DayGridWidget(parent)
{
    setObjectName(QStringLiteral("calendar.monthGrid"));
}

void MonthGridView::setWeekHeight(qreal height)
{
    if (qFuzzyCompare(weekHeight_, height))
        return;
    weekHeight_ = height;
    updateGeometry();
    update();
}

// Each row takes weekHeight_ plus one pixel for the divider above it. Index 9 is row 1, column 2,
// and its top lies weekHeight_ + 1 below that of row 0.
QRectF MonthGridView::cellRect(int index) const
{
    const int row = index / 7;
    const QRectF column = columnSpan(index % 7, 0, width(), 0);
    const qreal top = headerHeight + row * (weekHeight_ + 1) + 1;
    return {column.x(), top, column.width(), weekHeight_};
}

QSize MonthGridView::sizeHint() const
{
    // Room for at least five weeks, so a four-week month asks for the same height as a five-week
    // one; a sixth week makes the hint grow.
    return {7 * 60, qCeil(headerHeight + std::max(rows(), 5) * (weekHeight_ + 1))};
}

// Columns may shrink from 60 to 36 pixels, but the height may not go below the hint.
QSize MonthGridView::minimumSizeHint() const { return {7 * 36, sizeHint().height()}; }

void MonthGridView::paintGrid(QPainter& painter, const QRectF& area) const
{
    const bool fa = persian();
    const bool isDark = dark();
    painter.save();
    painter.translate(area.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);

    // Weekday header, Friday in the holiday colour.
    QFont headerFont = TirakFonts::font(11, QFont::Medium, fa);
    for (int column = 0; column < 7; ++column) {
        const QRectF span = columnSpan(column, 0, area.width(), 0);
        const QRectF box(span.x() + 1, 7, span.width() - 2, headerHeight - 14);
        const QString label = QString::fromUtf8(fa ? persianWeekdays[column] : englishWeekdays[column]);
        QFont fitted = headerFont;
        const qreal natural = QFontMetricsF(fitted).horizontalAdvance(label);
        // Shrinks a label that is too wide, but not below 0.84 of its size. At 50 wide in a box of
        // 45 the factor is 0.9 and 11 pixels become 10; at 100 in 40 the limit holds and gives 9.
        if (natural > box.width())
            fitted.setPixelSize(qMax(1, qRound(11 * qMax(0.84, box.width() / natural))));
        painter.setFont(fitted);
        painter.setPen(column == 6 ? TirakColors::holiday(isDark) : TirakColors::muted(isDark));
        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, label);
    }

    const QColor divider = TirakColors::line(isDark).lighter(isDark ? 100 : 100);
    QColor dividerColor = divider;
    dividerColor.setAlphaF(0.28);
    const QFont regular = TirakFonts::font(19, QFont::Normal, fa);
    const QFont semibold = TirakFonts::font(19, QFont::DemiBold, fa);

    for (int index = 0; index < static_cast<int>(cells().size()); ++index) {
        const DayMarks& marks = cells()[static_cast<std::size_t>(index)];
        const QRectF cell = cellRect(index);
        if (index % 7 == 0) {
            // Fills the pixel that cellRect() leaves free above the row, once per week.
            painter.fillRect(QRectF(0, cell.top() - 1, area.width(), 1), dividerColor);
        }
        // Fades the background, number and dots of a neighbouring month's day alike. The divider
        // is drawn before this and keeps its strength.
        painter.setOpacity(marks.outside() ? 0.67 : 1.0);

        // 32 + 1 + 12 = 45 pixels, centred as one block: in a cell 61 high the number starts 8
        // below the top. The dots' strip is counted even when there are none, so numbers stay
        // level across a week.
        const qreal contentHeight = numberHeight + 1 + dotsHeight;
        const QRectF number(cell.center().x() - numberWidth / 2, cell.center().y() - contentHeight / 2, numberWidth,
                            numberHeight);
        const qreal diameter = qMin(number.width(), number.height());
        const QRectF circle(number.center().x() - diameter / 2, number.center().y() - diameter / 2, diameter, diameter);

        switch (pageBackground(marks, hoverDay() == marks.day)) {
        case DayBackground::selection:
            painter.setPen(Qt::NoPen);
            painter.setBrush(TirakColors::selectedFill(isDark));
            painter.drawEllipse(circle);
            break;
        case DayBackground::todayRing:
            painter.setPen(QPen(TirakColors::jade(isDark), 1.5));
            painter.setBrush(Qt::NoBrush);
            // Inset by half the pen's width, so the stroke stays within the circle a selection
            // would fill.
            painter.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
            break;
        case DayBackground::hover: {
            QColor hover = TirakColors::muted(isDark);
            // Scales the colour's own alpha instead of replacing it.
            hover.setAlphaF(hover.alphaF() * 0.12);
            painter.setPen(Qt::NoPen);
            painter.setBrush(hover);
            painter.drawEllipse(circle);
            break;
        }
        case DayBackground::none:
            break;
        }
        // The 2-pixel stroke runs from the circle's edge to 2 pixels outside it, framing the
        // selection without covering it.
        if (marks.selected && hasFocus()) {
            painter.setPen(QPen(focusRingColor(isDark), 2));
            painter.setBrush(Qt::NoBrush);
            const QRectF ring = circle.adjusted(-2, -2, 2, 2);
            painter.drawEllipse(ring.adjusted(1, 1, -1, -1));
        }

        painter.setFont(marks.selected || marks.today ? semibold : regular);
        painter.setPen(numberColor(dayNumberColor(marks), isDark));
        painter.drawText(number, Qt::AlignCenter, digits(marks.day.day(), fa));

        // Marker dots, centred, in reading order.
        std::vector<QColor> dots;
        if (marks.holiday)
            dots.push_back(TirakColors::holiday(isDark));
        if (marks.occasion)
            dots.push_back(TirakColors::jade(isDark));
        if (marks.personal())
            dots.push_back(indigo(isDark));
        if (!dots.empty()) {
            // Dots of 4 with gaps of 3: three dots take 12 + 6 = 18 pixels and start 9 left of the
            // centre.
            const qreal total = static_cast<qreal>(dots.size()) * dot + static_cast<qreal>(dots.size() - 1) * 3;
            qreal x = cell.center().x() - total / 2;
            const qreal y = number.bottom() + 1 + (dotsHeight - dot) / 2;
            painter.setPen(Qt::NoPen);
            const bool rtl = isRightToLeft();
            for (std::size_t i = 0; i < dots.size(); ++i) {
                // Positions run left to right in either direction; only the colours are taken in
                // reverse, so the holiday dot is rightmost in a right-to-left layout.
                painter.setBrush(dots[rtl ? dots.size() - 1 - i : i]);
                painter.drawEllipse(QRectF(x, y, dot, dot));
                x += dot + 3;
            }
        }
        // Without this, the divider of the next week would inherit the fading of the last day
        // drawn.
        painter.setOpacity(1.0);
    }
    painter.restore();
}

std::pair<QString, QString> MonthGridView::dayText(const DayMarks& marks, bool persian) const
{
    return {pageDayLabel(marks, persian), pageDayValue(marks, persian)};
}

} // namespace tirak
