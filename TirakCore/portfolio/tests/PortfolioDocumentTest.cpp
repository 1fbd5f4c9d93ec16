/*
 * Checks the stored holdings document: which quantities it accepts, how revisions are stamped, how
 * files are read and written, and how a private file is merged into a shared one. Positions are
 * revisions with an amount, a time and an id, and the later time decides wherever two compete.
 * Zero is kept as a revision, so a removal can outlast an older quantity, while the holdings view
 * leaves it out. Failures are told apart by the kind of storage error, and a refused change must
 * leave the document or shared file as it was.
 */
#include "TirakCore/portfolio/PortfolioDocument.h"

#include "TirakCore/testing/TempDir.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Throws on an unknown id, so a typing mistake in a test stops it instead of passing as a rejected
// quantity.
MarketInstrument instrument(std::string_view id)
{
    const auto found = MarketInstrument::fromID(id);
    if (!found) throw std::invalid_argument("no instrument " + std::string(id));
    return *found;
}

// For literals known to parse; the result is dereferenced without a check.
Decimal decimal(std::string_view text) { return *Decimal::parse(text); }

// A fixed moment, so the expected times do not depend on when the tests run.
const Date now = dateFromSecondsSince1970(1'800'000'000);

// Only storage errors are caught; any other exception leaves the function and fails the test. When
// nothing is thrown, the recorded failure is what counts, and the returned kind merely completes
// the function.
PortfolioStorageError::Kind failureOf(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const PortfolioStorageError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no PortfolioStorageError";
    return PortfolioStorageError::Kind::file;
}

// Coins must be whole in value, not in spelling, so 3.00 passes and 0.25 does not. Metals by
// weight, currencies, crypto and oil may be fractional. An index cannot be held at all, so even
// zero is refused for it.
TEST(PortfolioDocument, QuantityRules)
{
    // A finite number by itself; only its square leaves the range and gives the non-finite amount
    // used in the last row.
    const auto huge = *Decimal::fromJsonNumberText("1e6000");
    const struct {
        const char* id;
        Decimal amount;
        bool accepted;
    } cases[] = {
        {"EMAMI", decimal("1.5"), false},     {"EMAMI", decimal("2"), true},
        {"HALFCOIN", decimal("3.00"), true},  {"QUARTERCOIN", decimal("0.25"), false},
        {"USD", decimal("-1"), false},        {"USD", decimal("0"), true},
        {"GOLD18K", decimal("2.375"), true},  {"XAU", decimal("0.5"), true},
        {"BTC", decimal("0.0001"), true},     {"IR-TEDPIX", decimal("1"), false},
        {"IR-TEDPIX", decimal("0"), false},   {"SPX", decimal("1"), false},
        {"BRENT", decimal("2.5"), true},      {"USD", huge * huge, false}, // not a finite number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.amount.toString());
        PortfolioDocument document;
        // An existing position makes the comparison after a refusal meaningful: an empty document
        // would not show a lost or altered entry.
        document.positions["USD"] = {decimal("7"), now - 1h, Uuid::random()};
        const auto before = document;
        if (c.accepted) {
            EXPECT_NO_THROW(document.set(c.amount, instrument(c.id), now));
        } else {
            EXPECT_EQ(failureOf([&] { document.set(c.amount, instrument(c.id), now); }),
                      PortfolioStorageError::Kind::amount);
            EXPECT_EQ(document, before);
        }
    }
}

// The return value tells whether a revision was written. Without a position, zero changes nothing;
// with one, it replaces the quantity and gets a new id.
TEST(PortfolioDocument, SetRecordsOnlyChanges)
{
    PortfolioDocument document;
    EXPECT_FALSE(document.set(decimal("0"), instrument("USD"), now)) << "zero without a position is no change";
    EXPECT_TRUE(document.positions.empty());

    ASSERT_TRUE(document.set(decimal("2.5"), instrument("BTC"), now));
    const auto first = document.positions.at("BTC");
    EXPECT_EQ(first.time, now);
    // 2.50 equals 2.5 in value, so this must not create a revision even though the clock has moved
    // on.
    EXPECT_FALSE(document.set(decimal("2.50"), instrument("BTC"), now + 1s));
    EXPECT_EQ(document.positions.at("BTC"), first) << "an unchanged quantity keeps its time and id";

    // The entry stays with amount zero instead of being erased, because a later merge needs the
    // time of the removal.
    ASSERT_TRUE(document.set(decimal("0"), instrument("BTC"), now + 1s));
    EXPECT_EQ(document.positions.at("BTC").amount, decimal("0"));
    EXPECT_NE(document.positions.at("BTC").id, first.id);
    EXPECT_TRUE(document.holdings().empty()) << "a zero revision is no holding";
}

// A new revision takes the later of the clock and the previous time plus 1 ms. Otherwise an edit
// made after the clock was set back would look older than the one it replaces and lose in a merge.
TEST(PortfolioDocument, RevisionsMoveForwardWhenTheClockGoesBack)
{
    PortfolioDocument document;
    document.set(decimal("1"), instrument("USD"), now);
    document.set(decimal("2"), instrument("USD"), now - 10min);
    EXPECT_EQ(document.positions.at("USD").time, now + 1ms);
    // The clock now equals the stored time, which is not later, so the revision moves on by
    // another millisecond.
    document.set(decimal("3"), instrument("USD"), now + 1ms);
    EXPECT_EQ(document.positions.at("USD").time, now + 2ms);
    document.set(decimal("4"), instrument("USD"), now + 1h);
    EXPECT_EQ(document.positions.at("USD").time, now + 1h);
}

// Builds the text by hand rather than with the encoder, so reading is tested independently of
// writing and broken content can be expressed.
std::string file(const std::string& positions, int version = 1)
{
    return R"({"version":)" + std::to_string(version) + R"(,"positions":{)" + positions + "}}";
}

// The amount goes in without quotes and must be a JSON number. The default time ends in .5 to
// cover fractions of a second; std::to_string writes it with six decimals.
std::string position(const std::string& key, const std::string& amount, double time = 700000000.5,
                     const std::string& id = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F")
{
    return '"' + key + R"(":{"amount":)" + amount + R"(,"time":)" + std::to_string(time) + R"(,"id":")" + id + "\"}";
}

// Two kinds of failure are kept apart: decoding when the JSON or a field's type is wrong, document
// when it parses but breaks a rule such as the version or a quantity. Instrument rules apply to
// ids in any case, as ir-tedpix and emami show. An unknown key is tolerated, but its amount still
// may not be negative.
TEST(PortfolioDocument, ReadingChecksTheWholeFile)
{
    using Kind = PortfolioStorageError::Kind;
    const struct {
        const char* name;
        std::string bytes;
        std::optional<Kind> failure;
    } cases[] = {
        {"sound", file(position("USD", "100") + "," + position("BTC", "0.5")), std::nullopt},
        {"unknown keys ignored", R"({"extra":1,"positions":{},"version":1})", std::nullopt},
        {"unknown instrument kept", file(position("NOTHING", "3")), std::nullopt},
        {"other version", file(position("USD", "1"), 2), Kind::document},
        {"negative amount", file(position("USD", "-1")), Kind::document},
        {"unknown instrument negative", file(position("NOTHING", "-1")), Kind::document},
        {"index held", file(position("ir-tedpix", "1")), Kind::document},
        {"part of a coin", file(position("emami", "1.5")), Kind::document},
        {"not JSON", "{not json", Kind::decoding},
        {"no version", R"({"positions":{}})", Kind::decoding},
        {"no positions", R"({"version":1})", Kind::decoding},
        {"amount as text", file(R"("USD":{"amount":"1","time":1,"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})"),
         Kind::decoding},
        {"no time", file(R"("USD":{"amount":1,"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})"), Kind::decoding},
        {"id not a UUID", file(position("USD", "1", 1, "E621E1F8")), Kind::decoding},
    };
    testing::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::writeFile(dir / "holdings.json", c.bytes);
        if (c.failure)
            EXPECT_EQ(failureOf([&] { PortfolioDocument::read(dir / "holdings.json"); }), *c.failure);
        else
            EXPECT_NO_THROW(PortfolioDocument::read(dir / "holdings.json"));
    }
    // A file that does not exist is an empty portfolio, not an error.
    EXPECT_EQ(PortfolioDocument::read(dir / "missing.json"), PortfolioDocument{});
    // A folder at that path exists but cannot be read as a file, which separates a file failure
    // from a missing one.
    fs::create_directories(dir / "folder.json");
    EXPECT_EQ(failureOf([&] { PortfolioDocument::read(dir / "folder.json"); }), Kind::file);
}

// The holdings view drops unknown names and zero amounts, so NOTHING and EUR are absent from it,
// while NOTHING stays in the positions.
TEST(PortfolioDocument, HoldingsNameInstrumentsIgnoringCase)
{
    const auto document = PortfolioDocument::decode(
        file(position("btc", "0.5") + "," + position("LINK", "3") + "," + position("Usd", "100") + "," +
             position("NOTHING", "9") + "," + position("EUR", "0") + "," + position("gold18k", "2.375")));
    const PortfolioHoldings expected{
        {MarketInstrument::crypto(CryptoAsset::btc), decimal("0.5")},
        {MarketInstrument::crypto(CryptoAsset::link), decimal("3")},
        {instrument("USD"), decimal("100")},
        {instrument("GOLD18K"), decimal("2.375")},
    };
    EXPECT_EQ(document.holdings(), expected);
    EXPECT_TRUE(document.positions.contains("NOTHING"));

    const auto twice = PortfolioDocument::decode(file(position("btc", "1", 100) + "," + position("BTC", "2", 200)));
    EXPECT_EQ(twice.holdings().at(MarketInstrument::crypto(CryptoAsset::btc)), decimal("2"))
        << "of two keys for one instrument the newer revision counts";
}

// Reading folds every spelling of an id into the id's own key and keeps the revision with the
// latest time. With times 100, 300 and 200 the second wins, even though its amount is zero. At
// equal times the entry already stored under the proper key wins.
TEST(PortfolioDocument, KeysForOneInstrumentBecomeItsIdAndTheNewestRevisionWins)
{
    // Checks on every read that no other spelling survives; a leftover key could bring an old
    // quantity back.
    const auto btcOf = [](const std::string& bytes) {
        const auto document = PortfolioDocument::decode(bytes);
        EXPECT_FALSE(document.positions.contains("btc"));
        EXPECT_FALSE(document.positions.contains("Btc"));
        return document;
    };
    const struct {
        const char* name;
        std::string positions;
        const char* amount; // of "BTC" after reading
        bool held;
    } cases[] = {
        {"lower case alone", position("btc", "2", 100), "2", true},
        {"newer lower case wins", position("btc", "2", 200) + "," + position("BTC", "1", 100), "2", true},
        {"newer upper case wins", position("btc", "2", 100) + "," + position("BTC", "1", 200), "1", true},
        {"a newer zero hides an older quantity", position("btc", "2", 100) + "," + position("BTC", "0", 200), "0", false},
        {"of three the newest", position("btc", "2", 100) + "," + position("Btc", "0", 300) + "," + position("BTC", "5", 200), "0", false},
        {"equal times: the id's own key", position("btc", "2", 100) + "," + position("BTC", "1", 100), "1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = btcOf(file(c.positions + "," + position("nothing", "4")));
        EXPECT_EQ(document.positions.at("BTC").amount, decimal(c.amount));
        EXPECT_TRUE(document.positions.contains("nothing")) << "a key naming no instrument stays as stored";
        EXPECT_EQ(document.holdings().contains(MarketInstrument::crypto(CryptoAsset::btc)), c.held);
    }

    // A document built in memory with two keys counts the newer revision too.
    PortfolioDocument document;
    // Writing to the map directly skips the folding done on reading, so the holdings view has to
    // settle duplicate keys itself. The newer entry is zero, so nothing is held.
    document.positions["btc"] = {decimal("2"), now, Uuid::random()};
    document.positions["BTC"] = {decimal("0"), now + 1s, Uuid::random()};
    EXPECT_TRUE(document.holdings().empty());
}

// The amount has 23 significant digits, more than a double can hold, and the time has
// microseconds; both must return exactly. The unknown key must survive too.
TEST(PortfolioDocument, EncodingRoundTrips)
{
    PortfolioDocument document;
    document.set(decimal("0.000000012345678901234567890123"), instrument("BTC"), now + 123456us);
    document.set(decimal("1e3").rounded(0, Rounding::plain), instrument("USD"), now);
    document.positions["unknown"] = {decimal("5"), now, Uuid::random()};
    const auto bytes = document.encode();
    EXPECT_EQ(PortfolioDocument::decode(bytes), document);
    EXPECT_EQ(bytes.find('\n'), std::string::npos);
}

// Gives each test its own temporary folder with a private and a shared location. The folder must
// be declared before the paths, since members are initialised in declaration order and the paths
// are built from it.
class HoldingsImport : public ::testing::Test {
protected:
    testing::TempDir dir;
    fs::path older = dir / "private/portfolio-holdings.json";
    fs::path shared = dir / "shared/portfolio-holdings.json";

    // Creates only the parent folders. A file that a test does not write is missing, and one test
    // relies on that.
    void SetUp() override
    {
        fs::create_directories(older.parent_path());
        fs::create_directories(shared.parent_path());
    }
};

// Covers each outcome of a merge: equal times for USD and ETH keep the shared amount, the private
// BTC removal at 300 beats 200, and the shared EUR at 200 beats 100. The shared key eth also ends
// up as ETH.
TEST_F(HoldingsImport, NewerRevisionsWinPerInstrument)
{
    // Repeats one character to form the first group of a UUID, so it must be a hex digit.
    const auto id = [](char c) { return std::string(8, c) + "-0000-4000-8000-000000000000"; };
    testing::writeFile(older, file(position("USD", "1", 100, id('A')) + "," + position("BTC", "0", 300, id('B')) + "," +
                                   position("EUR", "5", 100, id('C')) + "," + position("ETH", "2", 100, id('D'))));
    testing::writeFile(shared, file(position("USD", "9", 100, id('E')) + "," + position("BTC", "4", 200, id('F')) +
                                    "," + position("EUR", "6", 200, id('1')) + "," + position("eth", "7", 100, id('2'))));
    PortfolioDocument::importPrivateHoldings(older, shared);
    const auto merged = PortfolioDocument::read(shared);
    EXPECT_EQ(merged.positions.at("USD").amount, decimal("9")) << "equal times keep the shared revision";
    EXPECT_EQ(merged.positions.at("BTC").amount, decimal("0")) << "a newer private removal wins";
    EXPECT_EQ(merged.positions.at("EUR").amount, decimal("6"));
    EXPECT_EQ(merged.positions.at("ETH").amount, decimal("7")) << "keys name instruments in any case";
    EXPECT_FALSE(merged.positions.contains("eth"));
    EXPECT_FALSE(merged.holdings().contains(MarketInstrument::crypto(CryptoAsset::btc)));

    // Running the import again must be harmless, since the private file is still there with its
    // old revisions.
    PortfolioDocument::importPrivateHoldings(older, shared);
    EXPECT_EQ(PortfolioDocument::read(shared), merged) << "a second run changes nothing";
}

TEST_F(HoldingsImport, IntoAMissingSharedFile)
{
    testing::writeFile(older, file(position("USD", "1")));
    PortfolioDocument::importPrivateHoldings(older, shared);
    EXPECT_EQ(PortfolioDocument::read(shared), PortfolioDocument::read(older));
}

// Both files must be read and checked before anything is written. The comparison is on raw bytes,
// because even rewriting equal content would count as a change.
TEST_F(HoldingsImport, ABrokenFileStopsBeforeTheSharedFileChanges)
{
    const std::string sharedBytes = file(position("USD", "1"));
    testing::writeFile(shared, sharedBytes);
    testing::writeFile(older, file(position("USD", "2"), 3));
    EXPECT_EQ(failureOf([&] { PortfolioDocument::importPrivateHoldings(older, shared); }),
              PortfolioStorageError::Kind::document);
    EXPECT_EQ(testing::readFile(shared), sharedBytes);

    // The private revision is valid and newer than the default time of 700000000.5, so only the
    // unreadable shared file can stop the import. It must not be replaced by the private data.
    testing::writeFile(older, file(position("USD", "2", 900000000)));
    testing::writeFile(shared, "{broken");
    EXPECT_EQ(failureOf([&] { PortfolioDocument::importPrivateHoldings(older, shared); }),
              PortfolioStorageError::Kind::decoding);
    EXPECT_EQ(testing::readFile(shared), "{broken");
}

} // namespace
} // namespace tirak
