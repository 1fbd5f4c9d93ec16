/*
 * Pins how a market quote is put into words: units, captions, status sentences, popover rows,
 * dates, spoken text, and the split of an amount into number and unit. A typical test starts from
 * timed(), sets a few fields and compares the result with literal English or Persian text. Several
 * tests go on changing one quote, so their checks depend on the order in which its flags were set.
 * The tests of dates and of MarketAmount first create the application through
 * viewtesting::application().
 */
#include "TirakCore/views/prices/MarketAmount.h"
#include "TirakCore/views/prices/MarketQuoteInfoButton.h"
#include "TirakCore/views/prices/PriceLabels.h"

#include "TirakCore/views/testing/ViewTesting.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

using std::chrono::seconds;
using Kind = QuoteInfoRow::Kind;

// The lookup result is dereferenced unchecked, so an id passed here has to be one that fromID()
// recognises.
MarketInstrument instrument(const char* id) { return *MarketInstrument::fromID(id); }

// Check times are given as offsets from this fixed instant, so no result hangs on the clock of the
// machine.
const Date quoted = dateFromSecondsSince1970(1797242400);

// Fields not set here keep their defaults, and each test adds just what it is about. A changed
// default in MarketPriceDisplay can therefore shift expectations in several tests.
MarketPriceDisplay timed()
{
    MarketPriceDisplay quote;
    quote.primary = "101,250 toman";
    quote.asOf = quoted;
    return quote;
}

// Reduces rows to their kinds, in order, so that one comparison catches a missing, extra or
// misplaced row without tying the test to its text.
std::vector<Kind> kinds(const std::vector<QuoteInfoRow>& rows)
{
    std::vector<Kind> out;
    for (const auto& row : rows) out.push_back(row.kind);
    return out;
}

TEST(PriceLabels, UnitsInBothLanguages)
{
    struct Case { const char* id; const char* en; const char* fa; };
    for (const Case& c : {Case{"USD", "USD", "USD"}, Case{"BTC", "BTC", "BTC"}, Case{"GOLD18K", "Per gram", "هر گرم"},
                          Case{"HALFCOIN", "Per coin", "هر قطعه"},
                          Case{"XAU", "Indicative price per troy ounce", "نرخ مرجع هر اونس تروا"}}) {
        EXPECT_EQ(marketUnit(instrument(c.id), false), QString::fromUtf8(c.en)) << c.id;
        EXPECT_EQ(marketUnit(instrument(c.id), true), QString::fromUtf8(c.fa)) << c.id;
    }
    const QString brent = marketUnit(instrument("BRENT"), false);
    EXPECT_TRUE(brent.startsWith(QStringLiteral("BRENT \u00B7 "))) << brent.toStdString();
    // The code, the dot and two spaces make 5 + 1 + 2 = 8 characters. What is left must equal the
    // label of ListedUnit itself, so that wording is not repeated here.
    EXPECT_EQ(brent.mid(8), QString::fromUtf8(ListedUnit(ListedUnit::usdPerBarrel).label(false).data()));
}

TEST(PriceLabels, ChangeCaptions)
{
    MarketPriceDisplay quote = timed();
    // One unchanged quote gives three different captions, so here the instrument alone decides.
    EXPECT_EQ(marketChangeLabel(instrument("BRENT"), quote, false), QStringLiteral("24-hour change"));
    EXPECT_EQ(marketChangeLabel(instrument("BTC"), quote, false), QStringLiteral("Change since previous quote"));
    EXPECT_EQ(marketChangeLabel(instrument("USD"), quote, false), QStringLiteral("Change from previous trading day"));
    EXPECT_EQ(marketChangeLabel(instrument("IR-TEDPIX"), quote, true), QString::fromUtf8("تغییر نسبت به روز معاملاتی قبل"));
    quote.localSource = LocalRateSource::nerkhAra;
    EXPECT_EQ(marketChangeLabel(instrument("GOLD18K"), quote, true), QString::fromUtf8("تغییر ۲۴ ساعته"));
}

