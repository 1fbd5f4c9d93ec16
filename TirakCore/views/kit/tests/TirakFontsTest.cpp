#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QPainter>

#include <gtest/gtest.h>

#include <set>

namespace tirak {
namespace {

// How much ink a line of text leaves: heavier weights leave more.
int inkOf(const QFont& font, const QString& text)
{
    const QImage image = viewtesting::paint({480, 64}, [&](QPainter& p) {
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRect(0, 0, 480, 64), Qt::AlignCenter, text);
    });
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qAlpha(image.pixel(x, y));
    return ink;
}

TEST(TirakFonts, BothFacesRegisterFromTheBundle)
{
    viewtesting::application();
    ASSERT_TRUE(TirakFonts::registerFonts());
    EXPECT_EQ(TirakFonts::family(true), "Vazirmatn");
    EXPECT_EQ(TirakFonts::family(false), "Inter");
    EXPECT_EQ(QFontInfo(TirakFonts::font(13, QFont::Normal, true)).family(), "Vazirmatn");
    EXPECT_EQ(QFontInfo(TirakFonts::font(13, QFont::Normal, false)).family(), "Inter");
}

TEST(TirakFonts, EveryWeightDrawsItsOwnInstance)
{
    viewtesting::application();
    for (const bool persian : {true, false}) {
        const QString text = persian ? QStringLiteral("لومارین تقویم") : QStringLiteral("Lomarin calendar");
        int previous = 0;
        for (int weight = 100; weight <= 900; weight += 100) {
            const int ink = inkOf(TirakFonts::font(28, weight, persian), text);
            EXPECT_GT(ink, previous) << "persian " << persian << " weight " << weight;
            previous = ink;
        }
    }
}

TEST(TirakFonts, LatinTextFallsBackToVazirmatnForPersianGlyphs)
{
    viewtesting::application();
    const QFont latin = TirakFonts::font(20, QFont::DemiBold, false);
    EXPECT_EQ(latin.families(), (QStringList{"Inter", "Vazirmatn"}));
    // The Persian word is drawn (not as empty boxes) inside Latin text.
    EXPECT_NEAR(inkOf(latin, QStringLiteral("تقویم")), inkOf(TirakFonts::font(20, QFont::DemiBold, true), QStringLiteral("تقویم")),
                inkOf(latin, QStringLiteral("تقویم")) / 10);
}

TEST(TirakFonts, BaseFontKeepsSizeWeightAndItalics)
{
    viewtesting::application();
    QFont base;
    base.setPointSizeF(7.5); // 10 px
    base.setWeight(QFont::DemiBold);
    base.setItalic(true);
    const QFont mapped = TirakFonts::font(base, false);
    EXPECT_EQ(mapped.families().value(0), "Inter");
    EXPECT_DOUBLE_EQ(mapped.pointSizeF(), 7.5);
    EXPECT_EQ(mapped.weight(), QFont::DemiBold);
    EXPECT_TRUE(mapped.italic());

    QFont mono("monospace");
    mono.setStyleHint(QFont::Monospace);
    mono.setFixedPitch(true);
    EXPECT_EQ(TirakFonts::font(mono, true), mono);
}

TEST(TirakFonts, HeadlineIsBoldAndOtherStylesRegular)
{
    viewtesting::application();
    EXPECT_EQ(TirakFonts::font(TextStyle::headline, true).weight(), QFont::Bold);
    EXPECT_EQ(TirakFonts::font(TextStyle::body, true).weight(), QFont::Normal);
    EXPECT_DOUBLE_EQ(TirakFonts::font(TextStyle::body, false).pointSizeF(), 13 * 0.75);
}

TEST(TirakFonts, StatusFontIsTheDesktopsInEnglish)
{
    viewtesting::application();
    EXPECT_EQ(TirakFonts::statusFont(false), QGuiApplication::font());
    const QFont persian = TirakFonts::statusFont(true);
    EXPECT_EQ(persian.families().value(0), "Vazirmatn");
    EXPECT_EQ(persian.weight(), QFont::Medium);
}

} // namespace
} // namespace tirak
