#include "TirakCore/platform/Configuration.h"
#include "TirakCore/testing/ChildProcess.h"
#include "TirakCore/testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

namespace tirak {
namespace {

TEST(Configuration, InfoValuesOnlyWithTheirType)
{
    const auto c = Configuration::fromText(
        R"({"TIRAKAppGroup": 7, "TIRAKLocalBuild": "yes", "TIRAKDirectDistribution": true, "name": "x"})");
    EXPECT_EQ(c.infoString("TIRAKAppGroup"), std::nullopt);
    EXPECT_EQ(c.infoBool("TIRAKLocalBuild"), std::nullopt);
    EXPECT_EQ(c.infoBool("TIRAKDirectDistribution"), true);
    EXPECT_EQ(c.infoString("name"), "x");
    EXPECT_EQ(c.infoString("missing"), std::nullopt);
}

TEST(Configuration, EmptyOrMissingServiceIsUnavailable)
{
    const auto c = Configuration::fromText(R"({"services": {"a": "https://a.example/", "b": "", "c": 3}})");
    EXPECT_EQ(c.service("a"), "https://a.example");
    EXPECT_EQ(c.service("b"), std::nullopt);
    EXPECT_EQ(c.service("c"), std::nullopt);
    EXPECT_EQ(c.service("d"), std::nullopt);
}

TEST(Configuration, BrokenTextIsEmpty)
{
    const auto c = Configuration::fromText("{not json");
    EXPECT_EQ(c.service("nobitex"), std::nullopt);
    EXPECT_EQ(c.infoBool("TIRAKLocalBuild"), std::nullopt);

    const std::string deep = R"({"services": {"nobitex": "https://api.test"}, "x": )" + std::string(50'000, '[')
                             + std::string(50'000, ']') + "}";
    EXPECT_EQ(Configuration::fromText(deep).service("nobitex"), std::nullopt);
}

TIRAK_CHILD_ROLE("print-configuration")
{
    const auto& c = Configuration::current();
    std::cout << c.service("nobitex").value_or("-") << ' ' << c.service("wallex").value_or("-") << ' '
              << c.infoString("TIRAKAppGroup").value_or("-") << ' ' << c.infoBool("TIRAKLocalBuild").value_or(false)
              << '\n';
    return c.service("nobitex") == "http://127.0.0.1:9" && c.service("wallex") == std::nullopt &&
                   c.infoString("TIRAKAppGroup") == "group.test" && c.infoBool("TIRAKLocalBuild") == true
               ? 0
               : 1;
}

TEST(Configuration, EnvironmentOverridesTheFile)
{
    testing::TempDir dir;
    testing::writeFile(dir / "tirak.conf",
                       R"({"TIRAKAppGroup": "group.file", "services": {"nobitex": "https://n", "wallex": "https://w"}})");
    auto child = testing::ChildProcess::start(
        "print-configuration", {},
        {"TIRAK_CONFIG=" + (dir / "tirak.conf").string(), "TIRAK_SERVICE_NOBITEX=http://127.0.0.1:9",
         "TIRAK_SERVICE_WALLEX=", "TIRAK_APP_GROUP=group.test", "TIRAK_LOCAL_BUILD=1"});
    EXPECT_EQ(child.wait(), 0);
}

TEST(Configuration, ShippedFileNamesTheExchanges)
{
    // The file built beside the programs is the one the tests run next to.
    const auto& c = Configuration::current();
    if (std::getenv("TIRAK_CONFIG")) GTEST_SKIP();
    EXPECT_TRUE(c.service("nobitex").has_value());
    EXPECT_TRUE(c.service("wallex").has_value());
    EXPECT_TRUE(c.service("tabdeal").has_value());
    EXPECT_TRUE(c.infoString("TIRAKAppGroup").has_value());
}

TEST(Configuration, JoinURL)
{
    EXPECT_EQ(joinURL("https://a/", "/v2/orderbook/all"), "https://a/v2/orderbook/all");
    EXPECT_EQ(joinURL("https://a", "x?y=1"), "https://a/x?y=1");
}

} // namespace
} // namespace tirak