TEST(PriceLabels, TimeCaptionsFirstMatchWins)
{
    // Flags are added and not cleared, so each later caption also has to win over the flags set
    // before it. Reordering these steps would change what they prove.
    MarketPriceDisplay quote = timed();
    EXPECT_EQ(marketTimeLabel(instrument("BTC"), quote, false), QStringLiteral("Quote time"));
    EXPECT_EQ(marketTimeLabel(instrument("SPX"), quote, false), QStringLiteral("Quote time (Tehran)"));
    EXPECT_EQ(marketTimeLabel(instrument("XAU"), quote, false), QStringLiteral("Board time (Tehran)"));
    EXPECT_EQ(marketTimeLabel(instrument("USD"), quote, false), QStringLiteral("Board time (Tehran)"));
    quote.usesSpotTimestamp = true;
    EXPECT_EQ(marketTimeLabel(instrument("XAU"), quote, false), QStringLiteral("Spot quote time (Tehran)"));
    quote.localSource = LocalRateSource::nerkhAra;
    EXPECT_EQ(marketTimeLabel(instrument("GOLD18K"), quote, false), QStringLiteral("Market reading (Tehran)"));
    quote.isPublicationTime = true;
    EXPECT_EQ(marketTimeLabel(instrument("USD"), quote, true), QString::fromUtf8("زمان انتشار نرخ\u200cها (تهران)"));
    // isPublicationTime is still set: a quote without a time is captioned as a closing date all
    // the same.
    quote.hasQuoteTime = false;
    EXPECT_EQ(marketTimeLabel(instrument("BTC"), quote, false), QStringLiteral("Closing date"));
}

TEST(PriceLabels, StatusExplainsWhyAPriceIsOld)
{
    const QString aged = QStringLiteral("This quote has aged since the last check.");
    const QString none = QStringLiteral("The last check found no newer published quote.");
    MarketPriceDisplay quote = timed();
    quote.isStale = true;
    struct Case { int checkedAfter; QString expected; };
    // The limit is 360 seconds, inclusive. A check up to then, or before the quote as with -20, is
    // explained by ageing; at 361 the check itself found nothing newer.
    for (const Case& c : {Case{360, aged}, Case{361, none}, Case{-20, aged}, Case{0, aged}})
        EXPECT_EQ(marketQuoteStatus(instrument("USD"), quote, quoted + seconds(c.checkedAfter), false), c.expected)
            << c.checkedAfter;
    EXPECT_EQ(marketQuoteStatus(instrument("USD"), quote, std::nullopt, false), none);
    // Checked at the quote's own instant, as in the case 0 above that gave the aged sentence; the
    // missing time alone changes the answer.
    MarketPriceDisplay dateOnly = quote;
    dateOnly.hasQuoteTime = false;
    EXPECT_EQ(marketQuoteStatus(instrument("USD"), dateOnly, quoted, false), none) << "never aged without a time";
    MarketPriceDisplay cached = quote;
    // isStale is still set and the check is 0 seconds after the quote, so the saved-price sentence
    // has to win over the aged one. For XAU the sentence about the board wins over both.
    cached.cachedOnly = true;
    EXPECT_EQ(marketQuoteStatus(instrument("EUR"), cached, quoted, false),
              QStringLiteral("Showing the saved price. The last check returned no newer usable quote."));
    EXPECT_EQ(marketQuoteStatus(instrument("XAU"), cached, quoted, false),
              QStringLiteral("The Tehran board does not publish a separate time for its ounce price."));
    EXPECT_EQ(marketQuoteStatus(instrument("USD"), MarketPriceDisplay::unavailable(), quoted, true),
              QString::fromUtf8("نرخی در دسترس نیست."));
}

