// tirak-artwork: draws the artwork that is ours into the resource bundle at
// build time: the scenery of every theme (from the motif drawings in
// scenery/, coloured by the time of day of each scene), the brand plates, the
// price-card photographs and the currency flags as PNG.
//
//   tirak-artwork <resources folder> <scenery folder> <output folder>

#include "TirakCore/kit/BrandPlate.h"
#include "TirakCore/kit/MarketArtworkChoice.h"
#include "TirakCore/kit/TirakTheme.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgRenderer>

#include <cmath>
#include <cstdlib>
#include <iostream>

using namespace tirak;

namespace {

// Set by main before anything is drawn; save puts it in front of each file name.
QString outDir;
// Errors are counted rather than ending the run, so one build reports all of them. main turns the
// count into the exit status.
int failures = 0;

// A quality of -1 leaves the choice to Qt, as for the PNG files here; the JPEG callers pass 86.
void save(const QImage& image, const QString& name, const char* format, int quality = -1)
{
    const QString file = outDir + "/" + name;
    if (!image.save(file, format, quality)) {
        std::cerr << "tirak-artwork: cannot write " << file.toStdString() << '\n';
        ++failures;
    }
}

// One time of day per scene; every theme shares them, so the sets look alike.
struct SkyPalette {
    // The order matters, because palette fills the fields by position. Top and bottom make the sky
    // and sun the glow; far, mid, near and light replace the placeholders of the same names in the
    // drawings, and light also colours the stars.
    QColor top, bottom, sun, far, mid, near, light;
    bool night;
};

SkyPalette palette(IranScene scene)
{
    switch (scene) {
    case IranScene::damavand: // dawn
        return {QColor("#8FB8DE"), QColor("#F6C9A0"), QColor("#FFE2B0"), QColor("#9A8FB0"), QColor("#6E6A8E"),
                QColor("#3E4368"), QColor("#FFF4E0"), false};
    case IranScene::isfahan: // day
        return {QColor("#6FA8DC"), QColor("#D5EEF8"), QColor("#FFF6D0"), QColor("#8FB3C9"), QColor("#4F7A99"),
                QColor("#2D4A66"), QColor("#FFFFFF"), false};
    case IranScene::persepolis: // afternoon
        return {QColor("#E2A970"), QColor("#FBE6C2"), QColor("#FFF1C9"), QColor("#C99A6B"), QColor("#9A6B4B"),
                QColor("#5C3D2E"), QColor("#FFF6E6"), false};
    case IranScene::kashan: // dusk
        return {QColor("#5B5F97"), QColor("#F4A582"), QColor("#FFD1A1"), QColor("#8A6A8F"), QColor("#5A4A75"),
                QColor("#2E2A4F"), QColor("#FFE8D6"), false};
    case IranScene::dashboardPersepolis: // night
        return {QColor("#0B1230"), QColor("#2A3A78"), QColor("#E8EEFF"), QColor("#2B3A6B"), QColor("#1D2A55"),
                QColor("#101A3A"), QColor("#CFE0FF"), true};
    }
    // Calls itself just once, because isfahan has a case above. That case must stay for this
    // fallback to end.
    return palette(IranScene::isfahan);
}

// The one colour in a scenery that depends on the theme; the others come from the scene.
QColor accent(TirakTheme theme)
{
    switch (theme) {
    case TirakTheme::iran: return QColor("#1F8A9E");
    case TirakTheme::technology: return QColor("#00A9C4");
    case TirakTheme::world: return QColor("#2E9C8A");
    case TirakTheme::space: return QColor("#8E6BD6");
    case TirakTheme::teen: return QColor("#F08A3C");
    case TirakTheme::cars: return QColor("#D94A4A");
    case TirakTheme::pink: return QColor("#E86A9E");
    case TirakTheme::business: return QColor("#D9A21B");
    }
    return QColor("#1F8A9E");
}

// An unreadable file gives an empty array after being counted. The caller needs no check of its
// own, since empty data does not parse as a drawing either.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::cerr << "tirak-artwork: cannot read " << path.toStdString() << '\n';
        ++failures;
        return {};
    }
    return file.readAll();
}

