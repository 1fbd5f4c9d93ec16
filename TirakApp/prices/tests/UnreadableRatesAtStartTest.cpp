// A damaged "fiat-rates.json" is set aside and said at the start, with no
// network to refresh from: the rate service over the real file, the price
// model over the service, and the rows of the rates' popover. So are both
// price caches that the widget host set aside before the window started.

#include "TirakApp/prices/PriceModel.h"
#include "TirakApp/state/MainThread.h"
#include "TirakApp/testing/AppFakes.h"
#include "TirakCore/platform/SharedFile.h"
#include "TirakCore/portfolio/PortfolioHistoryService.h"
#include "TirakCore/portfolio/PortfolioModel.h"
#include "TirakCore/testing/ChildProcess.h"
#include "TirakCore/testing/FileAccess.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/views/prices/MarketQuoteInfoButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace tirak {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const Date noon = dateFromSecondsSince1970(1'800'000'000);

struct Damage {
    const char* name;
    std::optional<std::string> bytes; // none: a folder in its place
    bool tooLarge = false;            // grown past the read cap
    bool unreadableMode = false;      // mode 0, unreadable only once root gives up its override
};

std::string withForeignCurrency()
{
    std::string bytes = FiatSnapshot::preview(noon - 3600s).encode();
    bytes.replace(bytes.find("\"USD\""), 5, "\"XXX\"");
    return bytes;
}

const std::vector<Damage>& damages()
{
    static const std::vector<Damage> all{
        {"not JSON", std::string("{\"rows\": [{\"currency\": \"US")},
        {"JSON of the wrong shape", std::string(R"({"rows": 3, "history": []})")},
        {"a currency outside the catalogue", withForeignCurrency()},
        {"too large", std::string(R"({"rows": [], "history": []})"), true},
        {"a folder in its place", std::nullopt},
        {"mode 0", FiatSnapshot::preview(noon - 3600s).encode(), false, true},
    };
    return all;
}

const Damage& damageNamed(const std::string& name)
{
    const auto& all = damages();
    return *std::find_if(all.begin(), all.end(), [&](const Damage& d) { return d.name == name; });
}

// Makes the damage; the bytes the file then holds.
std::string make(const fs::path& file, const Damage& damage)
{
    fs::create_directories(file.parent_path());
    if (!damage.bytes) {
        fs::create_directories(file / "inside");
        return {};
    }
    std::string bytes = *damage.bytes;
    if (damage.tooLarge) bytes.resize(defaultFileReadCap + 1, ' ');
    testing::writeFile(file, bytes);
    if (damage.unreadableMode) fs::permissions(file, fs::perms::none);
    return bytes;
}

// Every source on a loopback port where nothing listens: no refresh can fetch.
FiatRateService::Options offline()
{
    const std::string nowhere = "http://127.0.0.1:1";
    FiatRateService::Options options;
    options.clock = std::make_shared<ManualClock>(noon);
    options.hosts = FiatRateService::Hosts{nowhere, nowhere, nowhere, nowhere, nowhere};
    options.iranListings = [](HttpClient&, std::stop_token) { return ListedQuotes{}; };
    options.worldListings = [](HttpClient&, std::stop_token) { return ListedQuotes{}; };
    return options;
}

std::string kept(const fs::path& file)
{
    fs::permissions(file, fs::perms::owner_read, fs::perm_options::add);
    return testing::readFile(file);
}

