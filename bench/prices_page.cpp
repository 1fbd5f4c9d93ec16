// The prices page with every instrument (76 in five sections): opening it,
// shown and laid out with the cards in view made; opening it with the first
// paint of the cards in view, against a bare page of 76 cards of labels made
// and painted the same way; and one search keystroke regrouping them. Each
// should stay within one frame (16 ms).

#include "TirakApp/pricepages/PricesView.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/testing/AppFakes.h"
#include "TirakCore/tasks/TaskStore.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/views/kit/AppearanceSettings.h"
#include "TirakCore/views/prices/PriceFixture.h"
#include "TirakCore/views/testing/ViewTesting.h"
#include "Measuring.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QThreadPool>

#include <algorithm>

#include <functional>

#include <unistd.h>

using namespace tirak;

namespace {

using tirak::bench::median;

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


// What a window's first frame draws of the page.
void paint(QWidget& page)
{
    QImage frame(page.size() * page.devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(page.devicePixelRatioF());
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    page.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    benchmark::DoNotOptimize(frame.constBits());
}

// The anchor: a scrolling column of 76 cards of three labels, in four columns.
std::unique_ptr<QWidget> barePage()
{
    auto page = std::make_unique<QScrollArea>();
    page->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);
    for (int i = 0; i < 76; ++i) {
        auto* card = new QFrame;
        card->setFrameShape(QFrame::StyledPanel);
        card->setFixedHeight(MarketPriceTile::measures(false).height);
        auto* column = new QVBoxLayout(card);
        column->addWidget(new QLabel(QStringLiteral("Instrument %1").arg(i)));
        column->addWidget(new QLabel(QStringLiteral("1,234,567")));
        column->addWidget(new QLabel(QStringLiteral("+1.5%")));
        grid->addWidget(card, i / 4, i % 4);
    }
    page->setWidget(content);
    return page;
}

double timed(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Made, shown, laid out and painted, then thrown away (untimed); the project
// and the anchor alternate. first_ms is the first opening in this process,
// before any picture of the page was decoded here.
void BM_OpenAndPaintAgainstBarePage(benchmark::State& state)
{
    Sample& s = sample();
    std::vector<double> project;
    std::vector<double> anchor;
    const auto openAndPaint = [](const std::function<std::unique_ptr<QWidget>()>& make) {
        std::unique_ptr<QWidget> page;
        const double ms = timed([&] {
            page = make();
            page->setAttribute(Qt::WA_DontShowOnScreen);
            page->resize(1000, 800);
            page->show();
            settle(*page);
            paint(*page);
        });
        page.reset();
        return ms;
    };
    for (auto _ : state) {
        project.push_back(openAndPaint([&] { return std::make_unique<PricesView>(*s.state, s.services()); }));
        anchor.push_back(openAndPaint(barePage));
    }
    state.counters["first_ms"] = project.front();
    state.counters["project_ms"] = median(project);
    state.counters["anchor_ms"] = median(anchor);
    state.counters["ratio"] = median(anchor) > 0 ? median(project) / median(anchor) : 0;
}
BENCHMARK(BM_OpenAndPaintAgainstBarePage)->Iterations(15)->Unit(benchmark::kMillisecond);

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

int main(int argc, char** argv)
{
    // Pictures processed on disk go to a cache of the benchmark's own, kept
    // between runs: a second run opens the page as a second start would.
    const QByteArray cache = QDir::tempPath().toUtf8() + "/tirak-bench-prices-cache";
    ::setenv("XDG_CACHE_HOME", cache.constData(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
