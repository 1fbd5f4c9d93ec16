#include "TirakCore/portfolio/PortfolioStore.h"

#include "TirakCore/testing/ChildProcess.h"
#include "TirakCore/testing/TempDir.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

namespace tirak {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

Decimal decimal(std::string_view text) { return *Decimal::parse(text); }

MarketInstrument usd() { return MarketInstrument::fiat(FiatCurrency::usd); }
MarketInstrument btc() { return MarketInstrument::crypto(CryptoAsset::btc); }

TEST(PortfolioStore, FirstSaveCreatesTheFileAndPublishesChangesOnly)
{
    testing::TempDir dir;
    const auto clock = std::make_shared<ManualClock>();
    PortfolioStore store(dir / "new/folder", clock);
    EXPECT_TRUE(store.holdings().empty());

    std::vector<PortfolioHoldings> published;
    store.subscribe([&](const PortfolioHoldings& holdings) { published.push_back(holdings); });
    store.save(decimal("100"), usd());
    EXPECT_TRUE(fs::is_regular_file(dir / "new/folder/portfolio-holdings.json"));
    clock->advance(1s);
    store.save(decimal("100.0"), usd()); // unchanged
    store.save(decimal("0"), btc());     // no position, no change
    clock->advance(1s);
    store.save(decimal("0.5"), btc());
    store.save(decimal("0"), usd());

    const std::vector<PortfolioHoldings> expected{
        {},
        {{usd(), decimal("100")}},
        {{usd(), decimal("100")}, {btc(), decimal("0.5")}},
        {{btc(), decimal("0.5")}},
    };
    EXPECT_EQ(published, expected);
    EXPECT_EQ(PortfolioStore(dir / "new/folder").holdings(), expected.back());
    EXPECT_EQ(PortfolioDocument::read(store.file()).positions.at("USD").amount, decimal("0"));
}

TEST(PortfolioStore, RefusedQuantityWritesNothing)
{
    testing::TempDir dir;
    PortfolioStore store(dir.path());
    try {
        store.save(decimal("1.5"), MarketInstrument::metal(MetalAsset::emami));
        FAIL() << "saved half a coin";
    } catch (const PortfolioStorageError& error) {
        EXPECT_EQ(error.kind(), PortfolioStorageError::Kind::amount);
    }
    EXPECT_FALSE(fs::exists(store.file()));
}

TEST(PortfolioStore, AnUnsoundFileIsNeverOverwritten)
{
    testing::TempDir dir;
    for (const char* bytes : {R"({"version":2,"positions":{}})", "{broken"}) {
        SCOPED_TRACE(bytes);
        testing::writeFile(dir / "portfolio-holdings.json", bytes);
        PortfolioStore store(dir.path());
        EXPECT_TRUE(store.holdings().empty());
        EXPECT_THROW(store.save(decimal("1"), usd()), PortfolioStorageError);
        EXPECT_EQ(testing::readFile(store.file()), bytes);
    }
}

TEST(PortfolioStore, ASaveStartsFromTheFileNotFromMemory)
{
    testing::TempDir dir;
    PortfolioStore mine(dir.path());
    PortfolioStore theirs(dir.path());
    mine.save(decimal("1"), usd());
    theirs.save(decimal("2"), btc());
    mine.save(decimal("3"), MarketInstrument::fiat(FiatCurrency::eur));
    EXPECT_EQ(mine.holdings().size(), 3u);
}

TEST(PortfolioStore, SubscribersEndOnTheNewestHoldingsWhenSavesOverlap)
{
    testing::TempDir dir;
    PortfolioStore store(dir.path());
    std::promise<void> secondSaved;
    const auto secondDone = secondSaved.get_future().share();
    std::mutex mutex;
    std::vector<PortfolioHoldings> seen;
    store.subscribe([&](const PortfolioHoldings& holdings) {
        // The first save's delivery is slow: the second save finishes meanwhile.
        if (holdings == PortfolioHoldings{{usd(), decimal("1")}}) secondDone.wait();
        std::lock_guard lock(mutex);
        seen.push_back(holdings);
    });
    std::thread first([&] { store.save(decimal("1"), usd()); });
    while (store.holdings().empty()) std::this_thread::yield();
    store.save(decimal("2"), btc());
    secondSaved.set_value();
    first.join();

    const PortfolioHoldings both{{usd(), decimal("1")}, {btc(), decimal("2")}};
    EXPECT_EQ(store.holdings(), both);
    std::lock_guard lock(mutex);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), both);
}

// args: shared folder, private folder, prefix of the keys it imports, "fiat" or "crypto".
TIRAK_CHILD_ROLE("holdings-writer")
{
    PortfolioStore store(fs::path(args.at(0)));
    const fs::path privateFolder = args.at(1);
    const std::string prefix = args.at(2);
    const bool fiat = args.at(3) == "fiat";
    try {
        for (int i = 0; i < 20; ++i) {
            // Our own edit of one instrument …
            const auto item = fiat ? MarketInstrument::fiat(FiatCurrency::allCases()[size_t(i)])
                                   : MarketInstrument::crypto(CryptoAsset::allCases()[size_t(i)]);
            store.save(Decimal(i + 1), item);
            // … and a merge of an older file holding one key of its own.
            const fs::path older = privateFolder / ("older-" + std::to_string(i) + ".json");
            testing::writeFile(older, R"({"version":1,"positions":{")" + prefix + std::to_string(i) +
                                          R"(":{"amount":1,"time":1,"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}}})");
            PortfolioDocument::importPrivateHoldings(older, store.file());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", prefix.c_str(), error.what());
        return 1;
    }
    return 0;
}

TEST(PortfolioStore, TwoProcessesMergingAtOnceLoseNoEntry)
{
    testing::TempDir dir;
    fs::create_directories(dir / "shared");
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    auto first = testing::ChildProcess::start("holdings-writer",
                                              {(dir / "shared").string(), (dir / "a").string(), "imported-a-", "fiat"});
    auto second = testing::ChildProcess::start(
        "holdings-writer", {(dir / "shared").string(), (dir / "b").string(), "imported-b-", "crypto"});
    EXPECT_EQ(first.wait(), 0);
    EXPECT_EQ(second.wait(), 0);

    const auto document = PortfolioDocument::read(dir / "shared/portfolio-holdings.json");
    EXPECT_EQ(document.positions.size(), 80u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(document.positions.contains("imported-a-" + std::to_string(i))) << i;
        EXPECT_TRUE(document.positions.contains("imported-b-" + std::to_string(i))) << i;
        EXPECT_EQ(document.positions.at(std::string(FiatCurrency::allCases()[size_t(i)].rawValue())).amount,
                  Decimal(i + 1));
        EXPECT_EQ(document.positions.at(std::string(CryptoAsset::allCases()[size_t(i)].rawValue())).amount,
                  Decimal(i + 1));
    }
}

} // namespace
} // namespace tirak
