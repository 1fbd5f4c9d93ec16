// Sheets of the visual kit: the palette and the typefaces at every weight.

#include "tools/screenshots/Scene.h"

#include "TirakCore/kit/TirakType.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QPainter>

namespace tirak::screenshots {
namespace {

void drawFonts(QPainter& p, const QRect& rect, const SceneContext& c)
{
    const bool dark = c.dark();
    p.setPen(TirakColors::ink(dark));
    const int rowHeight = rect.height() / int(TirakType::weights.size());
    int y = rect.top();
    for (const auto& row : TirakType::weights) {
        const QRect line(rect.left() + 16, y, rect.width() - 32, rowHeight);
        const QFont latin = TirakFonts::font(26, row.platform, false);
        const QFont persian = TirakFonts::font(26, row.platform, true);
        p.setFont(TirakFonts::font(12, QFont::Normal, c.persian()));
        p.setPen(TirakColors::muted(dark));
        p.drawText(line, Qt::AlignVCenter | Qt::AlignLeft | Qt::AlignAbsolute, QString::number(row.axis));
        p.setPen(TirakColors::ink(dark));
        p.setFont(latin);
        p.drawText(line.adjusted(48, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::AlignAbsolute,
                   QStringLiteral("Lomarin 1,234.56 $"));
        p.setFont(persian);
        p.drawText(line, Qt::AlignVCenter | Qt::AlignRight | Qt::AlignAbsolute,
                   QStringLiteral("لومارین ۱۴۰۵ اردیبهشت\u200cماه"));
        y += rowHeight;
    }
}

struct Swatch {
    const char* name;
    QColor color;
};

void drawPalette(QPainter& p, const QRect& rect, const SceneContext& c)
{
    const bool dark = c.dark();
    const Swatch swatches[] = {
        {"jade", TirakColors::jade(dark)},       {"holiday", TirakColors::holiday(dark)},
        {"paper", TirakColors::paper(dark)},     {"card", TirakColors::card(dark)},
        {"line", TirakColors::line(dark)},       {"selectedFill", TirakColors::selectedFill(dark)},
        {"gold", TirakColors::gold(dark)},       {"panel", TirakColors::panel(dark)},
        {"navy", TirakColors::navy()},           {"brandCyan", TirakColors::brandCyan()},
        {"sceneryShade", TirakColors::sceneryShade()}, {"ink", TirakColors::ink(dark)},
        {"muted", TirakColors::muted(dark)},
    };
    const int columns = 4;
    const int cellWidth = (rect.width() - 32) / columns;
    const int cellHeight = 92;
    int index = 0;
    p.setFont(TirakFonts::font(12, QFont::Medium, false));
    for (const auto& swatch : swatches) {
        const int column = index % columns;
        const int rowIndex = index / columns;
        const QRect cell(rect.left() + 16 + column * cellWidth, rect.top() + 16 + rowIndex * cellHeight,
                         cellWidth - 12, cellHeight - 12);
        const QRect chip = cell.adjusted(0, 0, 0, -22);
        p.setPen(QPen(TirakColors::line(dark), 0.75));
        p.setBrush(swatch.color);
        p.drawRoundedRect(chip, 8, 8);
        p.setPen(TirakColors::ink(dark));
        p.drawText(cell.adjusted(2, chip.height() + 4, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::AlignAbsolute,
                   QString::fromLatin1(swatch.name) + "  " + swatch.color.name(swatch.color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb).toUpper());
        ++index;
    }
}

const SceneRegistrar fonts{{"kit-fonts", {720, 540}, {}, drawFonts}};
const SceneRegistrar palette{{"kit-palette", {720, 400}, {}, drawPalette}};

} // namespace
} // namespace tirak::screenshots
