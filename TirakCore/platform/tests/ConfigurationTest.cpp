/*
 * Pins how settings are parsed, which candidate file wins and what the environment overrides.
 * Parsing tests feed text straight in, while the loading test writes real files to a temporary
 * folder and captures the diagnostics in a string. The override test runs the print-configuration
 * role in a child process, whose exit status carries the verdict. The tests of the shipped file
 * read the configuration this program itself finds, and skip when TIRAK_CONFIG is set.
 */
#include "TirakCore/platform/Configuration.h"
#include "TirakCore/testing/ChildProcess.h"
#include "TirakCore/testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>

namespace tirak {
namespace {

// A value of the wrong JSON type reads as absent and is not converted: the number 7 is no string
// and "yes" is no bool.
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
    // The trailing slash of the address is dropped.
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

    // Well-formed JSON, yet 50,000 nested arrays make the whole text count as broken: even the
    // service named before them reads as absent.
    const std::string deep = R"({"services": {"nobitex": "https://api.test"}, "x": )" + std::string(50'000, '[')
                             + std::string(50'000, ']') + "}";
    EXPECT_EQ(Configuration::fromText(deep).service("nobitex"), std::nullopt);
}

// Half-working outcomes (no services at all from a broken file) left a new
// user with no prices and no word why.
TEST(Configuration, AFileThatCannotBeUsedIsReportedOnceAndTheBuiltInOneUsed)
{
    testing::TempDir dir;
    const std::string builtIn = R"({"services": {"nobitex": "https://built.in"}})";
    testing::writeFile(dir / "good.conf", R"({"services": {"nobitex": "https://from.file"}})");
    testing::writeFile(dir / "broken.conf", "{not json");
    testing::writeFile(dir / "array.conf", "[1, 2]");
    testing::writeFile(dir / "large.conf", "");
    // Grows the empty file to 2,097,152 bytes, past the size that load accepts.
    std::filesystem::resize_file(dir / "large.conf", 2 * 1024 * 1024);
    std::filesystem::create_directory(dir / "folder.conf");
    // The first candidate that exists decides. A missing one is passed over, but broken.conf ends
    // the search: the good.conf after it is not used, and the built-in address is expected.
    const struct {
        const char* name;
        std::vector<std::filesystem::path> candidates;
        const char* nobitex;
        bool reported;
    } cases[] = {
        {"a good file", {dir / "good.conf"}, "https://from.file", false},
        {"missing files are passed over", {dir / "missing.conf", dir / "good.conf"}, "https://from.file", false},
        {"none at all", {dir / "missing.conf"}, "https://built.in", false},
        {"not JSON", {dir / "broken.conf", dir / "good.conf"}, "https://built.in", true},
        {"not an object", {dir / "array.conf"}, "https://built.in", true},
        {"too large", {dir / "large.conf"}, "https://built.in", true},
        {"a folder", {dir / "folder.conf"}, "https://built.in", true},
    };
    for (const auto& c : cases) {
        std::ostringstream diagnostics;
        const auto configuration = Configuration::load(c.candidates, builtIn, diagnostics);
        EXPECT_EQ(configuration.service("nobitex"), c.nobitex) << c.name;
        const std::string said = diagnostics.str();
        if (c.reported) {
            // In each reported case the unusable file is the first candidate, so its path is the
            // one the message must name.
            EXPECT_NE(said.find(c.candidates.front().string()), std::string::npos) << c.name << ": " << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.name << ": " << said;
        } else {
            EXPECT_EQ(said, "") << c.name;
        }
    }
}

// Runs in the child that EnvironmentOverridesTheFile starts. The printed line shows the values
// found; the exit status is 0 only when all four match.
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
    // The variables go to the child, so this process need not change its own environment. The
    // empty TIRAK_SERVICE_WALLEX must hide the file's wallex address, not fall back to it, and
    // TIRAK_LOCAL_BUILD=1 sets a bool the file lacks.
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
    // With TIRAK_CONFIG set, current() may have loaded some other file, which need not name these
    // services.
    if (std::getenv("TIRAK_CONFIG")) GTEST_SKIP();
    EXPECT_TRUE(c.service("nobitex").has_value());
    EXPECT_TRUE(c.service("wallex").has_value());
    EXPECT_TRUE(c.service("tabdeal").has_value());
    EXPECT_TRUE(c.infoString("TIRAKAppGroup").has_value());
}

// A new user gets every source that has a public endpoint, and only over https.
TEST(Configuration, ShippedFileFillsThePublicSourcesWithHttpsAddresses)
{
    const auto& c = Configuration::current();
    if (std::getenv("TIRAK_CONFIG")) GTEST_SKIP();
    for (const char* name : {"nobitex", "wallex", "tabdeal", "goldSpot", "currencyTable", "currencyTableMirror",
                             "tehranExchange", "cnbc", "nasdaq"}) {
        const auto address = c.service(name);
        // Ends the test when an entry is absent, since the next line dereferences it.
        ASSERT_TRUE(address.has_value()) << name;
        EXPECT_TRUE(address->starts_with("https://")) << name << ": " << *address;
    }
}

TEST(Configuration, JoinURL)
{
    // Slashes on both sides become one, and a missing one is added.
    EXPECT_EQ(joinURL("https://a/", "/v2/orderbook/all"), "https://a/v2/orderbook/all");
    EXPECT_EQ(joinURL("https://a", "x?y=1"), "https://a/x?y=1");
}

} // namespace
} // namespace tirak