// The file damaged as `damage` says; what went wrong, empty when all held.
std::string saidAtStart(const fs::path& cacheFile, const Damage& damage)
{
    std::ostringstream wrong;
    const std::string original = make(cacheFile, damage);
    const bool regular = damage.bytes.has_value();
    if (damage.unreadableMode && ::access(cacheFile.c_str(), R_OK) == 0) return "the file of mode 0 can be read";

    const auto service = std::make_shared<FiatRateService>(cacheFile, HttpClient::shared(), offline());
    if (service->unreadableCache()) wrong << "told before anything was read; ";
    const FiatSnapshot first = service->cached();
    const auto told = service->unreadableCache();
    if (!told) return wrong.str() + "the first read did not set the file aside";
    if (first != FiatSnapshot::empty()) wrong << "the first read adopted a damaged file; ";
    if (told->original != cacheFile) wrong << "told of " << told->original << "; ";
    if (told->keptAs.parent_path() != cacheFile.parent_path()
        || !told->keptAs.filename().string().starts_with("fiat-rates.json.unreadable-"))
        wrong << "kept as " << told->keptAs << "; ";
    if (fs::exists(cacheFile)) wrong << "the damaged file is still in its place; ";
    if (regular && kept(told->keptAs) != original) wrong << "the copy does not hold the original bytes; ";
    if (!regular && !fs::is_directory(told->keptAs / "inside")) wrong << "the folder was not kept; ";

    PriceModel::Dependencies dependencies;
    dependencies.crypto = std::make_shared<testing::FakeCrypto>();
    dependencies.rates = std::make_shared<FiatServicePrices>(service);
    dependencies.clock = std::make_shared<ManualClock>(noon);
    PriceModel prices(std::move(dependencies));
    prices.start();
    // The start's read tells it before the first pass begins loading.
    if (!testing::processEventsUntil([&] { return prices.loading() || prices.unreadableRates(); }))
        return wrong.str() + "the price model never started";
    if (!prices.unreadableRates()) return wrong.str() + "the price model did not hear of it at the start";
    if (prices.unreadableRates() != told) wrong << "the price model holds another record; ";
    prices.stopPolling();
    testing::processEventsUntil([&] { return !prices.loading(); });
    waitForBackgroundWork();

    const auto dollar = MarketInstrument::fiat(FiatCurrency::usd);
    for (const bool fa : {false, true}) {
        const auto rows = quoteInfoRows(dollar, MarketPriceDisplay::unavailable(), std::nullopt, fa,
                                        prices.unreadableRates().has_value());
        const auto said = std::find_if(rows.begin(), rows.end(),
                                       [](const QuoteInfoRow& row) { return row.kind == QuoteInfoRow::Kind::unreadableRates; });
        const QString sentence = fa ? QStringLiteral("نرخ\u200cهای ذخیره\u200cشده خوانده نشد و کنار گذاشته شد.")
                                    : QStringLiteral("The saved rates could not be read and were set aside.");
        if (said == rows.end() || said->text != sentence) wrong << "the popover does not say it (fa " << fa << "); ";
    }
    // The copy is never written over, whatever the refresh did meanwhile.
    if (regular && kept(told->keptAs) != original) wrong << "the copy changed; ";
    return wrong.str();
}

// args: cache file, damage name. Root gives up reading every file first.
TIRAK_CHILD_ROLE("rates-said-at-start-without-file-override")
{
    if (!testing::dropFileAccessOverride()) return 2;
    testing::testApplication();
    const std::string wrong = saidAtStart(args.at(0), damageNamed(args.at(1)));
    if (wrong.empty()) return 0;
    std::cerr << wrong << '\n';
    return 1;
}

class FiatRateServiceTest : public ::testing::Test {
protected:
    void SetUp() override { testing::testApplication(); }
    void TearDown() override { waitForBackgroundWork(); }
};

// Before, a damaged cache was said only once a refresh had replaced it, and
// one that was no JSON was written over without a copy.
TEST_F(FiatRateServiceTest, UnreadableRatesCacheIsSaidAtStartWithoutNetwork)
{
    for (const Damage& damage : damages()) {
        SCOPED_TRACE(damage.name);
        testing::TempDir dir;
        const fs::path cacheFile = dir / "data" / "Lomarin" / "fiat-rates.json";
        if (damage.unreadableMode && ::geteuid() == 0) {
            // Root reads a file of any mode: the row runs in a child that gave that up.
            auto child = testing::ChildProcess::start("rates-said-at-start-without-file-override",
                                                      {cacheFile.string(), damage.name});
            EXPECT_EQ(child.wait(), 0);
            continue;
        }
        EXPECT_EQ(saidAtStart(cacheFile, damage), "");
    }
}

using WindowStartTest = FiatRateServiceTest;

