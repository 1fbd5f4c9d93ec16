/*
 * Checks the two archive decoders on recorded files and on short texts built in place.
 * decodeBoardArchive() reads comma-separated rows and decodeIndexArchive() reads JSON; both take
 * the moment of receipt, which bounds how far ahead a quote's time may lie, and give quotes keyed
 * by listing id. A row that breaks a rule is left out, and a text unreadable as a whole gives an
 * empty result, so an empty map in the case tables can mean either. Those tables compare ids and
 * values only, through values(); times, changes and flags are compared in the tests on recorded
 * files.
 */
#include "TirakCore/listed/TehranArchive.h"

#include "ListedTestSupport.h"

#include <gtest/gtest.h>

namespace tirak::IranListedMarkets {
namespace {

using testing::at;
using testing::fixture;

// 12:30 in Tehran.
const Date receipt = at("2025-06-05T09:00:00Z");

// value() throws when the text is not a number, so a mistyped expectation fails the test instead
// of being compared as an empty result.
Decimal number(std::string_view text)
{
    return Decimal::parse(text).value();
}

// Drops time, change and flags, so a case can state what it expects as id and value alone.
std::map<std::string, Decimal> values(const ListedQuotes& quotes)
{
    std::map<std::string, Decimal> result;
    for (const auto& [id, quote] : quotes) result.emplace(id, quote.value);
    return result;
}

TEST(TehranBoardArchive, DecodesTheRecordedBoard)
{
    const ListedQuotes quotes = decodeBoardArchive(fixture("latest.csv"), receipt);

    // 17 shares and funds plus the index row; the unknown code is left out.
    EXPECT_EQ(quotes.size(), 18u);
    EXPECT_EQ(quotes.at("IR-FOOLAD"),
              (ListedQuote{number("5432"), at("2025-06-05T12:29:40+03:30"), number("1.25"), false, false, false}));
    // The quoted name holds a comma; the columns after it still line up.
    EXPECT_EQ(quotes.at("IR-FEMELI").value, number("6123"));
    EXPECT_EQ(quotes.at("IR-FEMELI").changePercent, number("-0.8"));
    EXPECT_EQ(quotes.at("IR-FARABOURS").changePercent, std::nullopt);
    EXPECT_EQ(quotes.at("IR-KHODRO").value, number("298.5"));
    EXPECT_EQ(quotes.at("IR-TEDPIX").value, number("284512.3"));
    // The equal-weighted index has no row in the board file; the index file is its source in the
    // archive.
    EXPECT_FALSE(quotes.contains("IR-EQUAL"));
}

// Code, last trade price, time of that trade and its change in percent. The decoder finds the last
// three by name, so their order is free, but the code column has to come first.
constexpr std::string_view header = "insCode,آخرین معامله,زمان آخرین معامله,درصد تغییر آخرین";
constexpr std::string_view foolad = "46348559193224090";

TEST(TehranBoardArchive, RowAndHeaderRules)
{
    const std::string h(header);
    const std::string f(foolad);
    const std::string t = "2025-06-05T12:29:00+03:30";
    struct Case {
        const char* name;
        std::string text;
        std::map<std::string, Decimal> expected;
    };
    // The price column is ten times the quote's value: 54320 in the row becomes 5432.
    const std::map<std::string, Decimal> one = {{"IR-FOOLAD", number("5432")}};
    // Quotes are tolerated around a price, but not around the first header name or a row's code.
    // Surplus fields at the end are ignored, while a row shorter than the header is dropped.
    // Prices must be plain positive digits, without exponent, space or bare decimal point. With
    // receipt at 12:30:00, a trade at 12:31:00 is 60 s ahead and passes, and one at 12:31:01 is
    // refused. Bytes that are not UTF-8 cost the whole text, including the valid row before them.
    const Case cases[] = {
        {"plain row", h + "\n" + f + ",54320," + t + ",1", one},
        {"quoted first header name", "\"insCode\"" + h.substr(7) + "\n" + f + ",54320," + t + ",1", {}},
        {"other first column", "نماد," + h + "\nx," + f + ",54320," + t + ",1", {}},
        {"change column missing", "insCode,آخرین معامله,زمان آخرین معامله\n" + f + ",54320," + t, {}},
        {"columns in another order", "insCode,درصد تغییر آخرین,زمان آخرین معامله,حجم,آخرین معامله\n" + f + ",1," + t
                                         + ",9,54320",
         one},
        {"quoted field keeps its commas",
         "insCode,نام,آخرین معامله,زمان آخرین معامله,درصد تغییر آخرین\n" + f + ",\"a, b, c\",54320," + t + ",1", one},
        {"quotes dropped from a field", h + "\n" + f + ",\"54320\"," + t + ",1", one},
        {"quoted code", h + "\n\"" + f + "\",54320," + t + ",1", {}},
        {"trailing comma", h + "\n" + f + ",54320," + t + ",1,", one},
        // An unnamed column keeps its place: the row's cells stay under their names.
        {"empty column name", "insCode,,آخرین معامله,زمان آخرین معامله,درصد تغییر آخرین\n" + f + ",9,54320," + t + ",1",
         one},
        {"empty column name at the end", h + ",\n" + f + ",54320," + t + ",1,", one},
        {"only empty names after the code", "insCode,,,\n" + f + ",54320," + t + ",1", {}},
        {"too few fields", h + "\n" + f + ",54320," + t, {}},
        {"unknown code", h + "\n12345678901234567,54320," + t + ",1", {}},
        {"price zero", h + "\n" + f + ",0," + t + ",1", {}},
        {"price negative", h + "\n" + f + ",-10," + t + ",1", {}},
        {"price with exponent", h + "\n" + f + ",5.432e4," + t + ",1", {}},
        {"price with a space", h + "\n" + f + ", 54320," + t + ",1", {}},
        {"price without leading digit", h + "\n" + f + ",.5," + t + ",1", {}},
        {"time 60 s ahead", h + "\n" + f + ",54320,2025-06-05T12:31:00+03:30,1", one},
        {"time 61 s ahead", h + "\n" + f + ",54320,2025-06-05T12:31:01+03:30,1", {}},
        {"time without zone", h + "\n" + f + ",54320,2025-06-05T12:29:00,1", {}},
        {"later duplicate wins", h + "\n" + f + ",54320," + t + ",1\n" + f + ",55000," + t + ",1",
         {{"IR-FOOLAD", number("5500")}}},
        {"invalid UTF-8", h + "\n" + f + ",54320," + t + ",1\n\xff\xfe", {}},
        {"empty text", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(values(decodeBoardArchive(c.text, receipt)), c.expected) << c.name;
}

// A row break may be one character or several, and blank rows between or after the data must do no
// harm. The last separator, "\n\n\r\n", yields such blank rows after the header, between the two
// shares and at the end.
TEST(TehranBoardArchive, EveryUnicodeLineBreakSeparatesRows)
{
    const std::string fars = "25244329144808274";
    for (const std::string_view separator : {"\n", "\r", "\r\n", "\v", "\f", "\u0085", "\u2028", "\u2029", "\n\n\r\n"}) {
        const std::string s(separator);
        const std::string text = std::string(header) + s + std::string(foolad) + ",54320,2025-06-05T12:29:00+03:30,1" + s
                                 + fars + ",98760,2025-06-05T12:29:00+03:30,0" + s;
        EXPECT_EQ(values(decodeBoardArchive(text, receipt)),
                  (std::map<std::string, Decimal>{{"IR-FOOLAD", number("5432")}, {"IR-FARS", number("9876")}}))
            << "separator of " << separator.size() << " bytes";
    }
}

// The change is the one column a row can do without: its text may be unreadable and the price
// still counts.
TEST(TehranBoardArchive, UnreadableChangeKeepsTheRow)
{
    // The field is still present in these rows, even when empty, because the comma before it is
    // written. A row that ended before that comma would have three fields and be dropped. The
    // quoted "1,5" stays one field but is not a number.
    for (const char* change : {"", "n/a", "\"1,5\""}) {
        const std::string text = std::string(header) + "\n" + std::string(foolad) + ",54320,2025-06-05T12:29:00+03:30,"
                                 + change;
        const auto quotes = decodeBoardArchive(text, receipt);
        ASSERT_TRUE(quotes.contains("IR-FOOLAD")) << change;
        EXPECT_EQ(quotes.at("IR-FOOLAD").changePercent, std::nullopt) << change;
    }
}

// Compares whole quotes. The first of the three flags is true where the time was borrowed from the
// board's entry instead of being the index's own.
TEST(TehranIndexArchive, DecodesTheRecordedIndices)
{
    const ListedQuotes quotes = decodeIndexArchive(fixture("indices.json"), receipt);
    const ListedQuotes expected = {
        {"IR-TEDPIX", {number("2845000.5"), at("2025-06-05T12:29:00+03:30"), number("0.17"), false, false, false}},
        // No time of its own: its board's publication time stands in.
        {"IR-EQUAL", {number("912345.25"), at("2025-06-05T12:29:00+03:30"), number("-0.12"), true, false, false}},
        {"IR-IFX", {number("27654.9"), at("2025-06-05T12:27:30+03:30"), std::nullopt, false, false, false}},
    };
    // The share's code in the index list is not an index of the catalogue.
    EXPECT_EQ(quotes, expected);
}

// An entry needs a known code, a positive JSON number as its value and a time, its own or that of
// the board it names.
TEST(TehranIndexArchive, EntryAndFileRules)
{
    // Builds a whole file from the inner text of its two lists. The default key of the index list
    // holds a zero-width non-joiner (U+200C), and the decoder matches it exactly: the same word
    // without it finds no list.
    const auto file = [](const std::string& boards, const std::string& indices,
                         const std::string& indexKey = "شاخص\u200cها") {
        return "{\"بازارها\": [" + boards + "], \"" + indexKey + "\": [" + indices + "]}";
    };
    const std::string board = R"({"بازار": "بورس", "زمان": "2025-06-05T12:29:00+03:30"})";
    // The inside of an entry without its braces, so that a case can append a value, a change or a
    // time before closing it.
    const std::string tedpix = R"("insCode": "32097828799138957", "بازار": "بورس")";
    struct Case {
        const char* name;
        std::string text;
        std::map<std::string, Decimal> expected;
    };
    const std::map<std::string, Decimal> one = {{"IR-TEDPIX", number("100")}};
    // "unknown board" names a board that is not in the list and has no time of its own, so no time
    // can be found for it. "change as text" loses the quote, unlike the board file, where an
    // unreadable change keeps the row. In "later entry wins" the values are 50 and then 100 for
    // the same code, and 100 remains.
    const Case cases[] = {
        {"own time", file(board, "{" + tedpix + R"(, "مقدار": 100, "زمان": "2025-06-05T12:00:00+03:30"})"), one},
        {"board time", file(board, "{" + tedpix + R"(, "مقدار": 100})"), one},
        {"board without time", file(R"({"بازار": "بورس"})", "{" + tedpix + R"(, "مقدار": 100})"), {}},
        {"unknown board", file(board, R"({"insCode": "32097828799138957", "بازار": "فرابورس", "مقدار": 100})"), {}},
        {"key without the joiner", file(board, "{" + tedpix + R"(, "مقدار": 100})", "شاخصها"), {}},
        {"value missing", file(board, "{" + tedpix + "}"), {}},
        {"value as text", file(board, "{" + tedpix + R"(, "مقدار": "100"})"), {}},
        {"change as text", file(board, "{" + tedpix + R"(, "مقدار": 100, "درصد تغییر": "1"})"), {}},
        {"value zero", file(board, "{" + tedpix + R"(, "مقدار": 0})"), {}},
        {"time 61 s ahead", file(board, "{" + tedpix + R"(, "مقدار": 100, "زمان": "2025-06-05T12:31:01+03:30"})"), {}},
        {"time 60 s ahead", file(board, "{" + tedpix + R"(, "مقدار": 100, "زمان": "2025-06-05T12:31:00+03:30"})"), one},
        {"later entry wins", file(board, "{" + tedpix + R"(, "مقدار": 50}, {)" + tedpix + R"(, "مقدار": 100})"), one},
        {"not JSON", "{\"بازارها\": [", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(values(decodeIndexArchive(c.text, receipt)), c.expected) << c.name;
}

} // namespace
} // namespace tirak::IranListedMarkets