TEST(PriceLabels, PopoverRowsFollowTheQuote)
{
    MarketPriceDisplay btc = timed();
    btc.change = "↑ 2.4%";
    EXPECT_EQ(kinds(quoteInfoRows(instrument("BTC"), btc, quoted, false)),
              (std::vector{Kind::title, Kind::lastCheck, Kind::quoteTime, Kind::change, Kind::bestAsk}));
    // Without a check time there is no lastCheck row, and USDT gets no bestAsk row where BTC does,
    // though the quote is the same.
    EXPECT_EQ(kinds(quoteInfoRows(instrument("USDT"), btc, std::nullopt, false)),
              (std::vector{Kind::title, Kind::quoteTime, Kind::change}));

    MarketPriceDisplay delayed = timed();
    delayed.secondaryIsStale = true;
    delayed.secondaryTimeText = "12:30";
    const auto fresh = quoteInfoRows(instrument("ETH"), delayed, std::nullopt, false);
    // An assertion, not an expectation: fresh.back() below must not run on an empty vector.
    ASSERT_EQ(kinds(fresh), (std::vector{Kind::title, Kind::quoteTime, Kind::bestAsk, Kind::delayedConversion}));
    EXPECT_EQ(fresh.back().text, QStringLiteral("The toman estimate uses an older conversion rate (12:30)."));
    // Once the quote itself is stale, the status row takes the place of the delayedConversion row;
    // the two do not appear together.
    delayed.isStale = true;
    EXPECT_EQ(kinds(quoteInfoRows(instrument("ETH"), delayed, std::nullopt, false)),
              (std::vector{Kind::title, Kind::quoteTime, Kind::bestAsk, Kind::status}));
    EXPECT_EQ(kinds(quoteInfoRows(instrument("CAD"), MarketPriceDisplay::unavailable(), std::nullopt, false)),
              (std::vector{Kind::title, Kind::status}));
}

// Without a quote a coin's popover showed "Best ask" with no price beside it.
TEST(PriceLabels, NoBestAskRowWithoutAPrice)
{
    for (const bool fa : {false, true})
        for (const bool pricesUnreadable : {false, true}) {
            // The fifth argument speaks for the rates cache and the sixth for the prices, so only
            // the latter varies here.
            const auto rows = quoteInfoRows(instrument("BTC"), MarketPriceDisplay::unavailable(), quoted, fa, false,
                                            pricesUnreadable);
            std::vector expected{Kind::title, Kind::lastCheck, Kind::status};
            if (pricesUnreadable) expected.push_back(Kind::unreadablePrices);
            EXPECT_EQ(kinds(rows), expected) << fa << pricesUnreadable;
            for (const QuoteInfoRow& row : rows) EXPECT_FALSE(row.text.isEmpty()) << int(row.kind);
        }
}

// Only the rates live in the cache that was set aside: a crypto asset's popover says nothing of it.
TEST(PriceLabels, PopoverOfARateSaysItsUnreadableRatesCache)
{
    MarketPriceDisplay fresh = timed();
    for (const char* id : {"USD", "XAU", "BTC"}) {
        const auto rows = quoteInfoRows(instrument(id), fresh, quoted, false, true);
        // Compared as a string_view, since != between two const char* would compare addresses.
        const bool rate = std::string_view(id) != "BTC";
        EXPECT_EQ(rows.back().kind == Kind::unreadableRates, rate) << id;
        // The same call with the flag off: the row must come from the flag and not from the
        // instrument.
        EXPECT_EQ(quoteInfoRows(instrument(id), fresh, quoted, false, false).back().kind == Kind::unreadableRates,
                  false)
            << id;
    }
    const auto english = quoteInfoRows(instrument("EUR"), MarketPriceDisplay::unavailable(), quoted, false, true);
    ASSERT_EQ(kinds(english), (std::vector{Kind::title, Kind::lastCheck, Kind::status, Kind::unreadableRates}));
    EXPECT_EQ(english.back().text, QStringLiteral("The saved rates could not be read and were set aside."));
    EXPECT_EQ(quoteInfoRows(instrument("EUR"), fresh, quoted, true, true).back().text,
              QString::fromUtf8("نرخ\u200cهای ذخیره\u200cشده خوانده نشد و کنار گذاشته شد."));
}