// Paints from back to front: sky, glow, stars at night, then the motif. A drawing that does not
// parse ends the function before save, so no picture is written for that theme and scene.
void drawScenery(const QString& sceneryDir, TirakTheme theme, IranScene scene)
{
    const QSize size(1600, 1000);
    const SkyPalette sky = palette(scene);
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, sky.top);
    // The lower sky colour is reached at y = 750 and held from there down.
    gradient.setColorAt(0.75, sky.bottom);
    p.fillRect(image.rect(), gradient);

    // Some scenes face the other way for variety; a rising chart never does.
    const bool mirrored = theme != TirakTheme::iran && theme != TirakTheme::business &&
                          (scene == IranScene::isfahan || scene == IranScene::kashan);
    // The motif is flipped later but the sky is not, so the sun is moved by hand: 1600 - 1240 =
    // 360 keeps it at the same place relative to the drawing.
    const QPointF sunAt(mirrored ? 360 : 1240, sky.night ? 200 : 260);
    // The pages' controls stand on the scenery: the sun is a soft glow, not a
    // disc with an edge that reads as something to click or read.
    QRadialGradient glow(sunAt, 240);
    // By day the glow's alpha falls from 120 at the centre to 55 at 84 pixels (0.35 of 240) and to
    // 0 at the edge. Past the radius the last, clear colour goes on, so filling the whole image
    // changes nothing there.
    QColor halo = sky.sun;
    halo.setAlpha(sky.night ? 70 : 120);
    glow.setColorAt(0, halo);
    halo.setAlpha(sky.night ? 30 : 55);
    glow.setColorAt(0.35, halo);
    halo.setAlpha(0);
    glow.setColorAt(1, halo);
    p.fillRect(image.rect(), glow);
    p.setPen(Qt::NoPen);
    if (sky.night) {
        // The moon is its glow alone; the stars are small and faint.
        QColor star = sky.light;
        star.setAlpha(55);
        p.setBrush(star);
        for (int i = 0; i < 60; ++i) {
            // Fixed steps with a remainder scatter the stars without random numbers, so each build
            // draws the same sky. Star 7 has 7 * 263 + 41 = 1882, which wraps to x = 282, and 7 *
            // 131 + 17 = 934, which wraps to y = 374. No centre lies below 560.
            const double x = std::fmod(i * 263.0 + 41, size.width());
            const double y = std::fmod(i * 131.0 + 17, 560);
            p.drawEllipse(QPointF(x, y), 1.2 + (i % 3) * 0.5, 1.2 + (i % 3) * 0.5);
        }
    }

    // The motif: the iran theme has a drawing per place, the others one per theme.
    QString motif = theme == TirakTheme::iran ? QString::fromUtf8(scene.rawValue().data())
                                              : QString::fromUtf8(theme.rawValue().data());
    // The night scene shares the drawing of the daytime one and differs by its palette and the
    // larger frame below.
    if (scene == IranScene::dashboardPersepolis && theme == TirakTheme::iran)
        motif = QStringLiteral("iran-persepolis");
    QByteArray svg = readFile(sceneryDir + "/" + motif + ".svg");
    // The colours go in as text before the SVG is parsed. A placeholder left in the file would not
    // be a colour the renderer understands, so a new one in a drawing needs a line here.
    svg.replace("{{far}}", sky.far.name().toLatin1());
    svg.replace("{{mid}}", sky.mid.name().toLatin1());
    svg.replace("{{near}}", sky.near.name().toLatin1());
    svg.replace("{{light}}", sky.light.name().toLatin1());
    svg.replace("{{accent}}", accent(theme).name().toLatin1());
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        std::cerr << "tirak-artwork: bad drawing " << motif.toStdString() << '\n';
        ++failures;
        return;
    }
    // The motif on a layer of its own, faded towards the top: headings,
    // buttons and lanes stand up there, and columns and towers rising
    // through them read as content. The ground stays.
    QImage motifLayer(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the parts the motif leaves open must let the sky
    // through.
    motifLayer.fill(Qt::transparent);
    {
        QPainter m(&motifLayer);
        m.setRenderHint(QPainter::Antialiasing);
        if (mirrored) {
            // Together these map x to 1600 - x. The shift is needed because the scaling alone
            // would put the drawing at negative x, outside the image.
            m.translate(size.width(), 0);
            m.scale(-1, 1);
        }
        QRectF frame(QPointF(), size);
        if (scene == IranScene::dashboardPersepolis)
            frame = QRectF(-160, -40, size.width() + 320, size.height() + 100); // a closer look
        renderer.render(&m, frame);
        m.resetTransform();
        QLinearGradient fade(0, 0, 0, size.height());
        // A light shape stands out more on a night sky.
        fade.setColorAt(0, QColor(0, 0, 0, sky.night ? 25 : 45));
        fade.setColorAt(0.45, QColor(0, 0, 0, sky.night ? 40 : 80));
        fade.setColorAt(0.8, QColor(0, 0, 0, 185));
        fade.setColorAt(1, QColor(0, 0, 0, 230));
        // Keeps what is already drawn and multiplies it by the alpha of the fade; the black itself
        // is not seen. By day about 18% of the motif remains at the top (45 of 255) and 90% at the
        // bottom (230 of 255). On the main image this would fade the sky as well, hence the layer.
        m.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        m.fillRect(motifLayer.rect(), fade);
    }
    p.drawImage(QPointF(), motifLayer);
    p.end();
    save(image, QString::fromStdString(theme.resourceName(scene)) + ".jpg", "JPG", 86);
}

