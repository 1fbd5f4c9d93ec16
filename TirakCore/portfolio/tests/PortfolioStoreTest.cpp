/*
 * Runs PortfolioStore against real files in temporary folders and checks three things together:
 * what holdings() returns, what subscribers receive and what PortfolioDocument reads back from
 * disk. A save goes from the store to the JSON file and on to the subscribers, so a test often
 * opens a second store or document on the same path to see what was really written. Files that
 * cannot be used are moved aside under a name dated by the injected ManualClock, which makes those
 * names predictable. The last tests overlap saves, first from two threads and then from two child
 * processes sharing one folder.
 */
#include "TirakCore/portfolio/PortfolioStore.h"

#include "TirakCore/platform/SharedFile.h"
#include "TirakCore/storage/SetAsideFiles.h"
#include "TirakCore/testing/ChildProcess.h"
#include "TirakCore/testing/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace tirak {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The parse result is dereferenced unchecked, so pass a literal that is a valid number.
Decimal decimal(std::string_view text) { return *Decimal::parse(text); }

MarketInstrument usd() { return MarketInstrument::fiat(FiatCurrency::usd); }
MarketInstrument btc() { return MarketInstrument::crypto(CryptoAsset::btc); }

TEST(PortfolioStore, FirstSaveCreatesTheFileAndPublishesChangesOnly)
{
    testing::TempDir dir;
    const auto clock = std::make_shared<ManualClock>();
    // The folder does not exist yet, neither "new" nor "folder" inside it; by the end of the first
    // save both must be there.
    PortfolioStore store(dir / "new/folder", clock);
    EXPECT_TRUE(store.holdings().empty());

    std::vector<PortfolioHoldings> published;
    // Subscribing delivers the present holdings at once, which is why the expected list begins
    // with an empty entry.
    store.subscribe([&](const PortfolioHoldings& holdings) { published.push_back(holdings); });
    store.save(decimal("100"), usd());
    EXPECT_TRUE(fs::is_regular_file(dir / "new/folder/portfolio-holdings.json"));
    clock->advance(1s);
    store.save(decimal("100.0"), usd()); // unchanged
    store.save(decimal("0"), btc());     // no position, no change
    clock->advance(1s);
    store.save(decimal("0.5"), btc());
    store.save(decimal("0"), usd());

    // Five saves give three deliveries after the one made on subscribing: 100.0 equals the 100
    // already held, and zero of something not held changes nothing.
    const std::vector<PortfolioHoldings> expected{
        {},
        {{usd(), decimal("100")}},
        {{usd(), decimal("100")}, {btc(), decimal("0.5")}},
        {{btc(), decimal("0.5")}},
    };
    EXPECT_EQ(published, expected);
    // A second store on the same folder has no memory of the saves, so it shows what reached the
    // disk.
    EXPECT_EQ(PortfolioStore(dir / "new/folder").holdings(), expected.back());
    // Saving zero keeps the entry in the document with amount 0, while holdings() leaves it out.
    // Code that reads positions directly must expect such zero entries.
    EXPECT_EQ(PortfolioDocument::read(store.file()).positions.at("USD").amount, decimal("0"));
}

TEST(PortfolioStore, RefusedQuantityWritesNothing)
{
    testing::TempDir dir;
    PortfolioStore store(dir.path());
    // Caught by hand instead of with EXPECT_THROW, because the kind of the error is checked as
    // well.
    try {
        store.save(decimal("1.5"), MarketInstrument::metal(MetalAsset::emami));
        FAIL() << "saved half a coin";
    } catch (const PortfolioStorageError& error) {
        EXPECT_EQ(error.kind(), PortfolioStorageError::Kind::amount);
    }
    // The refusal has to come before the first write, and opening a store on an empty folder
    // creates no file either.
    EXPECT_FALSE(fs::exists(store.file()));
}

