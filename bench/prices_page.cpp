// The prices page with every instrument (76 in five sections): opening it,
// shown and laid out with the cards in view made, and one search keystroke
// regrouping them. Each should stay within one frame (16 ms).

#include "TirakApp/pricepages/PricesView.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/testing/AppFakes.h"
#include "TirakCore/tasks/TaskStore.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/views/kit/AppearanceSettings.h"
#include "TirakCore/views/prices/PriceFixture.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QThreadPool>

#include <unistd.h>

using namespace tirak;

namespace {

class FixedClock final : public AppClock {
public:
    Date now() const override { return pricefixture::moment(); }
    TimeZoneID zone() const override { return TimeZoneID{"Asia/Tehran"}; }
};

struct Sample {
    testing::TempDir folder;
    Preferences preferences{folder / "shared.json"};
    AppearanceSettings appearance{preferences,
                                  {QStringLiteral("app.tirak.bench.NoPortal%1").arg(::getpid()),
                                   QStringLiteral("/org/freedesktop/portal/desktop")}};
    std::unique_ptr<AppState> state;

    Sample()
    {
        viewtesting::application();
        preferences.set(AppState::languageKey, std::string("fa"));
        auto widgets = std::make_shared<testing::RecordingWidgetReloads>();
        AppState::Dependencies dependencies;
        dependencies.preferences = &preferences;
        dependencies.tasks = std::make_shared<SqliteTaskBoard>(TaskStore(folder / "tasks.sqlite"));
        dependencies.widgets = widgets;
        dependencies.clock = std::make_shared<FixedClock>();
        dependencies.followTaskChanges = false;
        PriceModel::Dependencies prices;
        prices.crypto = std::make_shared<testing::FakeCrypto>();
        prices.rates = std::make_shared<testing::FakeRates>();
        prices.widgets = widgets;
        const auto snapshots = pricefixture::snapshots();
        prices.initial = snapshots->crypto;
        prices.initialFiat = snapshots->fiat;
        dependencies.prices = new PriceModel(std::move(prices));
        state = std::make_unique<AppState>(std::move(dependencies));
    }
    ~Sample()
    {
        state.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    PricePageServices services()
    {
        PricePageServices services;
        services.defaults = &preferences;
        services.appearance = &appearance;
        services.clock = std::make_shared<ManualClock>(pricefixture::moment());
        return services;
    }
};

Sample& sample()
{
    static Sample shared;
    return shared;
}

// Laid out as the first frame would be.
void settle(QWidget& page)
{
    for (QWidget* child : page.findChildren<QWidget*>())
        if (child->layout()) child->layout()->activate();
}

void BM_OpenPricesPage(benchmark::State& state)
{
    Sample& s = sample();
    for (auto _ : state) {
        auto page = std::make_unique<PricesView>(*s.state, s.services());
        page->setAttribute(Qt::WA_DontShowOnScreen);
        page->resize(1000, 800);
        page->show();
        settle(*page);
        benchmark::DoNotOptimize(page->sections().size());
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenPricesPage)->Unit(benchmark::kMillisecond);

void BM_SearchKeystroke(benchmark::State& state)
{
    Sample& s = sample();
    PricesView page(*s.state, s.services());
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(1000, 800);
    page.show();
    settle(page);
    bool typed = false;
    for (auto _ : state) {
        // One character typed, then taken back: every pass regroups all sections.
        page.searchField()->setText(typed ? QString() : QStringLiteral("d"));
        typed = !typed;
        settle(page);
        benchmark::DoNotOptimize(page.sections().size());
    }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