// A stable hue per code, so each currency has its own banknote colour.
QColor hueFor(const std::string& code, int saturation, int value)
{
    // The hue comes from the code alone, so two calls with different saturation and value, such as
    // paper and ink, give matching shades.
    return QColor::fromHsv(MarketArtwork::toneHue(code), saturation, value);
}

// Turns one off-centre ellipse through a full circle in 36 steps of 10 degrees. Its centre lies at
// 0.35 of the radius and its half width is 0.65, so the rosette reaches exactly the radius: 80.5 +
// 149.5 = 230 for a banknote.
void guilloche(QPainter& p, const QPointF& centre, double radius, const QColor& ink)
{
    QColor line = ink;
    line.setAlpha(70);
    p.setPen(QPen(line, 1.6));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 36; ++i) {
        // Without the save and restore each turn would add to the one before.
        p.save();
        p.translate(centre);
        p.rotate(i * 10);
        p.drawEllipse(QPointF(radius * 0.35, 0), radius * 0.65, radius * 0.3);
        p.restore();
    }
}

// The kind of instrument picks the picture: banknote, coin disc, metal or, for whatever is left, a
// chart. Each branch fills the whole image first, because its pixels start undefined.
void drawBackdrop(const MarketInstrument& item)
{
    const std::string name = MarketArtwork::widgetArtworkResource(item);
    const QSize size(1200, 640);
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const std::string id = item.id();
    const QString label = QString::fromStdString(id);

    // The pictures keep their marks in the right fifth, around (980, 320): a
    // card cropped to its right part shows them there, beside its texts
    // rather than under them. No frame lines, which would cross the texts.
    const QPointF mark(980, 320);
    if (item.asFiat()) {
        // A banknote: tinted paper, an engraving rosette and the code.
        const QColor paper = hueFor(id, 60, 225);
        const QColor ink = hueFor(id, 160, 90);
        p.fillRect(image.rect(), paper);
        guilloche(p, mark, 230, ink);
        // The rosette leaves its own thin, half-clear pen behind, so the solid ink is set again
        // for the code.
        p.setPen(ink);
        p.setFont(TirakFonts::font(110, QFont::Black, false));
        p.drawText(QRectF(mark.x() - 180, mark.y() - 80, 360, 160), Qt::AlignCenter, label);
    } else if (const auto coin = item.asCrypto()) {
        const QColor tone = hueFor(id, 150, 200);
        QLinearGradient bg(0, 0, size.width(), size.height());
        // darker(260) divides the brightness by 2.6, so the tone's 200 becomes about 77 in one
        // corner, and darker(160) gives 125 in the opposite one.
        bg.setColorAt(0, tone.darker(260));
        bg.setColorAt(1, tone.darker(160));
        p.fillRect(image.rect(), bg);
        QColor ring = tone.lighter(130);
        // Radii run from 100 to 284 and alpha from 40 to 112, so the rings grow stronger outwards.
        // The two largest pass the right edge at 1200 and are cut there.
        for (int i = 0; i < 5; ++i) {
            ring.setAlpha(40 + i * 18);
            p.setPen(QPen(ring, 3));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(mark, 100 + i * 46, 100 + i * 46);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(tone);
        p.drawEllipse(mark, 100, 100);
        p.setPen(tone.darker(250));
        // Codes of more than three characters get the smaller size to fit the disc of 200 pixels.
        p.setFont(TirakFonts::font(id.size() > 3 ? 52 : 66, QFont::Black, false));
        p.drawText(QRectF(mark.x() - 100, mark.y() - 100, 200, 200), Qt::AlignCenter, label);
    } else if (item.asMetal()) {
        QLinearGradient bg(0, 0, 0, size.height());
        bg.setColorAt(0, QColor("#3A2A10"));
        bg.setColorAt(1, QColor("#7A5A1C"));
        p.fillRect(image.rect(), bg);
        // The gradient is fixed to the image and not to each shape, so bars in the upper row come
        // out lighter than those below.
        QLinearGradient gold(0, 200, 0, 560);
        gold.setColorAt(0, QColor("#FFE08A"));
        gold.setColorAt(1, QColor("#B67C0E"));
        p.setPen(QPen(QColor("#8A5E0A"), 4));
        p.setBrush(gold);
        // Gold by weight is shown as a stack of bars, other metals as a coin. The lower row has
        // three bars from x = 740, 890 and 1040; the upper has two, shifted by half a bar to 815
        // and 965.
        if (id == "GOLD18K" || id == "XAU") {
            for (int row = 0; row < 2; ++row) {
                for (int i = 0; i < 3 - row; ++i) {
                    const double x = 740 + i * 150 + row * 75;
                    const double y = 360 - row * 90;
                    QPainterPath bar;
                    bar.moveTo(x, y + 84);
                    bar.lineTo(x + 22, y);
                    bar.lineTo(x + 128, y);
                    bar.lineTo(x + 150, y + 84);
                    bar.closeSubpath();
                    p.drawPath(bar);
                }
            }
        } else {
            // Small enough to sit between a card's unit line and its amount.
            const double radius = id == "EMAMI" ? 95 : id == "HALFCOIN" ? 82 : 72;
            // The second circle, 22 pixels further in, makes the rim: 95 and 73 for EMAMI, 72 and
            // 50 for a metal not named above.
            p.drawEllipse(mark, radius, radius);
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(mark, radius - 22, radius - 22);
        }
    } else {
        // A listing: its market's colours and a chart.
        const ListedInstrument* listed = item.asListed();
        // The pointer is tested first because this branch takes anything the others refused. The
        // four groups share one colour; other listings get a hue from their code.
        const bool iranian = listed && (listed->group == ListedGroup::iranIndex || listed->group == ListedGroup::iranStock ||
                                        listed->group == ListedGroup::fixedIncome || listed->group == ListedGroup::goldFund);
        const QColor tone = iranian ? QColor("#1F6F78") : hueFor(id, 110, 150);
        QLinearGradient bg(0, 0, size.width(), size.height());
        bg.setColorAt(0, tone.darker(230));
        bg.setColorAt(1, tone.darker(140));
        p.fillRect(image.rect(), bg);
        QColor grid = tone.lighter(160);
        grid.setAlpha(50);
        p.setPen(QPen(grid, 2));
        for (int x = 100; x < size.width(); x += 100)
            p.drawLine(x, 0, x, size.height());
        for (int y = 80; y < size.height(); y += 80)
            p.drawLine(0, y, size.width(), y);
        // The chart is invented, not market data. Its seed is computed from the code, so a listing
        // keeps the same line in every build. Unsigned arithmetic makes the overflow well defined.
        unsigned seed = 0;
        for (const char c : id)
            seed = seed * 31 + static_cast<unsigned char>(c);
        QPainterPath line;
        double y = 420;
        line.moveTo(300, y);
        for (int x = 300; x <= 1160; x += 40) {
            // The higher bits are used because the low bits of such a generator repeat after a few
            // steps.
            seed = seed * 1103515245u + 12345u;
            // Each step moves y by -26 to +9, about -8.5 on average, and a smaller y is higher up,
            // so the line tends to rise. The clamp keeps it between 140 and 540 in the image.
            y = std::clamp(y - 14 + double((seed >> 16) % 36) - 12, 140.0, 540.0);
            line.lineTo(x, y);
        }
        // A copy is closed down to the lower edge for the fill, so the stroke drawn afterwards
        // follows only the chart line.
        QPainterPath area = line;
        area.lineTo(1160, 640);
        area.lineTo(300, 640);
        area.closeSubpath();
        QColor fill = tone.lighter(170);
        fill.setAlpha(70);
        p.fillPath(area, fill);
        p.setPen(QPen(tone.lighter(200), 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(line);
    }
    p.end();
    save(image, QString::fromStdString(name) + ".jpg", "JPG", 86);
}

void drawBrand()
{
    const QColor cyan("#00DAED");
    const QColor navy("#071652");
    // The Latin signature: one frame of 3:1 shared by the base and its brows.
    const QSize frame(1536, 512);
    // brows is a set of bits: 1 for the left, 2 for the right, 3 for both and 0 for none. The
    // frame is the same for each combination, so the separate pictures can be laid over each other
    // without moving them.
    const auto signature = [&](bool withText, int brows) {
        QImage image(frame, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        if (withText) {
            QLinearGradient ink(0, 0, frame.width(), 0);
            ink.setColorAt(0, cyan);
            ink.setColorAt(1, QColor("#38E8C6"));
            QFont font = TirakFonts::font(330, QFont::ExtraBold, false);
            QPainterPath text;
            text.addText(0, 0, font, QStringLiteral("Lomarin!"));
            const QRectF box = text.boundingRect();
            // Uses the box of the drawn letters, not the font's metrics: it is centred across the
            // frame and its lower edge set at y = 430.
            text.translate(frame.width() / 2.0 - box.center().x(), 430 - box.bottom());
            p.fillPath(text, ink);
        }
        p.setPen(QPen(cyan, 26, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // The brows: short arches resting above the letters, each pivoting at its inner end.
        const auto brow = [&](QPointF pivot, double length, double arch) {
            // The curve passes only about halfway to its control point: an arch of 34 rises 16
            // pixels above the pivot at its middle.
            QPainterPath path;
            path.moveTo(pivot);
            path.quadTo(pivot + QPointF(length / 2, -arch), pivot + QPointF(length, 4));
            p.drawPath(path);
        };
        // Positions are fractions of the frame. The left brow starts near (869, 109) and the right
        // one near (1074, 129), both running to the right.
        if (brows & 1)
            brow(QPointF(0.566 * frame.width(), 0.213 * frame.height()), 110, 34);
        if (brows & 2)
            brow(QPointF(0.699 * frame.width(), 0.251 * frame.height()), 96, 28);
        return image;
    };
    save(signature(true, 3), "lomarin-en.png", "PNG");
    save(signature(true, 0), "lomarin-en-base.png", "PNG");
    save(signature(false, 1), "lomarin-en-brow-left.png", "PNG");
    save(signature(false, 2), "lomarin-en-brow-right.png", "PNG");

    {
        const QSize size(1024, 458); // 400 : 179
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QFont font = TirakFonts::font(300, QFont::Black, true);
        QPainterPath text;
        text.addText(0, 0, font, QStringLiteral("لومارین!"));
        const QRectF box = text.boundingRect();
        // The smaller of the two ratios is taken so the word fits both ways, within 92% of the
        // width and 90% of the height.
        const double scale = std::min(0.92 * size.width() / box.width(), 0.9 * size.height() / box.height());
        QTransform place;
        // Read from the last call to the first: the word's centre goes to the origin, is scaled
        // there, then moves to the middle of the image. Another order would shift the word as it
        // scales.
        place.translate(size.width() / 2.0, size.height() / 2.0);
        place.scale(scale, scale);
        place.translate(-box.center().x(), -box.center().y());
        // The colours run the other way from the Latin signature, so cyan is again at the start of
        // the word, here on the right.
        QLinearGradient ink(0, 0, size.width(), 0);
        ink.setColorAt(0, QColor("#38E8C6"));
        ink.setColorAt(1, cyan);
        p.fillPath(place.map(text), ink);
        p.end();
        save(image, "lomarin-fa.png", "PNG");
    }
    {
        const QSize size(1536, 1536);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QRadialGradient bg(QPointF(768, 700), 1000);
        bg.setColorAt(0, QColor("#12307A"));
        bg.setColorAt(1, navy);
        p.fillRect(image.rect(), bg);
        QColor wave = cyan;
        // Seven lines with alpha from 22 to 58. Their ends move down with i while the second
        // control point moves up, so the lines fan out instead of running parallel.
        for (int i = 0; i < 7; ++i) {
            wave.setAlpha(22 + i * 6);
            p.setPen(QPen(wave, 3));
            QPainterPath path;
            path.moveTo(0, 1000 + i * 40);
            path.cubicTo(400, 860 + i * 30, 1100, 1180 - i * 20, 1536, 980 + i * 36);
            p.drawPath(path);
        }
        p.end();
        save(image, "lomarin-backdrop.png", "PNG");
    }
    {
        const QSize size(1200, 400);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient bg(0, 0, size.width(), size.height());
        bg.setColorAt(0, navy);
        bg.setColorAt(1, QColor("#12307A"));
        p.fillRect(image.rect(), bg);
        const QImage mark = signature(true, 3);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // 600 by 200 keeps the 3:1 shape of the signature, so it is reduced without distortion;
        // the smooth transform set above applies to this step.
        p.drawImage(QRectF(300, 100, 600, 200), mark);
        p.end();
        save(image, "lomarin-banner.png", "PNG");
    }
}

// Each flag-*.svg becomes a PNG of the same base name. A flag that does not parse is counted and
// skipped, and the others are still written.
void drawFlags(const QString& flagsDir)
{
    const QDir dir(flagsDir);
    for (const QString& file : dir.entryList({QStringLiteral("flag-*.svg")}, QDir::Files)) {
        QSvgRenderer renderer(dir.filePath(file));
        if (!renderer.isValid()) {
            std::cerr << "tirak-artwork: bad flag " << file.toStdString() << '\n';
            ++failures;
            continue;
        }
        QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // The drawing fills the whole square, whatever proportions it has.
        renderer.render(&p, QRectF(0, 0, 256, 256));
        p.end();
        save(image, QFileInfo(file).completeBaseName() + ".png", "PNG");
    }
}

} // namespace

// Returns 2 for wrong arguments, 1 if anything could not be read, parsed or written, and 0
// otherwise. Since drawing goes on after an error, a result of 1 can still leave most pictures in
// the output folder.
int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: tirak-artwork <resources folder> <scenery folder> <output folder>\n";
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The platform and the font choice are settled before the application exists; the fonts are
    // registered once it does, and before any text is drawn.
    TirakFonts::useBundledFontsOnly();
    QGuiApplication app(argc, argv);
    TirakFonts::registerFonts();
    const QString resources = QString::fromLocal8Bit(argv[1]);
    const QString scenery = QString::fromLocal8Bit(argv[2]);
    outDir = QString::fromLocal8Bit(argv[3]);
    QDir().mkpath(outDir);

    for (const TirakTheme theme : TirakTheme::allCases())
        for (const IranScene scene : IranScene::allCases())
            drawScenery(scenery, theme, scene);
    // Tether's photograph is tinted green when drawn.
    for (const MarketInstrument& item : MarketInstrument::allCases())
        drawBackdrop(item);
    // Comes after registerFonts, like the backdrops, because the signatures are built from letter
    // outlines.
    drawBrand();
    drawFlags(resources + "/flags");
    return failures == 0 ? 0 : 1;
}
