/*
 * Runs one table of texts through both parseNumber overloads, UTF-8 and QString, so a passing row
 * shows that the two agree. The second test builds QStrings directly, for trimming and for a lone
 * surrogate.
 */
#include "TirakApp/fields/NumberParsing.h"

#include <gtest/gtest.h>

#include <string>

namespace tirak {
namespace {

struct NumberCase {
    std::string text; // UTF-8
    std::optional<int> value;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in NumberCase's namespace;
// it makes a failing row print its text.
void PrintTo(const NumberCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.text); }

class ParseNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ParseNumber, ReadsDecimalDigitsOfAnyScript)
{
    // "\xff\x31" decodes to U+FFFD and "1" on both paths, so both refuse it at the first code
    // point.
    EXPECT_EQ(parseNumber(std::string_view(GetParam().text)), GetParam().value) << GetParam().text;
    EXPECT_EQ(parseNumber(QString::fromStdString(GetParam().text)), GetParam().value) << GetParam().text;
}

// The limit counts code points: "0001" has four and gives 1, while "14035" has five and is refused
// before any digit is added up, so the row of twenty nines cannot overflow an int.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseNumber,
    ::testing::Values(
        NumberCase{"1403", 1403}, NumberCase{"۱۴۰۳", 1403}, NumberCase{"١٤٠٣", 1403},
        NumberCase{"  1403\n", 1403}, NumberCase{"\t۱۴۰۳ ", 1403},
        NumberCase{"۱2", 12},                // mixed scripts
        NumberCase{"१२", 12},                // Devanagari
        NumberCase{"\xef\xbc\x91\xef\xbc\x92", 12}, // full-width
        NumberCase{"0", 0}, NumberCase{"0000", 0}, NumberCase{"0001", 1}, NumberCase{"9999", 9999},
        NumberCase{"14035", std::nullopt}, NumberCase{"۱۴۰۳۵", std::nullopt}, NumberCase{"", std::nullopt},
        NumberCase{"   ", std::nullopt}, NumberCase{"-1", std::nullopt}, NumberCase{"+1", std::nullopt},
        NumberCase{"1.5", std::nullopt}, NumberCase{"1 2", std::nullopt}, NumberCase{"12/", std::nullopt},
        NumberCase{"1e3", std::nullopt}, NumberCase{"٫", std::nullopt},
        NumberCase{"\xc2\xbd", std::nullopt},     // ½ has a value but is no digit
        NumberCase{"\xe2\x91\xa9", std::nullopt}, // ⑩
        NumberCase{"\xe2\x85\xab", std::nullopt}, // Roman twelve
        NumberCase{"\xc2\xb2", std::nullopt},     // superscript two
        NumberCase{"1\xcc\x81", std::nullopt},    // a digit carrying a combining acute
        NumberCase{"\xdb\xb1\xd9\x8b", std::nullopt}, // Persian one with a tanvin mark
        NumberCase{"12\xe2\x80\x8c", std::nullopt},   // a zero-width non-joiner
        NumberCase{"\xff\x31", std::nullopt},     // broken UTF-8
        NumberCase{"99999999999999999999", std::nullopt}));

TEST(ParseNumber, TrimsOnlyTheEnds)
{
    EXPECT_EQ(parseNumber(QStringLiteral("\u00a012\u2028")), 12);
    EXPECT_EQ(parseNumber(QStringLiteral("1\u00a02")), std::nullopt);
    // A lone surrogate is no digit.
    QString broken = QStringLiteral("1");
    broken.append(QChar(0xd800));
    EXPECT_EQ(parseNumber(broken), std::nullopt);
}

} // namespace
} // namespace tirak
