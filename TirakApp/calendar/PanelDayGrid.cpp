/*
 * Lays out and paints a seven-column grid of day cells under a row of weekday names. The days,
 * language and colour scheme come from the base class, and this class adds no state of its own.
 * cellRect() decides where each cell lies and paintGrid() draws from it, so the two cannot drift
 * apart. Row heights are fixed, while the columns share the widget's width.
 */
#include "TirakApp/calendar/PanelDayGrid.h"

#include "TirakApp/calendar/CalendarColors.h"
#include "TirakApp/calendar/DayDescriptions.h"
#include "TirakApp/style/Digits.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QPainter>

namespace tirak {
namespace {

// Both tables begin with Saturday, so column 6 is Friday, which paintGrid() draws in the holiday
// colour.
const char* const persianInitials[7] = {"ش", "ی", "د", "س", "چ", "پ", "ج"};
const char* const englishShort[7] = {"Sat", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri"};

constexpr qreal frameWidth = 35;

} // namespace

PanelDayGrid::PanelDayGrid(QWidget* parent)
    : DayGridWidget(parent)
{
    setObjectName(QStringLiteral("panel.calendar.grid"));
}

// Cells run row by row. Index 9 is row 1, column 2, and its top is 16 + 2 + 1 * 34 = 52.
QRectF PanelDayGrid::cellRect(int index) const
{
    const int row = index / 7;
    const QRectF column = columnSpan(index % 7, 0, width(), spacing);
    return {column.x(), headerHeight + spacing + row * (cellHeight + spacing), column.width(), cellHeight};
}

// At least five rows are counted, so a shorter month doesn't shrink the panel, while a sixth row
// makes it grow. Five rows give 7 * 35 + 6 * 2 = 257 by 16 + 5 * 34 = 186.
QSize PanelDayGrid::sizeHint() const
{
    const int shownRows = std::max(rows(), 5);
    return {qCeil(7 * frameWidth + 6 * spacing), qCeil(headerHeight + shownRows * (cellHeight + spacing))};
}

// Only the width can give way: ten pixels a column plus six gaps of 2 make 82.
QSize PanelDayGrid::minimumSizeHint() const { return {7 * 10 + 12, sizeHint().height()}; }

void PanelDayGrid::paintGrid(QPainter& painter, const QRectF& area) const
{
    const bool fa = persian();
    const bool isDark = dark();
    painter.save();
    // Header spans follow the area's width and cells the widget's, so they line up when the two
    // are equal.
    painter.translate(area.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setFont(TirakFonts::font(10, QFont::Medium, fa));
    for (int column = 0; column < 7; ++column) {
        const QRectF span = columnSpan(column, 0, area.width(), spacing);
        painter.setPen(column == 6 ? TirakColors::holiday(isDark) : TirakColors::muted(isDark));
        painter.drawText(QRectF(span.x(), 0, span.width(), headerHeight), Qt::AlignCenter,
                         QString::fromUtf8(fa ? persianInitials[column] : englishShort[column]));
    }

    const QFont medium = TirakFonts::font(14, QFont::Medium, fa);
    const QFont semibold = TirakFonts::font(14, QFont::DemiBold, fa);
    const bool rtl = isRightToLeft();
    for (int index = 0; index < static_cast<int>(cells().size()); ++index) {
        const DayMarks& marks = cells()[static_cast<std::size_t>(index)];
        const QRectF cell = cellRect(index);
        // The frame narrows with its column. At 35 wide the radius is 16, half the height; at 30
        // it is 15, half the width.
        const qreal w = qMin(frameWidth, cell.width());
        const QRectF frame(cell.center().x() - w / 2, cell.top(), w, cellHeight);
        const qreal radius = qMin(frame.width(), frame.height()) / 2;

        // Selection comes first: a day that is both selected and today gets the fill and no ring.
        if (marks.selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(TirakColors::selectedFill(isDark));
            painter.drawRoundedRect(frame, radius, radius);
        } else if (marks.today) {
            painter.setPen(QPen(TirakColors::jade(isDark), 1.3));
            painter.setBrush(Qt::NoBrush);
            // Half of the 1.3 pen lies outside its path, so an inset of 0.65 keeps the ring within
            // the frame.
            const QRectF inner = frame.adjusted(0.65, 0.65, -0.65, -0.65);
            painter.drawRoundedRect(inner, radius - 0.65, radius - 0.65);
        }

        painter.setFont(marks.selected || marks.today ? semibold : medium);
        painter.setPen(numberColor(dayNumberColor(marks), isDark));
        painter.drawText(frame, Qt::AlignCenter, digits(marks.day.day(), fa));

        if (marks.personal()) {
            // The 4-pixel dot sits 2 pixels in from the trailing top corner, which is the left one
            // in a right-to-left layout.
            const qreal x = rtl ? frame.left() + 2 : frame.right() - 2 - 4;
            painter.setPen(Qt::NoPen);
            painter.setBrush(marks.selected ? QColor(Qt::white) : TirakColors::jade(isDark));
            painter.drawEllipse(QRectF(x, frame.top() + 2, 4, 4));
        }
    }
    painter.restore();
}

std::pair<QString, QString> PanelDayGrid::dayText(const DayMarks& marks, bool persian) const
{
    return {panelDayLabel(marks, persian), panelDayValue(marks, persian)};
}

} // namespace tirak
