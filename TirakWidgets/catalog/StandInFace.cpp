/*
 * Paints a plain card over the family's whole rectangle: paper, a bold title, as many text lines
 * as fit, then a row of boxes along the bottom edge. The step that draws a box also records its
 * click region from the same rectangle, so drawing and clicking agree. The painter is saved first
 * and restored last, so the caller's font, pen and hints come back unchanged.
 */
#include "TirakWidgets/catalog/StandInFace.h"

#include <QFont>
#include <QTextOption>

namespace tirak::widgets {

FaceResult StandInFace::paint(QPainter& painter, const WidgetEnvironment& environment) const
{
    const QRectF bounds(QPointF(0, 0), QSizeF(familySize(environment.family)));
    const bool isDark = dark.value_or(environment.colorScheme == ColorScheme::dark);
    const QColor paper = isDark ? QColor(0x10, 0x1E, 0x44) : QColor(0xF6, 0xF7, 0xFC);
    const QColor ink = isDark ? QColor(Qt::white) : QColor(0x1C, 0x1C, 0x1E);
    const QColor accent = isDark ? QColor(0x00, 0xDA, 0xED) : QColor(0x00, 0x69, 0x77);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(bounds, paper);

    const QRectF content = bounds.adjusted(12, 10, -12, -10);
    // Left is the leading edge; a right-to-left direction mirrors it.
    QTextOption option(Qt::AlignLeft);
    option.setTextDirection(persian ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);

    QFont font(QStringLiteral("Vazirmatn"));
    font.setPixelSize(14);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(accent);
    double y = content.top();
    painter.drawText(QRectF(content.left(), y, content.width(), 20), title, option);
    y += 22;

    font.setBold(false);
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(ink);
    // A box is 22 high, so keeping 24 leaves a gap of 2 above it. The first line without 16 free
    // below y ends the loop, and the lines after it are dropped.
    const double buttonsTop = buttons.empty() ? content.bottom() : content.bottom() - 24;
    for (const QString& line : lines) {
        if (y + 16 > buttonsTop) break;
        painter.drawText(QRectF(content.left(), y, content.width(), 16), line, option);
        y += 17;
    }

    FaceResult result;
    result.refresh = refresh;
    if (link.isValid()) result.regions.push_back({bounds, link, std::nullopt, title, QStringLiteral("widget.face")});
    if (!buttons.empty()) {
        // With a content width of 340, three buttons would get (340 - 12) / 3 = 109.3 and are
        // capped at 96; five get (340 - 24) / 5 = 63.2 each.
        const double width = std::min(96.0, (content.width() - 6.0 * double(buttons.size() - 1)) / double(buttons.size()));
        double x = content.left();
        for (const auto& [label, intent] : buttons) {
            const QRectF rect(x, content.bottom() - 22, width, 22);
            painter.setPen(accent);
            painter.drawRoundedRect(rect, 6, 6);
            painter.drawText(rect, Qt::AlignCenter, label);
            result.regions.push_back({rect, {}, intent, label, intent.name});
            x += width + 6;
        }
    }
    for (const auto& region : regions) result.regions.push_back(region);
    painter.restore();
    return result;
}

} // namespace tirak::widgets