TEST(PriceLabels, PopoverDatesTehranOrLocalAndPersianCalendar)
{
    viewtesting::application();
    // 2026-12-14 10:00 UTC is 13:30 in Tehran, 23 Azar 1405.
    const MarketInstrument usd = instrument("USD");
    // The character before PM is a narrow no-break space; an ordinary space would not match.
    EXPECT_EQ(marketQuoteDate(usd, quoted, true, false), QString::fromUtf8("Dec 14, 2026, 1:30\u202fPM"));
    EXPECT_EQ(marketQuoteDate(usd, quoted, false, false), QStringLiteral("Dec 14, 2026"));
    // Only month, year and 24-hour time are looked for, which leaves their order and separators
    // open.
    const QString persian = marketQuoteDate(usd, quoted, true, true);
    EXPECT_TRUE(persian.contains(QString::fromUtf8("آذر"))) << persian.toStdString();
    EXPECT_TRUE(persian.contains(QString::fromUtf8("۱۴۰۵"))) << persian.toStdString();
    EXPECT_TRUE(persian.contains(QString::fromUtf8("۱۳:۳۰"))) << persian.toStdString();

    // One check, two clocks: a coin's is the user's own, 05:00 in New York.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "America/New_York");
    const QString coin = marketQuoteDate(instrument("BTC"), quoted, true, false);
    const QString coinFa = marketQuoteDate(instrument("BTC"), quoted, true, true);
    const QString board = marketQuoteDate(usd, quoted, true, false);
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    EXPECT_EQ(coin, QString::fromUtf8("Dec 14, 2026, 5:00\u202fAM"));
    EXPECT_TRUE(coinFa.contains(QString::fromUtf8("۵:۰۰"))) << coinFa.toStdString();
    // The board price keeps Tehran time even while the process runs on New York time.
    EXPECT_EQ(board, QString::fromUtf8("Dec 14, 2026, 1:30\u202fPM"));
}

TEST(PriceLabels, SpokenPrice)
{
    const MarketInstrument usd = instrument("USD");
    EXPECT_EQ(spokenPrice(MarketPriceDisplay::unavailable(), usd, false), QStringLiteral("Unavailable"));
    MarketPriceDisplay quote = timed();
    // Spoken in place of primary, whose "101,250 toman" must not turn up in the result.
    quote.expandedPrimary = "101 thousand 250 toman";
    quote.secondary = "$1";
    quote.isStale = true;
    // Both stale flags are set, yet only "Delayed price" is spoken. The note on the old conversion
    // rate comes once isStale is false, as the second half shows.
    quote.secondaryIsStale = true;
    quote.change = "↑ 1.25%";
    EXPECT_EQ(spokenPrice(quote, usd, false),
              QStringLiteral("101 thousand 250 toman, $1, Delayed price, Change from previous trading day ↑ 1.25%"));
    quote.isStale = false;
    quote.change.reset();
    EXPECT_EQ(spokenPrice(quote, usd, true),
              QString::fromUtf8("101 thousand 250 toman، $1، نرخ تبدیل قدیمی"));
}

TEST(PriceLabels, StyledAmountSplitsNumberAndUnit)
{
    viewtesting::application();
    MarketAmount amount(QStringLiteral("101,250 toman"), true, false, 28);
    auto runs = amount.styledAmount();
    EXPECT_EQ(runs.number, QStringLiteral("101,250"));
    // The space goes with the unit, so number and unit joined give back the whole text.
    EXPECT_EQ(runs.unit, QStringLiteral(" toman"));
    // 28 * 0.51 = 14.28 lies above the floor of 9; the size 10 below would give 5.1 and is raised
    // to 9.
    EXPECT_DOUBLE_EQ(runs.unitSize, 28 * 0.51);
    // U+2066 and U+2069 isolate the amount as left-to-right, so that right-to-left text around it
    // cannot reorder its parts.
    EXPECT_EQ(amount.accessibleName(), QStringLiteral("\u2066101,250 toman\u2069"));

    MarketAmount bare(QStringLiteral("$64,251"), true, true, 10);
    runs = bare.styledAmount();
    EXPECT_EQ(runs.number, QStringLiteral("$64,251"));
    EXPECT_TRUE(runs.unit.isEmpty());
    EXPECT_DOUBLE_EQ(runs.unitSize, 9) << "the unit size has a floor of 9";

    // A lone dash means there is no price, and the label shows a word for it.
    MarketAmount missing(QStringLiteral("—"), false, false, 28);
    EXPECT_EQ(missing.shownText(), QStringLiteral("Unavailable"));
}

} // namespace
} // namespace tirak
