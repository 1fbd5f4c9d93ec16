#include "TirakCore/views/tools/ShareCardArtwork.h"

#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tirak {

void paintShareCardPhotograph(QPainter&, const QRectF&, const MarketInstrument&)
{
    // No photographs are bundled yet: the card is then ink with its top shade.
}

void paintShareCardWordmark(QPainter& painter, const QRectF& rect)
{
    painter.save();
    QFont font = TirakFonts::font(19, QFont::Black, false);
    const QString word = QStringLiteral("Lomarin");
    const qreal natural = QFontMetricsF(font).horizontalAdvance(word);
    if (natural > rect.width()) font = TirakFonts::font(19 * rect.width() / natural, QFont::Black, false);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::AlignAbsolute, word);
    painter.restore();
}

void paintShareCardEmblem(QPainter& painter, const QRectF& rect, const MarketInstrument& item)
{
    // A plain disc with the instrument's code until the kit's emblems are bundled.
    painter.save();
    painter.setPen(QPen(QColor(255, 255, 255, 60), 0.8));
    painter.setBrush(TirakColors::jade(true).darker(220));
    painter.drawEllipse(rect.adjusted(0.4, 0.4, -0.4, -0.4));
    const QString code = QString::fromStdString(item.id()).left(3);
    QFont font = TirakFonts::font(rect.height() * 0.32, QFont::Bold, false);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect, Qt::AlignCenter, code);
    painter.restore();
}

} // namespace tirak
