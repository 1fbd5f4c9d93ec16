/*
 * Paints a calendar page with a coloured band and the day number. icon() calls draw() once for
 * each size, so every pixmap is painted at its own resolution instead of being scaled. All
 * measures derive from size, with lower limits for the outline and the figures.
 */
#include "TirakApp/status/TrayIconArt.h"

#include "TirakApp/style/Digits.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tirak {

QColor TrayIconArt::plainBand()
{
    // Amber: apart in hue from the rising, falling and steady move colours,
    // so the plain page never reads as a falling price.
    return QColor(0xe3, 0xa2, 0x1a);
}

QImage TrayIconArt::draw(std::int64_t day, bool persian, const std::optional<QColor>& moveColor, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // At size 64 the inset is 4, the page 56 wide and the band about 14.6 high.
    const qreal inset = size / 16.0;
    const QRectF page(inset, inset, size - 2 * inset, size - 2 * inset);
    const qreal radius = size / 6.0;
    QPainterPath outline;
    outline.addRoundedRect(page, radius, radius);
    painter.fillPath(outline, QColor(0xfa, 0xfa, 0xf7));

    const qreal bandHeight = page.height() * 0.26;
    painter.save();
    // The clip keeps the square band inside the page's rounded corners; restore() lifts it before
    // the outline is drawn.
    painter.setClipPath(outline);
    painter.fillRect(QRectF(page.left(), page.top(), page.width(), bandHeight), moveColor.value_or(plainBand()));
    painter.restore();
    painter.setPen(QPen(QColor(0, 0, 0, 90), qMax(1.0, size / 32.0)));
    painter.drawPath(outline);

    const QString text = digits(day, persian);
    QFont font = TirakFonts::font(size * 0.5, 700, persian);
    // Two figures get a slightly smaller font than one: at size 16 they are 8 and 9 pixels high.
    // The floor of 6 matters only below size 12.
    font.setPixelSize(qMax(6, int(size * (text.size() > 1 ? 0.52 : 0.58))));
    painter.setFont(font);
    painter.setPen(QColor(0x1f, 0x1f, 0x24));
    const QRectF body(page.left(), page.top() + bandHeight, page.width(), page.height() - bandHeight);
    painter.drawText(body, Qt::AlignCenter, text);
    return image;
}

QIcon TrayIconArt::icon(std::int64_t day, bool persian, const std::optional<QColor>& moveColor)
{
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(draw(day, persian, moveColor, size)));
    return icon;
}

} // namespace tirak
