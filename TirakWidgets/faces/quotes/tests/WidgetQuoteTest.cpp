/*
 * Checks the wording, short names and links of a quote, and the size steps and text splitting of
 * the quote metrics. Most tests walk a table of cases and attach the case's name, id or text to a
 * failure, so a new case is usually one more row. Displays are filled by hand and put straight
 * into a WidgetQuote, so the spoken texts depend on no market data or clock.
 */
#include "TirakWidgets/faces/quotes/QuoteMetrics.h"
#include "TirakWidgets/faces/quotes/WidgetQuote.h"

#include <gtest/gtest.h>

namespace tirak::widgets {
namespace {

// Dereferenced unchecked: the id must be one that fromID knows.
MarketInstrument instrument(const char* id) { return *MarketInstrument::fromID(id); }

QString name(const char* id, bool persian) { return QString::fromStdString(instrument(id).name(persian)); }

// Sets a quote time because a display without one reads as unavailable, whatever its amounts; no
// check depends on the moment chosen.
MarketPriceDisplay priced(std::string primary)
{
    MarketPriceDisplay display;
    display.primary = std::move(primary);
    display.asOf = dateFromSecondsSince1970(1'800'000'000);
    return display;
}

TEST(WidgetQuote, SpokenTextNamesThePriceItsLinesItsAgeAndTheBasisOfItsChange)
{
    struct Case {
        const char* name;
        const char* id;
        bool persian;
        MarketPriceDisplay price;
        QString expected; // after the instrument's name and the separator
    };
    // Takes the display by value, so the caller's copy keeps its missing change and source.
    auto change = [](MarketPriceDisplay display, std::optional<LocalRateSource> source) {
        display.change = "↑ 1.2%";
        display.localSource = source;
        return display;
    };
    // Short and expanded texts differ on purpose: "12.3M toman" must give way to "12,345,000
    // toman", with the note read between the two amounts.
    MarketPriceDisplay full = priced("12.3M toman");
    full.expandedPrimary = "12,345,000 toman";
    full.primaryNote = "≈ $64,000";
    full.secondary = "64,000 toman";
    full.expandedSecondary = "64,000.5 toman";
    // Both flags are set, yet only "Delayed price" may be read.
    MarketPriceDisplay staleBoth = priced("95,000 toman");
    staleBoth.secondary = "$1.1";
    staleBoth.isStale = true;
    staleBoth.secondaryIsStale = true;
    // The same display with one flag cleared, which lets the conversion note through.
    MarketPriceDisplay staleConversion = staleBoth;
    staleConversion.isStale = false;
    // The stale flag stays set here to show that a placeholder line silences its age note too.
    MarketPriceDisplay dashSecondary = priced("$64,000");
    dashSecondary.secondary = "— toman";
    dashSecondary.secondaryIsStale = true;
    const std::vector<Case> cases{
        {"unavailable", "USD", false, MarketPriceDisplay::unavailable(), QStringLiteral("Unavailable")},
        {"unavailable fa", "USD", true, MarketPriceDisplay::unavailable(), QStringLiteral("در دسترس نیست")},
        {"expanded texts read in full", "BTC", false, full,
         QStringLiteral("12,345,000 toman, ≈ $64,000, 64,000.5 toman")},
        {"stale price says only delayed price", "EUR", false, staleBoth, QStringLiteral("95,000 toman, $1.1, Delayed price")},
        {"stale conversion", "EUR", true, staleConversion,
         QStringLiteral("95,000 toman\u060C $1.1\u060C نرخ تبدیل قدیمی")},
        {"a dash secondary is neither read nor delayed", "BTC", false, dashSecondary, QStringLiteral("$64,000")},
        {"crypto change", "BTC", false, change(priced("$64,000"), std::nullopt),
         QStringLiteral("$64,000, Change since previous quote ↑ 1.2%")},
        {"nerkhara change", "USD", false, change(priced("95,000 toman"), LocalRateSource::nerkhAra),
         QStringLiteral("95,000 toman, 24-hour change ↑ 1.2%")},
        {"other source change", "USD", false, change(priced("95,000 toman"), LocalRateSource::nerkhsanj),
         QStringLiteral("95,000 toman, Change from previous trading day ↑ 1.2%")},
        {"metal without source fa", "GOLD18K", true, change(priced("9,500,000 تومان"), std::nullopt),
         QStringLiteral("9,500,000 تومان\u060C تغییر نسبت به روز معاملاتی قبل ↑ 1.2%")},
    };
    // The name comes from the instrument itself and the separator is spelled out again, so a
    // changed comma in either language fails here.
    for (const auto& c : cases) {
        const WidgetQuote quote{instrument(c.id), c.price, c.persian};
        const QString separator = c.persian ? QStringLiteral("\u060C ") : QStringLiteral(", ");
        EXPECT_EQ(quote.spoken(), name(c.id, c.persian) + separator + c.expected) << c.name;
    }
}

// Covers the three states of the line: absent, beginning with a dash, and a real amount.
TEST(WidgetQuote, SecondaryLineIsShownUnlessItIsAPlaceholder)
{
    MarketPriceDisplay display = priced("$1");
    WidgetQuote quote{instrument("BTC"), display, false};
    EXPECT_EQ(quote.shownSecondary(), std::nullopt);
    quote.price.secondary = "— toman";
    EXPECT_EQ(quote.shownSecondary(), std::nullopt);
    quote.price.secondary = "95,000 toman";
    EXPECT_EQ(quote.shownSecondary(), QStringLiteral("95,000 toman"));
}

TEST(WidgetQuote, ShortNamesUseTheWidgetTableInPersianAndCompactNamesOtherwise)
{
    // GBP stands in both languages, since only Persian consults the table. EUR and BTC have no row
    // there, so their Persian names must equal the compact ones.
    const struct {
        const char* id;
        bool persian;
        QString expected;
    } cases[]{
        {"GBP", true, QStringLiteral("پوند")},
        {"CHF", true, QStringLiteral("فرانک")},
        {"XAG", true, QStringLiteral("اونس نقره")},
        {"BRENT", true, QStringLiteral("نفت برنت")},
        {"GBP", false, QString::fromStdString(instrument("GBP").compactName(false))},
        {"EUR", true, QString::fromStdString(instrument("EUR").compactName(true))},
        {"BTC", true, QString::fromStdString(instrument("BTC").compactName(true))},
    };
    for (const auto& c : cases) EXPECT_EQ(widgetInstrumentName(instrument(c.id), c.persian), c.expected) << c.id;
}

TEST(WidgetQuote, PriceLinksCarryTheIdAsOnePercentEncodedComponent)
{
    EXPECT_EQ(pricesURL().toString(), QStringLiteral("lomarin://prices"));
    EXPECT_EQ(priceURL(instrument("GOLD18K")).toString(), QStringLiteral("lomarin://prices/GOLD18K"));
    // Runs over every listed instrument, so a new id is covered without a new row. "prices" parses
    // as the host, which leaves the id as the whole path after its slash.
    for (const auto& item : MarketInstrument::allCases()) {
        const QUrl url = priceURL(item);
        EXPECT_EQ(url.host(), QStringLiteral("prices"));
        EXPECT_EQ(url.path(QUrl::FullyDecoded), QStringLiteral("/") + QString::fromStdString(item.id())) << item;
    }
    // An id with a slash, a hash or a space stays one component.
    const auto odd = MarketInstrument::listed({"A/B #1", "AB", "الف", "A B", ListedGroup::worldStock, ListedUnit::usdPerShare});
    // Asked for fully encoded, as the default form of toString would show some escapes decoded,
    // such as the space.
    const QString link = priceURL(odd).toString(QUrl::FullyEncoded);
    EXPECT_EQ(link, QStringLiteral("lomarin://prices/A%2FB%20%231"));
    // Split at "/", the link gives "lomarin:", an empty field, "prices" and the id, hence field 3.
    // An unescaped slash in the id would make further fields.
    EXPECT_EQ(QUrl::fromPercentEncoding(link.section(QLatin1Char('/'), 3).toUtf8()), QStringLiteral("A/B #1"));
}

TEST(QuoteMetrics, TilesChangeLayoutAtFortySevenAndSeventyPoints)
{
    // The rows sit on both sides of each limit: 46 is compact and 47 is not, 69 is not large and
    // 70 is. Standalone tiles keep the same artwork, amount and header sizes at 46 and 120, while
    // the compact and large flags and the corner radius still follow the height.
    const struct {
        double height;
        bool standalone;
        bool compact, large;
        double artwork, amount, secondary, header, radius;
    } cases[]{
        {46, false, true, false, 11, 16, 9, 11, 6},
        {47, false, false, false, 14, 19, 9, 15, 6},
        {69, false, false, false, 14, 19, 9, 15, 6},
        {70, false, false, true, 20, 22, 10.5, 22, 10},
        {46, true, true, false, 26, 25, 11.5, 27, 6},
        {120, true, false, true, 26, 25, 11.5, 27, 10},
    };
    for (const auto& c : cases) {
        const auto m = tileMetrics(c.height, c.standalone);
        const std::string label = std::to_string(c.height) + (c.standalone ? " standalone" : "");
        EXPECT_EQ(m.compact, c.compact) << label;
        EXPECT_EQ(m.large, c.large) << label;
        EXPECT_EQ(m.artworkSize, c.artwork) << label;
        EXPECT_EQ(m.amountSize, c.amount) << label;
        EXPECT_EQ(m.secondarySize, c.secondary) << label;
        EXPECT_EQ(m.headerHeight, c.header) << label;
        EXPECT_EQ(m.cornerRadius, c.radius) << label;
    }
}

TEST(QuoteMetrics, AmountsSplitIntoNumberAndUnitWithTheUnitSmaller)
{
    // The unit keeps its leading space, and the split falls at the first space, so a unit of two
    // words stays whole. Unit sizes fit 0.57 of a primary amount (25 gives 14.25) and 0.85 of a
    // secondary one (11.5 gives 9.775). At size 14 the product would be 7.98, but 9 is expected. A
    // text without a unit still reports a unit size.
    const struct {
        QString text;
        double size;
        bool secondary;
        QString number, unit;
        double unitSize;
    } cases[]{
        {QStringLiteral("12.3M toman"), 25, false, QStringLiteral("12.3M"), QStringLiteral(" toman"), 14.25},
        {QStringLiteral("1.2 میلیارد تومان"), 25, false, QStringLiteral("1.2"), QStringLiteral(" میلیارد تومان"), 14.25},
        {QStringLiteral("95,000 تومان"), 11.5, true, QStringLiteral("95,000"), QStringLiteral(" تومان"), 9.775},
        {QStringLiteral("2,345.6 pts"), 14, false, QStringLiteral("2,345.6"), QStringLiteral(" pts"), 9},
        {QStringLiteral("$64,251"), 32, false, QStringLiteral("$64,251"), QString(), 18.24},
        {QStringLiteral("—"), 32, false, QStringLiteral("—"), QString(), 18.24},
    };
    for (const auto& c : cases) {
        const auto runs = amountRuns(c.text, c.size, c.secondary);
        EXPECT_EQ(runs.number, c.number) << c.text.toStdString();
        EXPECT_EQ(runs.unit, c.unit) << c.text.toStdString();
        // Compared with a tolerance of a few units in the last place, as such products are rarely
        // exact in binary.
        EXPECT_DOUBLE_EQ(runs.unitSize, c.unitSize) << c.text.toStdString();
    }
    // Line heights round up: 32 × 1.24 is 39.68 and gives 40, while 25 × 1.24 is already 31.
    EXPECT_EQ(amountLineHeight(32), 40);
    EXPECT_EQ(amountLineHeight(25), 31);
}

} // namespace
} // namespace tirak::widgets
