// The prices page carries the portfolio card over the application's portfolio.

#include "TirakApp/pricepages/PricesView.h"
#include "TirakApp/shell/Pages.h"
#include "TirakCore/testing/TestValues.h"
#include "TirakCore/views/portfolio/PortfolioOverview.h"

#include "ShellFixture.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace tirak {
namespace {

// Returns an empty history from each call, so the test needs no history source and the card's
// content comes from saved holdings.
class NoHistory final : public PortfolioHistoryProvider {
public:
    VersionedHistory cached() override { return {}; }
    VersionedHistory refresh(const InstrumentSet&, Date, std::stop_token) override { return {}; }
    VersionedHistory record(const FiatSnapshot&, Date) override { return {}; }
};

TEST(PortfolioCard, PricesPageShowsTheApplicationsPortfolio)
{
    testing::ShellFixture fixture;
    PortfolioModel::Options options;
    // Runs a task in the caller before returning, so there is no worker thread to wait for.
    options.runner = [](PortfolioModel::Task task) { task(); };
    // Set before make(), which reads the fixture's portfolio while it builds the state.
    fixture.portfolio = std::make_shared<PortfolioModel>(std::make_shared<PortfolioStore>(fixture.folder / "shared"),
                                                         std::make_shared<NoHistory>(), options);
    AppState& state = fixture.make("fa");
    // Declared after the fixture, so the page is destroyed before the state it was made over.
    std::unique_ptr<QWidget> page(makeWindowPage(Destination::prices, state));
    auto* prices = qobject_cast<PricesView*>(page.get());
    ASSERT_TRUE(prices);
    auto* card = qobject_cast<PortfolioOverview*>(prices->portfolioCard());
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isEmptyCard());
    EXPECT_EQ(card->layoutDirection(), Qt::RightToLeft);

    // A holding saved anywhere through the model reaches the card on the GUI thread.
    fixture.portfolio->save(testing::dec("2"), *MarketInstrument::fromID("EMAMI"));
    // The card may hear of the save through the event queue, so pending events run before the
    // check.
    QApplication::processEvents();
    EXPECT_FALSE(card->isEmptyCard());
}

TEST(PortfolioCard, NoCardWithoutTheRealPortfolio)
{
    // With the fixture's portfolio left null the result is no card at all, unlike the empty card
    // above.
    testing::ShellFixture fixture;
    AppState& state = fixture.make("en");
    EXPECT_FALSE(makePortfolioCard(state));
}

} // namespace
} // namespace tirak
