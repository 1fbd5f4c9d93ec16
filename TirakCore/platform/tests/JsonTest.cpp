/*
 * Pins down the JSON layer: what parseJson accepts, what dumpJson writes and what the typed
 * accessors give back. Text goes through parsed() into a Json, member() looks up a key in it and
 * may give null, and accessors such as decimalValue turn the node into an optional that is empty
 * when the kind or range does not fit. Numbers are the main concern: a parsed number with a
 * fraction or exponent keeps its source spelling, so it can be written back unchanged and still be
 * read as an exact decimal or a double.
 */
#include "TirakCore/platform/Json.h"

#include "TirakCore/testing/TestValues.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tirak;

namespace {

using tirak::testing::dec;

// EXPECT_TRUE records a failure without stopping, so the fallback to a null Json keeps the caller
// from reading an empty optional.
Json parsed(std::string_view text)
{
    auto json = parseJson(text);
    EXPECT_TRUE(json) << "unparsable: " << text;
    return json.value_or(Json());
}


std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

} // namespace

TEST(JsonTest, RoundTripKeepsNumbersTextsAndOrder)
{
    // Canonical compact form, so the writer must give back the very same bytes.
    const std::string documents[] = {
        R"({"price":1234567890.123456789012345678901234,"tiny":1e-8,"upper":2.5E+3,"big":123456789012345678901234567890,)"
        R"("negativeZero":-0.0,"scaled":1.50,"max":18446744073709551615,"min":-9223372036854775808,)"
        R"("z":[1,-2,3.5,{"a":null,"b":true,"c":false}],"a":{},"e":[]})",
        R"(["سکه امامی","quote \" and \\ and \n and \u0001","/",""])",
        R"(12.000)",
        R"("top")",
    };
    for (const auto& text : documents)
        EXPECT_EQ(dumpJson(parsed(text)), text);

    const Json document = parsed(documents[0]);
    // 34 significant digits, 10 before the point and 24 after, come back unrounded; a double holds
    // about 17.
    EXPECT_EQ(decimalValue(member(document, "price"))->toString(), "1234567890.123456789012345678901234");
    EXPECT_EQ(decimalValue(member(document, "tiny"))->toString(), "0.00000001");
    EXPECT_EQ(decimalValue(member(document, "upper"))->toString(), "2500");
    EXPECT_EQ(decimalValue(member(document, "big"))->toString(), "123456789012345678901234567890");
    EXPECT_EQ(decimalValue(member(document, "negativeZero")), Decimal());
    EXPECT_TRUE(isNumber(member(document, "max")));
}

TEST(JsonTest, RepeatedKeyKeepsFirstPlaceAndLastValue)
{
    // The second b overwrites the value but keeps the place of the first, ahead of a. The c inside
    // b and the outer c belong to different objects and do not count as repeated.
    EXPECT_EQ(dumpJson(parsed(R"({"b":1,"a":2,"b":{"c":3},"c":4})")), R"({"b":{"c":3},"a":2,"c":4})");
    // An integer -0 is the same number as 0; the text is not kept.
    EXPECT_EQ(dumpJson(parsed("[-0,-0.0]")), "[0,-0.0]");
}

TEST(JsonTest, PrettyIndentsByTwoSpaces)
{
    const Json document = parsed(R"({"a":[1,{"b":"x"}],"c":{},"d":[]})");
    EXPECT_EQ(dumpJson(document, true), "{\n"
                                        "  \"a\": [\n"
                                        "    1,\n"
                                        "    {\n"
                                        "      \"b\": \"x\"\n"
                                        "    }\n"
                                        "  ],\n"
                                        "  \"c\": {},\n"
                                        "  \"d\": []\n"
                                        "}");
    EXPECT_EQ(parsed(dumpJson(document, true)), document);
}

TEST(JsonTest, RefusesMalformedInput)
{
    const std::string refused[] = {
        "",
        " ",
        "{",
        "[1,2",
        R"({"a":1)",
        R"({"a":})",
        "[1,]",
        R"({"a":1}x)",
        "[1] [2]",
        "01",
        "1.",
        ".5",
        "+1",
        "NaN",
        "'a'",
        R"("\x")",
        "\"abc",
        "[1e400]",                    // beyond double's range: nlohmann's lexer refuses it
        "\"\xff\"",                   // invalid UTF-8
        "\"\xc0\xaf\"",               // overlong encoding
        "\"\xd8\"",                   // cut multi-byte sequence
        "[\"\xd8\xb3\"]\xff",         // garbage after a valid document
        R"("\ud800")",                // lone surrogate
        std::string("[1]\0", 4),       // NUL ends nlohmann's input: the bytes after it must not slip through
        std::string("[1]\0[", 5),
        nested(maxJsonDepth + 1),
        std::string(100000, '['),
        [] {
            // The object counterpart of the long run of [ above: 100000 unclosed levels, which
            // must be refused without exhausting the stack.
            std::string deep;
            for (int i = 0; i < 100000; ++i)
                deep += R"({"a":)";
            return deep;
        }(),
    };
    // Shows 40 characters at most, since some inputs run to hundreds of thousands.
    for (const auto& text : refused)
        EXPECT_FALSE(parseJson(text)) << text.substr(0, 40);

    // The limit itself is allowed; one level more, in the list above, is not.
    EXPECT_TRUE(parseJson(nested(maxJsonDepth)));
    EXPECT_TRUE(parseJson(" \n[1e-400] \t"));
}

