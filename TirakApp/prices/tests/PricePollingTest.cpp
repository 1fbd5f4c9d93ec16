/*
 * Checks the timing and ordering rules of PricePolling as plain functions of check times and a
 * given now, so no clock, worker or event loop is involved. Tables cover when a poll is due, how
 * long to sleep, the wait for a catalogue upgrade and the last check that a pass leaves behind.
 * Single tests cover the last check at the start, the pause between hand-outs of moves, their
 * order and which result counts as newer. The last test checks the colours and label of
 * StatusPriceChange, the type those moves are handed out in.
 */
#include "TirakApp/prices/PricePolling.h"
#include "TirakCore/testing/TestValues.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

using namespace std::chrono;
using testing::dec;

const Date t0 = dateFromSecondsSince1970(1'800'000'000);

Date at(double seconds) { return t0 + duration_cast<microseconds>(duration<double>(seconds)); }

// The sleep is checked for due cases too: it is what sleepAfterTurn() returns for the same two
// times.
struct DueCase {
    std::optional<double> lastCheck; // seconds after t0
    double now;
    bool due;
    double sleep; // seconds
};

// GoogleTest finds this by its argument type and uses it to name the case when one fails.
void PrintTo(const DueCase& c, std::ostream* out)
{
    *out << "last " << (c.lastCheck ? std::to_string(*c.lastCheck) : "none") << " now " << c.now;
}

class DueAndSleep : public ::testing::TestWithParam<DueCase> {};

TEST_P(DueAndSleep, FollowTheLastCheck)
{
    const auto& c = GetParam();
    const std::optional<Date> last = c.lastCheck ? std::optional<Date>(at(*c.lastCheck)) : std::nullopt;
    EXPECT_EQ(PricePolling::isDue(last, at(c.now)), c.due);
    EXPECT_NEAR(duration<double>(PricePolling::sleepAfterTurn(last, at(c.now))).count(), c.sleep, 1e-6);
}

// The sleep is 300 s less the age, but at least 1 s: an age of 120 leaves 180, while 299.5 leaves
// 0.5 and is raised to 1. With no last check, or one later than now, a poll is due and the sleep
// is the full 300 s.
INSTANTIATE_TEST_SUITE_P(Table, DueAndSleep,
                         ::testing::Values(DueCase{std::nullopt, 0, true, 300}, // never checked
                                           DueCase{0, 0, false, 300},
                                           DueCase{0, 120, false, 180},
                                           DueCase{0, 299.5, false, 1},   // half a second short
                                           DueCase{0, 299.9, false, 1},   // never sleeps 0
                                           DueCase{0, 300, true, 1},      // exactly 300 s old
                                           DueCase{0, 1000, true, 1},
                                           DueCase{10, 0, true, 300}));   // clock set back

struct CatalogueCase {
    bool upgrade;                    // the cache lacks parts of the catalogue
    std::optional<double> checkedAt; // seconds after t0
    double now;
    double wait;
};

void PrintTo(const CatalogueCase& c, std::ostream* out)
{
    *out << (c.upgrade ? "upgrade" : "current") << " checked " << (c.checkedAt ? std::to_string(*c.checkedAt) : "never")
         << " now " << c.now;
}

class CatalogueWait : public ::testing::TestWithParam<CatalogueCase> {};

TEST_P(CatalogueWait, StaysWithinSixtySeconds)
{
    const auto& c = GetParam();
    // Left as it is, a default snapshot stands for the outdated catalogue; the current case fills
    // in the three fields below.
    FiatSnapshot fiat;
    if (c.checkedAt) fiat.checkedAt = at(*c.checkedAt);
    if (!c.upgrade) {
        fiat.storedListed = ListedQuotes{};
        fiat.storedMetals = MetalSnapshot{};
        fiat.checkedCurrencyCount = FiatSnapshot::catalogueSize;
    }
    EXPECT_NEAR(duration<double>(PricePolling::catalogueWait(fiat, at(c.now))).count(), c.wait, 1e-6);
}

// The wait is 60 s less the age, kept between 0 and 60. A check 30 s ahead would give 90 and is
// cut to 60. A current catalogue, or one never checked, waits 0.
INSTANTIATE_TEST_SUITE_P(Table, CatalogueWait,
                         ::testing::Values(CatalogueCase{true, 0, 20, 40},     // checked 20 s ago
                                           CatalogueCase{true, 0, 60, 0},
                                           CatalogueCase{true, 0, 500, 0},
                                           CatalogueCase{true, 30, 0, 60},     // a check in the future
                                           CatalogueCase{true, 1e9, 0, 60},    // far in the future
                                           CatalogueCase{true, std::nullopt, 0, 0},
                                           CatalogueCase{false, 0, 20, 0}));

// A check time at or after passStart counts as renewed by the pass; an earlier one was left as it
// was.
struct AfterPassCase {
    std::optional<double> crypto, board, listings; // check times, seconds after t0
    double passStart, now;
    double lastCheck;
};

void PrintTo(const AfterPassCase& c, std::ostream* out) { *out << "expects " << c.lastCheck; }

class LastCheckAfterPass : public ::testing::TestWithParam<AfterPassCase> {};

TEST_P(LastCheckAfterPass, FollowsTheOldestFreshDataNotRenewed)
{
    const auto& c = GetParam();
    MarketSnapshot crypto;
    FiatSnapshot fiat;
    // A missing time stays missing and does not turn into t0, which would be a real check time.
    const auto date = [](std::optional<double> s) { return s ? std::optional<Date>(at(*s)) : std::nullopt; };
    crypto.updatedAt = date(c.crypto);
    fiat.checkedAt = date(c.board);
    fiat.listedCheckedAt = date(c.listings);
    EXPECT_EQ(PricePolling::lastCheckAfterPass(crypto, fiat, at(c.passStart), at(c.now)), at(c.lastCheck));
}

// Of the times that were not renewed but are still fresh, the oldest becomes the last check, so
// the next poll comes when that part is due. At 1001 a board of 880 is 121 s old and counts, while
// one of 500 is 501 s old and gives way to now. With 900 and 950 both left over, 900 wins.
INSTANTIATE_TEST_SUITE_P(
    Table, LastCheckAfterPass,
    ::testing::Values(AfterPassCase{1000, 1000, 1000, 999, 1002, 1002}, // everything renewed: now
                      // The board was checked by the widget host 120 s before: next poll 180 s later.
                      AfterPassCase{1000, 880, 1000, 999, 1001, 880},
                      AfterPassCase{1000, 500, 1000, 999, 1001, 1001}, // too old to count
                      AfterPassCase{1000, 1005, 1000, 999, 1001, 1001}, // in the future
                      AfterPassCase{std::nullopt, 900, 950, 999, 1001, 900},
                      AfterPassCase{std::nullopt, std::nullopt, std::nullopt, 999, 1001, 1001}));

// One missing time makes the whole answer empty, so the start polls as if nothing had been
// checked. Once all three are there, the oldest of 100, 50 and 70 counts.
TEST(PricePolling, StartingLastCheckNeedsAllThreeTimes)
{
    MarketSnapshot crypto;
    FiatSnapshot fiat;
    crypto.updatedAt = at(100);
    fiat.checkedAt = at(50);
    EXPECT_EQ(PricePolling::startingLastCheck(crypto, fiat), std::nullopt);
    fiat.listedCheckedAt = at(70);
    EXPECT_EQ(PricePolling::startingLastCheck(crypto, fiat), at(50));
}

// The limit itself is allowed. It is 1 s below the 300 s between polls, so a hand-out at one poll
// does not block the next.
TEST(PricePolling, MovesWaitFor299SecondsAfterAHandOut)
{
    EXPECT_TRUE(PricePolling::movesAllowed(std::nullopt, at(0)));
    EXPECT_FALSE(PricePolling::movesAllowed(at(0), at(0)));
    EXPECT_FALSE(PricePolling::movesAllowed(at(0), at(100)));
    EXPECT_FALSE(PricePolling::movesAllowed(at(0), at(298.9)));
    EXPECT_TRUE(PricePolling::movesAllowed(at(0), at(299)));
    // A hand-out later than now is ignored; otherwise moves would stay blocked for 399 s, until
    // the clock reached 100 + 299.
    EXPECT_TRUE(PricePolling::movesAllowed(at(100), at(0))); // clock set back
}

// Size means the amount without its sign, so 3 and -3 tie and keep the order they came in.
TEST(PricePolling, MovesSortedBySizeKeepingTheirOrderOnTies)
{
    const auto currency = *FiatCurrency::fromRawValue("EUR");
    // The two kinds of move turn into StatusPriceChange through its implicit constructors;
    // explicit ones would not compile here.
    std::vector<StatusPriceChange> moves{HourlyPriceMove{CryptoAsset::btc, dec("3")},
                                         HourlyFiatMove{currency, dec("-3")}};
    PricePolling::sortBySize(moves);
    EXPECT_EQ(moves[0].percent(), dec("3"));
    EXPECT_EQ(moves[1].percent(), dec("-3"));

    moves = {HourlyPriceMove{CryptoAsset::btc, dec("3")}, HourlyPriceMove{CryptoAsset::eth, dec("1.5")},
             HourlyFiatMove{currency, dec("-4")}};
    PricePolling::sortBySize(moves);
    // A signed sort from high to low would put -4 last.
    EXPECT_EQ(moves[0].percent(), dec("-4"));
    EXPECT_EQ(moves[1].percent(), dec("3"));
    EXPECT_EQ(moves[2].percent(), dec("1.5"));
}

// An undated result is not newer than another undated one, a dated one beats an undated one, and
// an equal time is not enough.
TEST(PricePolling, OnlyStrictlyNewerResultsAreShown)
{
    MarketSnapshot shown;
    MarketSnapshot candidate;
    EXPECT_FALSE(PricePolling::isNewer(candidate, shown)); // both undated
    candidate.updatedAt = at(10);
    EXPECT_TRUE(PricePolling::isNewer(candidate, shown));
    shown.updatedAt = at(10);
    EXPECT_FALSE(PricePolling::isNewer(candidate, shown));
    candidate.updatedAt = at(5);
    EXPECT_FALSE(PricePolling::isNewer(candidate, shown));

    // A rates snapshot carries two times, and the later one decides: 12 and 15 give 15, which
    // loses to 20. With listings at 21 the full result wins, though its board time of 12 is still
    // the older one.
    FiatSnapshot board;
    board.checkedAt = at(20);
    FiatSnapshot slowFull;
    slowFull.checkedAt = at(12);
    slowFull.listedCheckedAt = at(15);
    EXPECT_FALSE(PricePolling::isNewer(slowFull, board)); // must not replace the newer board
    slowFull.listedCheckedAt = at(21);
    EXPECT_TRUE(PricePolling::isNewer(slowFull, board));
    EXPECT_FALSE(PricePolling::isNewer(board, board));
}

// The same 2 percent rise gives tether the colour of a fall, and bitcoin and the euro the colour
// of a rise.
TEST(StatusPriceChange, ColoursFollowTheInstrument)
{
    const StatusPriceChange tetherRise = HourlyPriceMove{CryptoAsset::usdt, dec("2")};
    const StatusPriceChange bitcoinRise = HourlyPriceMove{CryptoAsset::btc, dec("2")};
    const StatusPriceChange euroRise = HourlyFiatMove{*FiatCurrency::fromRawValue("EUR"), dec("2")};
    EXPECT_EQ(tetherRise.movementColor(), PriceMovement(PriceMovement::fall).color(false));
    EXPECT_EQ(bitcoinRise.movementColor(), PriceMovement(PriceMovement::rise).color(false));
    EXPECT_EQ(euroRise.movementColor(), PriceMovement(PriceMovement::rise).color(false));
    // The label comes unchanged from the move held inside.
    EXPECT_EQ(bitcoinRise.label(false), HourlyPriceMove({CryptoAsset::btc, dec("2")}).label(false));
}

} // namespace
} // namespace tirak