// The widget host starts with the session and reads first: it sets both damaged
// caches aside. Before, only its standard error said so, and the window's
// popovers said only that no quote was available. Later, the window's first
// read counted each copy as told, shown or not. Every start of the window now
// says each copy, and hands a holdings copy set aside elsewhere to the
// portfolio's views, until a notice has shown it.
TEST_F(WindowStartTest, CachesTheWidgetHostSetAsideAreSaidUntilShown)
{
    testing::TempDir dir;
    const fs::path rates = dir / "data" / "Lomarin" / "fiat-rates.json";
    const fs::path markets = rates.parent_path() / "markets.json";
    const fs::path holdings = rates.parent_path() / "portfolio-holdings.json";
    make(rates, damageNamed("not JSON"));
    make(markets, damageNamed("not JSON"));
    make(holdings, damageNamed("not JSON"));
    std::error_code error;
    const auto keptHoldings = SetAsideFiles::moveAside(holdings, noon, error);
    ASSERT_TRUE(keptHoldings) << error.message();
    const auto offlineMarkets = [](bool window) {
        MarketService::Options options;
        options.clock = std::make_shared<ManualClock>(noon);
        options.quotes = [](MarketHTTP&, std::stop_token) { return std::vector<MarketQuote>{}; };
        options.tellsCopiesSetAside = window;
        return options;
    };
    FiatRateService(rates, HttpClient::shared(), offline()).cached();
    MarketService(markets, HttpClient::shared(), offlineMarkets(false)).cached();
    const auto keptRates = testing::copiesSetAside(rates);
    const auto keptMarkets = testing::copiesSetAside(markets);
    ASSERT_EQ(keptRates.size(), 1u);
    ASSERT_EQ(keptMarkets.size(), 1u);

    struct Told {
        std::optional<SetAsideFile> prices;
        std::optional<SetAsideFile> rates;
        std::optional<SetAsideFile> holdings;
    };
    // One start of the window; `show` plays the notices the user sees.
    const auto windowStart = [&](bool show) -> std::optional<Told> {
        auto rateOptions = offline();
        rateOptions.tellsCopiesSetAside = true;
        PriceModel::Dependencies dependencies;
        dependencies.crypto = std::make_shared<MarketServicePrices>(
            std::make_shared<MarketService>(markets, HttpClient::shared(), offlineMarkets(true)));
        dependencies.rates = std::make_shared<FiatServicePrices>(
            std::make_shared<FiatRateService>(rates, HttpClient::shared(), std::move(rateOptions)));
        dependencies.clock = std::make_shared<ManualClock>(noon);
        PortfolioHistoryService::Options noDownloads;
        noDownloads.hosts = PortfolioHistorySource::Hosts{};
        PortfolioModel::Options inlineTasks;
        inlineTasks.runner = [](PortfolioModel::Task task) { task(); };
        const auto portfolio = std::make_shared<PortfolioModel>(
            std::make_shared<PortfolioStore>(holdings.parent_path(), dependencies.clock),
            std::make_shared<PortfolioHistoryService>(std::nullopt, HttpClient::shared(), noDownloads), inlineTasks);
        dependencies.portfolio = std::make_shared<PortfolioModelQuotes>(portfolio);
        PriceModel prices(std::move(dependencies));
        prices.start();
        // The start's read tells them before it starts a pass, or schedules one
        // when the caches that the last start wrote are fresh.
        if (!testing::processEventsUntil([&] { return prices.loading() || prices.scheduledPoll(); }))
            return std::nullopt;
        Told told{prices.unreadablePrices(), prices.unreadableRates(), {}};
        prices.stopPolling();
        testing::processEventsUntil([&] { return !prices.loading(); });
        waitForBackgroundWork();
        told.holdings = portfolio->state().holdingsSetAside;
        if (show) {
            for (const auto& copy : {told.prices, told.rates})
                if (copy) prices.noticeShown(*copy);
            if (told.holdings) portfolio->noticeShown(*told.holdings);
            waitForBackgroundWork();
        }
        return told;
    };

    const auto first = windowStart(false);
    ASSERT_TRUE(first) << "the price model never started";
    ASSERT_TRUE(first->rates);
    ASSERT_TRUE(first->prices);
    EXPECT_EQ(first->rates->keptAs, keptRates[0]);
    EXPECT_EQ(first->prices->keptAs, keptMarkets[0]);
    ASSERT_TRUE(first->holdings);
    EXPECT_EQ(first->holdings->keptAs, *keptHoldings);
    const auto dollar = MarketInstrument::fiat(FiatCurrency::usd);
    const auto bitcoin = MarketInstrument::crypto(CryptoAsset::btc);
    for (const bool fa : {false, true}) {
        SCOPED_TRACE(fa);
        const auto last = [&](const MarketInstrument& item) {
            return quoteInfoRows(item, MarketPriceDisplay::unavailable(), std::nullopt, fa, first->rates.has_value(),
                                 first->prices.has_value())
                .back();
        };
        EXPECT_EQ(last(dollar).kind, QuoteInfoRow::Kind::unreadableRates);
        EXPECT_EQ(last(bitcoin).kind, QuoteInfoRow::Kind::unreadablePrices);
        EXPECT_EQ(last(bitcoin).text, fa ? QString::fromUtf8("قیمت\u200cهای ذخیره\u200cشده خوانده نشد و کنار گذاشته شد.")
                                         : QStringLiteral("The saved prices could not be read and were set aside."));
    }

    // Quit before any notice was on screen: the next start says them all again.
    const auto unshown = windowStart(true);
    ASSERT_TRUE(unshown) << "the price model never started";
    ASSERT_TRUE(unshown->rates && unshown->prices && unshown->holdings);
    EXPECT_EQ(unshown->rates->keptAs, keptRates[0]);
    EXPECT_EQ(unshown->prices->keptAs, keptMarkets[0]);
    EXPECT_EQ(unshown->holdings->keptAs, *keptHoldings);

    const auto next = windowStart(false);
    ASSERT_TRUE(next) << "the price model never started";
    EXPECT_EQ(next->rates, std::nullopt);
    EXPECT_EQ(next->prices, std::nullopt);
    EXPECT_EQ(next->holdings, std::nullopt);
}

} // namespace
} // namespace tirak