TEST(JsonTest, NestingIsMeasuredWithoutParsing)
{
    EXPECT_TRUE(jsonNestingWithin(nested(maxJsonDepth)));
    EXPECT_FALSE(jsonNestingWithin(nested(maxJsonDepth + 1)));
    EXPECT_FALSE(jsonNestingWithin(std::string(50'000, '[')));
    // Brackets inside strings do not count, even after an escaped quote, so the depth here is 1.
    // In the next check the array within the object makes it 2, over the limit.
    EXPECT_TRUE(jsonNestingWithin(R"({"a": "[[[[[", "b": "\"{{{{"})", 1));
    EXPECT_FALSE(jsonNestingWithin(R"({"a": [1]})", 1));
    EXPECT_TRUE(jsonNestingWithin("not json at all", 0));
}

TEST(JsonTest, AccessorsReadOnlyTheirKind)
{
    const Json document = parsed(R"({
        "number": 12.50, "text": "12.50", "spaced": " 12.5", "exponentText": "1e3", "exponent": 1e3,
        "integral": 42.0, "fraction": 42.5, "tooBig": 9223372036854775808, "smallest": -9223372036854775808,
        "digits35": 1.2345678901234567890123456789012345, "underflow": 1e-400,
        "flag": true, "nothing": null, "list": [1], "name": "رضا"
    })");
    const auto at = [&](const char* key) { return member(document, key); };

    EXPECT_EQ(decimalValue(at("number")), dec("12.5"));
    EXPECT_FALSE(decimalValue(at("text")));
    EXPECT_EQ(decimalFromNumberOrText(at("text")), dec("12.5"));
    EXPECT_EQ(decimalFromNumberOrText(at("number")), dec("12.5"));
    // Text must be a plain decimal: a leading space or an exponent is refused, although the JSON
    // number 1e3 is read as 1000.
    EXPECT_FALSE(decimalFromNumberOrText(at("spaced")));
    EXPECT_FALSE(decimalFromNumberOrText(at("exponentText")));
    EXPECT_EQ(decimalFromNumberOrText(at("exponent")), Decimal(1000));
    EXPECT_FALSE(decimalFromNumberOrText(at("flag")));
    // 35 significant digits are one more than decimal128 holds. The decimal is refused instead of
    // rounded, while the double accessor rounds to its nearest value.
    EXPECT_FALSE(decimalValue(at("digits35")));
    EXPECT_EQ(doubleValue(at("digits35")), 1.2345678901234567890123456789012345);
    // 1e-400 is below the smallest double, and the answer is empty rather than 0.
    EXPECT_FALSE(doubleValue(at("underflow")));
    EXPECT_EQ(decimalValue(at("underflow"))->fractionDigits(), 400); // decimal128 reaches far below double

    // int64Value goes by value, so 42.0 and 1e3 qualify; 9223372036854775808 is 2^63, one above
    // the largest int64.
    EXPECT_EQ(int64Value(at("integral")), 42);
    EXPECT_EQ(int64Value(at("exponent")), 1000);
    EXPECT_FALSE(int64Value(at("fraction")));
    EXPECT_FALSE(int64Value(at("tooBig")));
    EXPECT_EQ(int64Value(at("smallest")), std::numeric_limits<std::int64_t>::min());
    EXPECT_FALSE(int64Value(at("text")));

    // A JSON integer has neither fraction nor exponent, even a zero one.
    EXPECT_EQ(integerValue(parsed("20250605")), 20250605);
    EXPECT_EQ(integerValue(parsed("-7")), -7);
    EXPECT_EQ(integerValue(at("smallest")), std::numeric_limits<std::int64_t>::min());
    for (const char* text : {"20250605.0", "2.0250605e7", "2025E4", "1.5", "9223372036854775808", "\"1\""})
        EXPECT_FALSE(integerValue(parsed(text))) << text;
    EXPECT_FALSE(integerValue(Json(42.0)));
    EXPECT_EQ(integerValue(Json(42)), 42);

    EXPECT_EQ(stringValue(at("name")), "رضا");
    EXPECT_FALSE(stringValue(at("number")));
    EXPECT_EQ(boolValue(at("flag")), true);
    EXPECT_FALSE(boolValue(at("nothing")));
    EXPECT_FALSE(isNumber(at("text")));
    EXPECT_FALSE(isNumber(at("nothing")));

    // A missing key, an array and a number each give null instead of an error, and decimalValue
    // takes that null as "no value", so a lookup can be passed straight on.
    EXPECT_EQ(at("missing"), nullptr);
    EXPECT_EQ(member(*at("list"), "0"), nullptr);
    EXPECT_EQ(member(*at("number"), "x"), nullptr);
    EXPECT_FALSE(decimalValue(at("missing")));
}

TEST(JsonTest, DatesAreSecondsSince2001)
{
    const Date reference = dateFromSecondsSince1970(978307200);
    // 1800000000 - 978307200 = 821692800, the whole seconds expected below; the microseconds
    // become .123456 and must survive the way back.
    const Date withMicros = dateFromSecondsSince1970(1'800'000'000) + std::chrono::microseconds(123456);
    EXPECT_EQ(dumpJson(jsonDate(reference)), "0");
    EXPECT_EQ(dumpJson(jsonDate(reference + std::chrono::milliseconds(1500))), "1.5");
    EXPECT_EQ(dumpJson(jsonDate(withMicros)), "821692800.123456");
    EXPECT_EQ(dateValue(parsed(dumpJson(jsonDate(withMicros)))), withMicros);

    EXPECT_EQ(dateValue(parsed("-31622400")), dateFromSecondsSince1970(946684800)); // 2000-01-01
    EXPECT_EQ(dateValue(parsed("7.5e8")), reference + std::chrono::seconds(750'000'000));
    EXPECT_FALSE(dateValue(parsed(R"("821692800")")));
    // Too many seconds for a Date to hold, so the result is empty.
    EXPECT_FALSE(dateValue(parsed("1e300")));
}

TEST(JsonTest, BuiltDocumentsWriteExactlyAndReadBack)
{
    Json document = Json::object();
    document["price"] = jsonNumber(dec("123456789012.3456") * 10);
    document["step"] = jsonNumber(dec("0.00000001"));
    document["count"] = jsonNumber(std::numeric_limits<std::int64_t>::max());
    document["ratio"] = jsonNumber(0.1);
    // A double is written in its own short form, 1e-08, whereas the Decimal of the same size above
    // is written out as 0.00000001.
    document["small"] = jsonNumber(1e-8);
    // JSON has no infinity, so null is written in its place.
    document["bad"] = jsonNumber(std::numeric_limits<double>::infinity());
    setOptional(document, "ask", std::optional<Decimal>(dec("5.10")));
    // An empty optional adds no key at all, which differs from the null of bad.
    setOptional(document, "bid", std::optional<Decimal>());
    setOptional(document, "at", std::optional<Date>(dateFromSecondsSince1970(978307260)));
    setOptional(document, "name", std::optional<std::string>("a\"b"));
    setOptional(document, "delayed", std::optional<bool>(false));
    setOptional(document, "volume", std::optional<int>(7));
    setOptional(document, "volume", std::optional<int>()); // clearing removes the key

    const std::string expected = R"({"price":1234567890123.456,"step":0.00000001,"count":9223372036854775807,)"
                                 R"("ratio":0.1,"small":1e-08,"bad":null,"ask":5.1,"at":60,"name":"a\"b","delayed":false})";
    EXPECT_EQ(dumpJson(document), expected);
    EXPECT_EQ(parsed(expected), document);
    EXPECT_EQ(decimalValue(member(document, "price")), dec("1234567890123.456"));
    EXPECT_EQ(doubleValue(member(document, "small")), 1e-8);
}

TEST(JsonTest, NativeValuesFromCallersAreHandledToo)
{
    // Documents built with nlohmann's own conversions still write and read correctly.
    Json document = {{"n", 5}, {"u", std::numeric_limits<std::uint64_t>::max()}, {"f", 0.1}, {"s", "\xff"}};
    // Invalid UTF-8 in a string becomes U+FFFD rather than an exception.
    EXPECT_EQ(dumpJson(document), "{\"n\":5,\"u\":18446744073709551615,\"f\":0.1,\"s\":\"\uFFFD\"}");
    // The double nearest 0.1 is not exactly 0.1; the decimal matches its short text, not its
    // binary expansion.
    EXPECT_EQ(decimalValue(document["f"]), dec("0.1"));
    EXPECT_EQ(int64Value(document["n"]), 5);
    // The largest uint64 does not fit an int64 and is refused, while the decimal accessor gives it
    // exactly.
    EXPECT_FALSE(int64Value(document["u"]));
    EXPECT_EQ(decimalValue(document["u"])->toString(), "18446744073709551615");
    EXPECT_TRUE(isNumber(document["n"]));
}
