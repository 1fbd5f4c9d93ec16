// Sheets of the visual kit: the palette and the typefaces at every weight.

#include "tools/screenshots/Scene.h"

#include "TirakCore/kit/TirakType.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/platform/Preferences.h"
#include "TirakCore/views/kit/AppearanceControls.h"
#include "TirakCore/views/kit/ArtworkPainters.h"
#include "TirakCore/views/kit/LaunchOverlay.h"
#include "TirakCore/views/kit/PriceBackdrop.h"
#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakCore/views/kit/TirakImages.h"

#include <QPainter>

namespace tirak::screenshots {
namespace {

// Draws one row per weight: the axis number at the left, a Latin sample beside it and a Persian
// sample at the right edge of the same row. Like the other draw functions here it gets a ready
// painter, the sheet's rectangle and the scene context from its registrar at the end of the file,
// and keeps 16 pixels clear at the sides.
void drawFonts(QPainter& p, const QRect& rect, const SceneContext& c)
{
    const bool dark = c.dark();
    p.setPen(TirakColors::ink(dark));
    // Integer division, so a remainder of a few pixels stays blank under the last row. The table
    // of weights must not be empty, or this divides by zero.
    const int rowHeight = rect.height() / int(TirakType::weights.size());
    int y = rect.top();
    for (const auto& row : TirakType::weights) {
        const QRect line(rect.left() + 16, y, rect.width() - 32, rowHeight);
        const QFont latin = TirakFonts::font(26, row.platform, false);
        const QFont persian = TirakFonts::font(26, row.platform, true);
        p.setFont(TirakFonts::font(12, QFont::Normal, c.persian()));
        p.setPen(TirakColors::muted(dark));
        // AlignAbsolute keeps left and right physical. Without it Qt swaps the two when the
        // painter's direction is right to left, and the number would land on the Persian sample.
        p.drawText(line, Qt::AlignVCenter | Qt::AlignLeft | Qt::AlignAbsolute, QString::number(row.axis));
        p.setPen(TirakColors::ink(dark));
        p.setFont(latin);
        // Moved in by 48 to leave a column for the axis number.
        p.drawText(line.adjusted(48, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::AlignAbsolute,
                   QStringLiteral("Lomarin 1,234.56 $"));
        p.setFont(persian);
        // Uses the full line, not a column of its own, so both samples have to be short enough to
        // share the 688 pixels of a 720 wide sheet.
        p.drawText(line, Qt::AlignVCenter | Qt::AlignRight | Qt::AlignAbsolute,
                   QStringLiteral("لومارین ۱۴۰۵ اردیبهشت\u200cماه"));
        y += rowHeight;
    }
}

struct Swatch {
    const char* name;
    QColor color;
};

// Lays the swatches out in four columns, a rounded chip with the colour's name and hex value under
// it. The thirteen entries take four rows, which end at 16 + 4 * 92 = 384 on a sheet 400 high; a
// fifth row would need a taller scene.
void drawPalette(QPainter& p, const QRect& rect, const SceneContext& c)
{
    const bool dark = c.dark();
    // Navy, brandCyan and sceneryShade take no dark flag, so their chips look the same in both
    // appearances.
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
        // The index is split into column and row: entry 6 gives column 2 and row 1, so with cells
        // 172 wide it starts at x 16 + 344 = 360 and y 16 + 92 = 108. The 12 taken off each side
        // is the gap to the next cell.
        const QRect cell(rect.left() + 16 + column * cellWidth, rect.top() + 16 + rowIndex * cellHeight,
                         cellWidth - 12, cellHeight - 12);
        // The lower 22 pixels of the 80 high cell are kept for the label, which starts 4 below the
        // chip.
        const QRect chip = cell.adjusted(0, 0, 0, -22);
        // The outline keeps a chip visible even if its colour equals the background behind it.
        p.setPen(QPen(TirakColors::line(dark), 0.75));
        p.setBrush(swatch.color);
        p.drawRoundedRect(chip, 8, 8);
        p.setPen(TirakColors::ink(dark));
        // An opaque colour is written as #RRGGBB; one with transparency gets its alpha in front,
        // as #AARRGGBB, so that it isn't mistaken for a solid one.
        p.drawText(cell.adjusted(2, chip.height() + 4, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::AlignAbsolute,
                   QString::fromLatin1(swatch.name) + "  " + swatch.color.name(swatch.color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb).toUpper());
        ++index;
    }
}

// The length is passed on because a string_view need not end in a zero byte.
QString text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

void caption(QPainter& p, const QRectF& rect, const QString& label, const SceneContext& c, int flags = Qt::AlignCenter)
{
    // Pen and font are restored afterwards, so callers can write a caption in the middle of their
    // drawing without setting their own again.
    p.save();
    p.setPen(TirakColors::muted(c.dark()));
    p.setFont(TirakFonts::font(11, QFont::Normal, c.persian()));
    p.drawText(rect, flags, label);
    p.restore();
}

// Draws each glyph twice in its column, above with the flag off in ink and below with the flag on
// in jade, then its raw name.
void drawIcons(QPainter& p, const QRect& rect, const SceneContext& c)
{
    const bool dark = c.dark();
    // Sized for seven glyphs: on the 720 wide sheet a cell is about 98.3, and an eighth would
    // start at x 704 and run off the edge. The 32.0 keeps the division from being cut to whole
    // pixels.
    const double cell = (rect.width() - 32.0) / 7;
    int column = 0;
    for (const NavigationGlyph glyph : NavigationGlyph::allCases()) {
        const double x = rect.left() + 16 + column * cell;
        paintNavigationIcon(p, QRectF(x + cell / 2 - 16, 24, 32, 32), glyph, false, TirakColors::ink(dark),
                            TirakImages::shared());
        paintNavigationIcon(p, QRectF(x + cell / 2 - 16, 76, 32, 32), glyph, true, TirakColors::jade(dark),
                            TirakImages::shared());
        caption(p, QRectF(x, 116, cell, 20), text(glyph.rawValue()), c);
        ++column;
    }
}

// Collects the instruments in the order currencies, coins, then metals and listed ones, and draws
// them ten to a row with their ids below.
void drawEmblems(QPainter& p, const QRect& rect, const SceneContext& c)
{
    const bool dark = c.dark();
    std::vector<MarketInstrument> items;
    for (const FiatCurrency currency : FiatCurrency::allCases())
        items.push_back(MarketInstrument::fiat(currency));
    for (const CryptoAsset coin : CryptoAsset::allCases())
        items.push_back(MarketInstrument::crypto(coin));
    // The full list also holds kinds that the two loops above have added, so just the metals and
    // the listed instruments are taken from it.
    for (const auto& item : MarketInstrument::allCases()) {
        if (item.asMetal() || item.asListed())
            items.push_back(item);
    }
    const int columns = 10;
    const double cell = (rect.width() - 32.0) / columns;
    const double size = 40;
    int index = 0;
    for (const auto& item : items) {
        const double x = rect.left() + 16 + (index % columns) * cell;
        // The division index / columns is on integers and must stay so, as it gives the row. Item
        // 23 lands in column 3 of row 2, at x 16 + 3 * 86.8 = 276.4 and y 156. An emblem with its
        // caption is 60 high, so a sheet of 700 holds nine full rows, or ninety items.
        const double y = rect.top() + 16 + (index / columns) * 70;
        paintMarketArtwork(p, QRectF(x + cell / 2 - size / 2, y, size, size), item, dark, TirakImages::shared());
        caption(p, QRectF(x, y + size + 2, cell, 18), QString::fromStdString(item.id()), c);
        ++index;
    }
}

// Paints the scenes of one theme in a grid of three columns, and the same theme with the plain
// look in the last cell.
void drawScenerySheet(QPainter& p, const QRect& rect, const SceneContext& c, TirakTheme theme)
{
    // The 48 is two margins of 16 and two gaps of 8. At 840 wide, w is 264 and h is 165, and the
    // second row's captions end at 211 + 165 + 4 + 20 = 400, exactly the height of the scene.
    const double w = (rect.width() - 48) / 3.0;
    const double h = w * 0.625;
    int index = 0;
    for (const IranScene scene : IranScene::allCases()) {
        const double x = rect.left() + 16 + (index % 3) * (w + 8);
        const double y = rect.top() + 16 + (index / 3) * (h + 30);
        SceneryOptions options;
        options.theme = theme;
        options.dark = c.dark();
        paintScenery(p, QRectF(x, y, w, h), scene, options, TirakImages::shared());
        caption(p, QRectF(x, y + h + 4, w, 20), QString::fromStdString(theme.resourceName(scene)), c);
        ++index;
    }
    // The sixth cell: the same page with the plain look.
    const double x = rect.left() + 16 + 2 * (w + 8);
    // This is the place of index 5 (column 2, row 1), worked out by hand. It is free as long as
    // there are five scenes; a sixth would be painted over here.
    const double y = rect.top() + 16 + h + 30;
    SceneryOptions plain;
    plain.theme = theme;
    plain.dark = c.dark();
    plain.simpleApp = true;
    paintScenery(p, QRectF(x, y, w, h), IranScene::damavand, plain, TirakImages::shared());
    p.setPen(QPen(TirakColors::line(c.dark()), 0.75));
    // Without this, drawRect would fill the finished picture with whatever brush was set last.
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(x, y, w, h));
    caption(p, QRectF(x, y + h + 4, w, 20), text(theme.title(c.persian())), c);
}

// Shows the price backdrop behind six sample cards, covering the three layouts, the app and widget
// forms and one monochrome card. Two columns of 360 with margins and a gap of 16 give the scene's
// width of 768.
void drawBackdrops(QPainter& p, const QRect& rect, const SceneContext& c)
{
    const bool dark = c.dark();
    struct Card {
        MarketInstrument item;
        BackdropLayout layout;
        bool widget;
        bool monochrome;
    };
    const Card cards[] = {
        {MarketInstrument::fiat(FiatCurrency::usd), BackdropLayout::card, false, false},
        {MarketInstrument::crypto(CryptoAsset::usdt), BackdropLayout::card, false, false},
        {MarketInstrument::metal(MetalAsset::gold18k), BackdropLayout::card, true, false},
        {MarketInstrument::crypto(CryptoAsset::btc), BackdropLayout::compact, true, false},
        {MarketInstrument::fiat(FiatCurrency::eur), BackdropLayout::detail, false, false},
        {MarketInstrument::fiat(FiatCurrency::gbp), BackdropLayout::card, true, true},
    };
    const QSizeF size(360, 170);
    int index = 0;
    for (const auto& card : cards) {
        const QRectF box(rect.left() + 16 + (index % 2) * (size.width() + 16),
                         rect.top() + 16 + (index / 2) * (size.height() + 16), size.width(), size.height());
        QPainterPath shape;
        shape.addRoundedRect(box, 16, 16);
        // The clip to the rounded shape lasts until restore(). The outline is drawn after that,
        // because a stroke is centred on its path and the clip would cut off its outer half.
        p.save();
        p.setClipPath(shape);
        p.fillRect(box, TirakColors::card(dark));
        BackdropOptions options;
        options.layout = card.layout;
        options.forWidget = card.widget;
        options.monochrome = card.monochrome;
        options.dark = dark;
        PriceBackdrops::shared().paint(p, box, card.item, options);
        p.restore();
        p.setPen(QPen(TirakColors::line(dark), 0.75));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
        paintMarketArtwork(p, QRectF(box.left() + 16, box.top() + 16, 36, 36), card.item, dark, TirakImages::shared());
        p.setPen(TirakColors::ink(dark));
        p.setFont(TirakFonts::font(15, QFont::DemiBold, c.persian()));
        // The title starts at 60, which is the margin of 16, the emblem's 36 and a gap of 8.
        // Taking 76 off the width leaves 16 free at the right: 60 + 284 = 344 of 360.
        const QRectF title(box.left() + 60, box.top() + 16, box.width() - 76, 36);
        p.drawText(title, Qt::AlignVCenter | Qt::AlignLeft | Qt::AlignAbsolute,
                   QString::fromStdString(card.item.compactName(c.persian())));
        ++index;
    }
}

// Puts the launch window at the left and, in a column starting 24 to its right, the two wordmarks,
// the widget's wordmark and a glass panel.
void drawBrand(QPainter& p, const QRect& rect, const SceneContext& c)
{
    const QRectF window(rect.left() + 16, rect.top() + 16, 520, 340);
    // A fixed moment, 1000 ms in, picks one frame of the launch animation, so the picture is the
    // same on each run.
    paintLaunchFrame(p, window, LaunchFrame::at(std::chrono::milliseconds(1000), false), false, BrandPlates::shared());
    paintWordmark(p, QRectF(window.right() + 24, window.top(), 150, 67), true, BrandPlates::shared());
    paintWordmark(p, QRectF(window.right() + 24, window.top() + 90, 150, 50), false, BrandPlates::shared());
    // The widget's wordmark may be absent. Its place is then left blank and the glass below
    // doesn't move, since the offsets are fixed.
    if (const auto mark = widgetWordmark(BrandPlates::shared()))
        p.drawImage(QPointF(window.right() + 24, window.top() + 160), *mark);
    QPainterPath glass;
    glass.addRoundedRect(QRectF(window.right() + 24, window.top() + 230, 150, 60), 14, 14);
    paintGlass(p, glass, std::nullopt, c.dark());
}

// The settings section over preferences of its own (HOME is a temporary folder here).
std::unique_ptr<QWidget> appearanceControls(const SceneContext& c)
{
    // Static, so the store is still there when the returned widget uses it after this function has
    // ended. It is created on the first call; later calls reuse it and set both keys again before
    // building the controls.
    static Preferences defaults(Preferences::configHome() / "screenshots-appearance.json");
    defaults.set("appearance.theme", "space");
    defaults.set("appearance.simplePriceCards", true);
    return std::make_unique<AppearanceControls>(c.persian(), defaults, [] {});
}

// A scene has two ways to be made: the third field builds a widget and the fourth paints straight
// onto the sheet. This one fills the third; the sheets below leave it empty and name a draw
// function.
const SceneRegistrar appearance{{"kit-appearance-controls", {440, 260}, appearanceControls}};
const SceneRegistrar icons{{"kit-icons", {720, 150}, {}, drawIcons}};
const SceneRegistrar emblems{{"kit-emblems", {900, 700}, {}, drawEmblems}};
const SceneRegistrar backdrops{{"kit-backdrops", {768, 576}, {}, drawBackdrops}};
const SceneRegistrar brand{{"kit-brand", {740, 380}, {}, drawBrand}};
// Registers one scene per theme while static objects are being initialised, so a theme added to
// allCases gets its sheet without a change here.
const std::vector<SceneRegistrar> scenery = [] {
    std::vector<SceneRegistrar> all;
    for (const TirakTheme theme : TirakTheme::allCases()) {
        // The theme is captured by value, since the loop variable is gone by the time the sheet is
        // painted.
        all.emplace_back(Scene{"kit-scenery-" + QString::fromUtf8(theme.rawValue().data()), {840, 400}, {},
                               [theme](QPainter& p, const QRect& r, const SceneContext& c) {
                                   drawScenerySheet(p, r, c, theme);
                               }});
    }
    return all;
}();

const SceneRegistrar fonts{{"kit-fonts", {720, 540}, {}, drawFonts}};
const SceneRegistrar palette{{"kit-palette", {720, 400}, {}, drawPalette}};

} // namespace
} // namespace tirak::screenshots
