#include "TirakCore/views/tools/ShareCardArtwork.h"

#include "TirakCore/kit/MarketArtworkChoice.h"
#include "TirakCore/views/kit/ArtworkPainters.h"
#include "TirakCore/views/kit/LaunchOverlay.h"
#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakCore/views/kit/TirakImages.h"
#include "TirakCore/views/tools/ToolWidgets.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

namespace tirak {

void paintShareCardPhotograph(QPainter& painter, const QRectF& frame, const MarketInstrument& item)
{
    const auto photo = TirakImages::shared().backdrop(MarketArtwork::widgetArtworkResource(item));
    if (!photo || photo->isNull()) return; // the card is then ink with its top shade
    // Scaled to fill, kept against the trailing edge, fading out downwards.
    QImage layer(frame.size().toSize() * 3, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter photoPainter(&layer);
        photoPainter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF target(QPointF(), QSizeF(layer.size()));
        photoPainter.drawImage(placedRect(QSizeF(photo->size()), target, ContentMode::fill, 1), *photo);
        photoPainter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QLinearGradient mask(0, 0, 0, target.height());
        mask.setColorAt(0.25, QColor(0, 0, 0, 255));
        mask.setColorAt(0.51, QColor(0, 0, 0, qRound(0.86 * 255)));
        mask.setColorAt(1, QColor(0, 0, 0, 0));
        photoPainter.fillRect(target, mask);
    }
    painter.drawImage(frame, layer);
}

void paintShareCardWordmark(QPainter& painter, const QRectF& rect)
{
    // The cyan mark stands on the photograph, whose light mauve or gold it
    // would be lost on: a dark plate under it, as the card's lower part is.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(8, 12, 24, 150));
    const QRectF plate = rect.adjusted(-7, -4, 7, 4);
    painter.drawRoundedRect(plate, plate.height() / 2, plate.height() / 2);
    painter.restore();
    if (paintWordmark(painter, rect, false, BrandPlates::shared()))
        return;
    // Without the brand plate in the bundle, the name set in the app typeface.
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
    paintInstrumentEmblem(painter, rect, item, true);
}

} // namespace tirak
