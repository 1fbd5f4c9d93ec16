/*
 * Compares the tray's texts and its drawn icon with fixed expectations, without a controller or a
 * running tray. StatusTitle::make turns a day, an optional language and an optional move into
 * three texts, and the cases cover a chosen and an unchosen language. The icon is checked by
 * sampling pixels for the band, the corners and the figures, because exact glyph shapes depend on
 * font rendering.
 */
#include "TirakApp/status/StatusTitle.h"
#include "TirakApp/status/TrayIconArt.h"
#include "TirakCore/market/MarketInk.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

const CivilDay today = *CivilDay::validated(1404, 9, 22); // Saturday, 13 December 2025

TEST(StatusTitle, TextsForTheDateInEachLanguage)
{
    // An empty language is a case of its own: it takes its dates from Persian but its program name
    // from English.
    struct Case {
        const char* name;
        std::optional<std::string> language;
        QString title;
        QString toolTip;
        QString accessible;
    };
    const QString faDate = QStringLiteral("شنبه ۲۲ آذر ۱۴۰۴");
    const Case cases[] = {
        {"english", std::string("en"), "Saturday 22 Azar 1404", "Lomarin! · December 13, 2025",
         "Lomarin! · Saturday 22 Azar 1404"},
        {"persian", std::string("fa"), faDate, QStringLiteral("لومارین! · ۱۳ دسامبر ۲۰۲۵"),
         QStringLiteral("لومارین! · ") + faDate},
        // Before the choice the date is Persian but the name is not.
        {"no language yet", std::nullopt, faDate, QStringLiteral("Lomarin! · ۱۳ دسامبر ۲۰۲۵"),
         QStringLiteral("Lomarin! · ") + faDate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StatusTitle title = StatusTitle::make(today, c.language);
        EXPECT_EQ(title.title, c.title);
        EXPECT_EQ(title.toolTip, c.toolTip);
        EXPECT_EQ(title.accessibleName, c.accessible);
    }
}

TEST(StatusTitle, TextsForAnHourlyMove)
{
    // The move carries its text twice, first with Persian digits and then with Latin ones, and the
    // language decides which is used.
    const StatusMove move{QStringLiteral("USD ↑۱٫۲٪"), QStringLiteral("USD ↑1.2%"), QColor(Qt::green)};
    const StatusTitle english = StatusTitle::make(today, std::string("en"), move);
    EXPECT_EQ(english.title, "USD ↑1.2%");
    EXPECT_EQ(english.toolTip, "Saturday 22 Azar 1404 · USD ↑1.2% · One-hour change");
    // For a move the accessible name equals the tooltip; for a plain date the two differ.
    EXPECT_EQ(english.accessibleName, english.toolTip);

    const StatusTitle persian = StatusTitle::make(today, std::nullopt, move);
    EXPECT_EQ(persian.title, QStringLiteral("USD ↑۱٫۲٪"));
    EXPECT_EQ(persian.toolTip, QStringLiteral("شنبه ۲۲ آذر ۱۴۰۴ · USD ↑۱٫۲٪ · تغییر یک\u200cساعته"));
}

TEST(TrayIconArt, PlainBandIsDistinctFromEveryMoveColour)
{
    // Hues lie on a circle of 360 degrees, so the shorter way round counts: 350 and 10 differ by
    // 340 one way and by 20 the other, giving 20.
    const auto hueApart = [](const QColor& a, const QColor& b) {
        const int difference = std::abs(a.hsvHue() - b.hsvHue());
        return std::min(difference, 360 - difference);
    };
    for (const bool dark : {false, true})
        for (const AdaptiveColor& move : {MarketInk::green, MarketInk::red, MarketInk::neutral})
            EXPECT_GE(hueApart(TrayIconArt::plainBand(), TirakColors::resolve(move, dark)), 30)
                << TirakColors::resolve(move, dark).name().toStdString() << (dark ? " dark" : " light");
}

TEST(TrayIconArt, BandTakesTheMoveColourAndFiguresFollowTheDay)
{
    viewtesting::application();
    // The figures are drawn as text, so the fonts must be registered before the first image is
    // made.
    ASSERT_TRUE(TirakFonts::registerFonts());
    const int size = 32;
    const QImage plain = TrayIconArt::draw(22, true, std::nullopt, size);
    const QImage rising = TrayIconArt::draw(22, true, QColor(0x20, 0xa0, 0x40), size);
    ASSERT_EQ(plain.size(), QSize(size, size));
    // The band sits in the page's top quarter.
    const QPoint band(size / 2, size / 6);
    EXPECT_EQ(plain.pixelColor(band).rgb(), TrayIconArt::plainBand().rgb());
    EXPECT_EQ(rising.pixelColor(band).rgb(), QColor(0x20, 0xa0, 0x40).rgb());
    // Corners stay transparent so the tray's background shows.
    EXPECT_EQ(plain.pixelColor(0, 0).alpha(), 0);

    // The figures are drawn, and differ between days and between digit sets.
    const QImage other = TrayIconArt::draw(23, true, std::nullopt, size);
    const QImage latin = TrayIconArt::draw(22, false, std::nullopt, size);
    // Differs from plain only in the day, as latin does only in the digit set, so each comparison
    // tests one thing.
    EXPECT_NE(plain, other);
    EXPECT_NE(plain, latin);
    int dark = 0;
    // Starts at row 10, below the band, so that the band's colour cannot be counted as a figure.
    for (int y = size / 3; y < size; ++y)
        for (int x = 0; x < size; ++x)
            dark += qGray(plain.pixel(x, y)) < 100 && qAlpha(plain.pixel(x, y)) > 200;
    EXPECT_GT(dark, 5);
}

} // namespace
} // namespace tirak