// Such a file is never lost: it is kept beside under a dated name, handed to
// the views to tell, and the store works again from an empty file.
TEST(PortfolioStore, AnUnusableFileIsMovedAsideAndSavingWorksAgain)
{
    const auto clock = std::make_shared<ManualClock>(dateFromSecondsSince1970(1'796'000'000)); // 2026-11-30T00:53:20Z
    // The clock's time in UTC, written without separators, follows the suffix: 00:53:20 on 30
    // November 2026 becomes 20261130T005320Z.
    const std::string keptName = "portfolio-holdings.json.unreadable-20261130T005320Z";
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        bool atStart; // found by the constructor, else by the first save
    };
    // Turns a text into a maker for the table below. The inner lambda captures the text by value,
    // since it runs long after this call has returned.
    const auto bytes = [](std::string text) {
        return [text](const fs::path& file) { testing::writeFile(file, text); };
    };
    // The "too large" case grows an empty file to one byte above the read cap, so no large text
    // has to be built. The last case repeats the bytes of "not JSON" but writes them after the
    // constructor has run, which leaves the discovery to save().
    const Case cases[] = {
        {"another version", bytes(R"({"version":2,"positions":{}})"), true},
        {"not JSON", bytes("{broken"), true},
        {"negative amount", bytes(R"({"version":1,"positions":{"USD":{"amount":-1,"time":1,"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}}})"), true},
        {"too large", [](const fs::path& file) { testing::writeFile(file, ""); fs::resize_file(file, defaultFileReadCap + 1); }, true},
        {"a folder", [](const fs::path& file) { fs::create_directory(file); }, true},
        {"not readable by us",
         [](const fs::path& file) {
             // The content is valid, so the missing read permission alone makes this file
             // unusable.
             testing::writeFile(file, R"({"version":1,"positions":{}})");
             fs::permissions(file, fs::perms::none);
         },
         true},
        {"broken after the start", bytes("{broken"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Root reads a file of any mode.
        if (c.name == std::string("not readable by us") && ::geteuid() == 0) continue;
        // A new folder for each case, as the count of copies at the end must be exactly one.
        testing::TempDir dir;
        const fs::path file = dir / "portfolio-holdings.json";
        if (c.atStart) c.make(file);
        PortfolioStore store(dir.path(), clock);
        if (!c.atStart) c.make(file);
        EXPECT_TRUE(store.holdings().empty());
        // A file found at the start has been moved by now; one broken later still lies in its
        // place until a save reads it.
        EXPECT_EQ(fs::exists(dir / keptName), c.atStart);

        // For the late case this one call finds the broken file, moves it aside and writes the new
        // holding.
        store.save(decimal("1"), usd());
        EXPECT_EQ(store.holdings(), (PortfolioHoldings{{usd(), decimal("1")}}));
        EXPECT_EQ(PortfolioDocument::read(file).holdings(), store.holdings());
        EXPECT_TRUE(fs::exists(dir / keptName));

        const auto told = store.copyToTell();
        // The lines after this dereference the result, hence an assertion that ends the test.
        ASSERT_TRUE(told);
        EXPECT_EQ(told->original, file);
        EXPECT_EQ(told->keptAs, dir / keptName);
        // One copy means that the save after a move at the start did not set anything aside again.
        EXPECT_EQ(testing::copiesSetAside(file).size(), 1u);
    }
}

// A copy set aside by another program (an older build, the import of older
// storage), or by an earlier start whose notice was never on screen, is found
// by the look of every start until a notice is shown; its own copy a store
// hands over at once.
TEST(PortfolioStore, HoldingsSetAsideAreSaidUntilANoticeShowsThem)
{
    testing::TempDir dir;
    const auto clock = std::make_shared<ManualClock>(dateFromSecondsSince1970(1'796'000'000));
    const fs::path file = dir / "portfolio-holdings.json";
    testing::writeFile(file, "{broken");
    std::error_code error;
    // Done without a store, as another program would do it, and dated an hour before the clock.
    // The original path is empty afterwards, so the store opened next has nothing of its own to
    // move.
    const auto elsewhere = SetAsideFiles::moveAside(file, clock->now() - std::chrono::hours(1), error);
    ASSERT_TRUE(elsewhere) << error.message();

    PortfolioStore window(dir.path(), clock);
    // The constructor does not search for older copies; that is left to lookForCopiesSetAside().
    EXPECT_EQ(window.copyToTell(), std::nullopt) << "nothing looked for on the GUI thread";
    window.lookForCopiesSetAside();
    ASSERT_TRUE(window.copyToTell());
    EXPECT_EQ(window.copyToTell()->keptAs, *elsewhere);
    // Reading copyToTell() does not count as showing the notice, so a second store finds the same
    // copy again.
    PortfolioStore nextStart(dir.path(), clock);
    nextStart.lookForCopiesSetAside();
    ASSERT_TRUE(nextStart.copyToTell()) << "no notice showed it: said again";
    EXPECT_EQ(nextStart.copyToTell()->keptAs, *elsewhere);
    // The mark is made through a separate object and still reaches the next store, so it cannot
    // live in the memory of any one store.
    SetAsideCopies(file).markTold(*elsewhere);
    PortfolioStore next(dir.path(), clock);
    next.lookForCopiesSetAside();
    EXPECT_EQ(next.copyToTell(), std::nullopt) << "shown: said no more";

    testing::writeFile(file, "{broken");
    // This constructor meets a broken file and moves it itself, so the copy is there to tell
    // without a look.
    PortfolioStore setter(dir.path(), clock);
    ASSERT_TRUE(setter.copyToTell());
    const fs::path own = setter.copyToTell()->keptAs;
    // A look after that must not replace the store's own copy with another one.
    setter.lookForCopiesSetAside();
    EXPECT_EQ(setter.copyToTell()->keptAs, own);
    PortfolioStore after(dir.path(), clock);
    after.lookForCopiesSetAside();
    ASSERT_TRUE(after.copyToTell()) << "its own copy is said until shown too";
    EXPECT_EQ(after.copyToTell()->keptAs, own);
}

TEST(PortfolioStore, AnEarlierKeptCopyIsNeverReplaced)
{
    testing::TempDir dir;
    const auto clock = std::make_shared<ManualClock>(dateFromSecondsSince1970(1'796'000'000));
    const fs::path file = dir / "portfolio-holdings.json";
    testing::writeFile(file, "first");
    // A temporary is enough, because the constructor does the move. The clock is not advanced
    // between the two, so both copies ask for the same dated name and the second gets "-2" added.
    PortfolioStore(dir.path(), clock);
    testing::writeFile(file, "second");
    PortfolioStore(dir.path(), clock);
    EXPECT_EQ(testing::readFile(dir / "portfolio-holdings.json.unreadable-20261130T005320Z"), "first");
    EXPECT_EQ(testing::readFile(dir / "portfolio-holdings.json.unreadable-20261130T005320Z-2"), "second");
}

// With "btc" held and "BTC" written after, the holding could be neither seen
// right nor removed.
TEST(PortfolioStore, AHoldingStoredUnderAnotherCaseCanBeRemoved)
{
    testing::TempDir dir;
    testing::writeFile(dir / "portfolio-holdings.json",
                       R"({"version":1,"positions":{"btc":{"amount":2,"time":700000000,"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}}})");
    PortfolioStore store(dir.path());
    EXPECT_EQ(store.holdings(), (PortfolioHoldings{{btc(), decimal("2")}}));
    // The zero has to land on the entry stored as "btc". Written beside it as "BTC", it would
    // leave the old amount of 2 in the file.
    store.save(decimal("0"), btc());
    EXPECT_TRUE(store.holdings().empty());
    const auto document = PortfolioDocument::read(store.file());
    EXPECT_TRUE(document.holdings().empty());
    // One entry, now under the upper-case key: the save replaced the old spelling instead of
    // adding to it.
    EXPECT_EQ(document.positions.size(), 1u);
    EXPECT_EQ(document.positions.at("BTC").amount, decimal("0"));
}

TEST(PortfolioStore, ASaveStartsFromTheFileNotFromMemory)
{
    testing::TempDir dir;
    PortfolioStore mine(dir.path());
    PortfolioStore theirs(dir.path());
    mine.save(decimal("1"), usd());
    theirs.save(decimal("2"), btc());
    // The store `mine` was not told of the bitcoin saved by `theirs`. Starting from its memory it
    // would end with two holdings and write the bitcoin away; reading the file first gives three.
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
    // Just the delivery of a lone 1 USD waits; the empty one made on subscribing passes straight
    // through. The wait comes before the lock, so a delivery on the other thread can still be
    // recorded.
    store.subscribe([&](const PortfolioHoldings& holdings) {
        // The first save's delivery is slow: the second save finishes meanwhile.
        if (holdings == PortfolioHoldings{{usd(), decimal("1")}}) secondDone.wait();
        std::lock_guard lock(mutex);
        seen.push_back(holdings);
    });
    // The loop after this holds the main thread until the first save shows in holdings(), which
    // fixes the order of the two saves.
    std::thread first([&] { store.save(decimal("1"), usd()); });
    while (store.holdings().empty()) std::this_thread::yield();
    // Must return while the first delivery is still blocked. The promise is fulfilled after this
    // call, so a save that waited for that delivery would hang the test.
    store.save(decimal("2"), btc());
    secondSaved.set_value();
    first.join();

    const PortfolioHoldings both{{usd(), decimal("1")}, {btc(), decimal("2")}};
    EXPECT_EQ(store.holdings(), both);
    std::lock_guard lock(mutex);
    ASSERT_FALSE(seen.empty());
    // How many deliveries arrive is left open; what counts is that an older state does not come
    // last.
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
        // Twenty rounds need at least twenty currencies and twenty crypto assets in allCases().
        // One child edits the first kind and the other the second, so neither overwrites an entry
        // of the other.
        for (int i = 0; i < 20; ++i) {
            // Our own edit of one instrument …
            const auto item = fiat ? MarketInstrument::fiat(FiatCurrency::allCases()[size_t(i)])
                                   : MarketInstrument::crypto(CryptoAsset::allCases()[size_t(i)]);
            // Amounts run from 1 to 20, so each entry can be recognised by its index and none is
            // zero.
            store.save(Decimal(i + 1), item);
            // … and a merge of an older file holding one key of its own.
            const fs::path older = privateFolder / ("older-" + std::to_string(i) + ".json");
            testing::writeFile(older, R"({"version":1,"positions":{")" + prefix + std::to_string(i) +
                                          R"(":{"amount":1,"time":1,"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}}})");
            PortfolioDocument::importPrivateHoldings(older, store.file());
        }
    } catch (const std::exception& error) {
        // The message names the child by its prefix, and the exit code 1 fails the parent's check
        // on wait().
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
    // Both children are started before either is waited for; otherwise their writes would not
    // overlap.
    auto first = testing::ChildProcess::start("holdings-writer",
                                              {(dir / "shared").string(), (dir / "a").string(), "imported-a-", "fiat"});
    auto second = testing::ChildProcess::start(
        "holdings-writer", {(dir / "shared").string(), (dir / "b").string(), "imported-b-", "crypto"});
    EXPECT_EQ(first.wait(), 0);
    EXPECT_EQ(second.wait(), 0);

    const auto document = PortfolioDocument::read(dir / "shared/portfolio-holdings.json");
    // Two processes, twenty rounds, one edit and one import in each: 2 × 20 × 2 = 80. A smaller
    // number means that one process wrote over an entry of the other.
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
