#include "TirakApp/campaigns/HouseBanner.h"

#include "TirakCore/views/kit/TirakFonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>

namespace tirak {
namespace {

// Measures of the picture, as fractions of the box's height: the Latin words
// start right of the emblem, the Persian ones end as far from the right edge
// as the emblem stands from the left.
constexpr qreal latinStart = 1.0625;
constexpr qreal persianEnd = 0.26;
constexpr qreal emblemMiddle = 0.467;
constexpr qreal nameHeight = 0.34;
constexpr qreal taglineHeight = 0.125;
// The two lines' baselines when both are drawn: the pair is centred on the emblem.
constexpr qreal nameBaseline = 0.475;
constexpr qreal taglineBaseline = 0.704;

QColor taglineColor() { return QColor(0xCC, 0xD6, 0xE0); }

} // namespace

qreal HouseBanner::pixelSize(const QFont& font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
}

std::vector<HouseBanner::Word> HouseBanner::words(QSizeF box)
{
    const qreal h = box.height();
    if (h <= 0) return {};
    const qreal left = latinStart * h;
    const qreal right = box.width() - persianEnd * h;
    const QFont latinName = TirakFonts::font(nameHeight * h, QFont::DemiBold, false);
    const QFont persianName = TirakFonts::font(nameHeight * h, QFont::Medium, true);
    const bool taglines = taglineHeight * h >= smallestTagline;
    // Alone, the names sit with their capitals' middle on the emblem's.
    const qreal baseline = taglines ? nameBaseline * h : emblemMiddle * h + QFontMetricsF(latinName).capHeight() / 2;
    std::vector<Word> words{
        {Kind::name, false, QStringLiteral("Lomarin"), latinName, Qt::white, {left, baseline}},
        {Kind::name, true, QStringLiteral(u"لومارین"), persianName, Qt::white, {right, baseline}},
    };
    if (taglines) {
        const qreal under = taglineBaseline * h;
        words.push_back({Kind::tagline, false, QStringLiteral(u"Calendar · Prices · Tasks"),
                         TirakFonts::font(taglineHeight * h, QFont::Normal, false), taglineColor(), {left, under}});
        words.push_back({Kind::tagline, true, QStringLiteral(u"تقویم · قیمت\u200cها · کارها"),
                         TirakFonts::font(taglineHeight * h, QFont::Normal, true), taglineColor(), {right, under}});
    }
    return words;
}

void HouseBanner::paint(QPainter& painter, const QRectF& box, const Word& word)
{
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(word.font);
    painter.setPen(word.color);
    painter.setLayoutDirection(word.persian ? Qt::RightToLeft : Qt::LeftToRight);
    const qreal advance = word.persian ? QFontMetricsF(word.font).horizontalAdvance(word.text) : 0;
    painter.drawText(box.topLeft() + word.origin - QPointF(advance, 0), word.text);
    painter.restore();
}

void HouseBanner::paintWords(QPainter& painter, const QRectF& box)
{
    for (const Word& word : words(box.size())) paint(painter, box, word);
}

} // namespace tirak
