// The legacy workspace of compatibility mode: the language choice and every
// page, on 22 Ordibehesht 1405 with a few tasks, a holding, the fixture
// prices and the price detail sheets of a currency and an index, without and
// with the house banner.

#include "tools/screenshots/Scene.h"
#include "tools/screenshots/SceneStandIns.h"
#include "tools/screenshots/SceneState.h"

#include "TirakApp/calendar/DayPricesSlot.h"
#include "TirakApp/campaigns/AppCampaignBanner.h"
#include "TirakApp/legacy/LegacyMarketDetail.h"
#include "TirakApp/legacy/LegacyWorkspace.h"
#include "TirakApp/note/QuickNote.h"
#include "TirakApp/state/AppState.h"
#include "TirakCore/history/MarketHistorySeries.h"
#include "TirakCore/portfolio/PortfolioModel.h"
#include "TirakCore/views/prices/PriceFixture.h"

#include <QApplication>
#include <QDir>
#include <QVBoxLayout>

#include <chrono>
#include <map>
#include <thread>

namespace tirak::screenshots {
namespace {

// Dereferences the result without a check, so it is meant for constants known to be real Persian
// dates. An invalid one would leave the optional empty and the dereference undefined.
CivilDay day(int y, int m, int d) { return *CivilDay::validated(y, m, d); }

// Returns the same snapshot from cached() and refresh(), so a refresh can't change the pictured
// prices, whatever the flag or the stop token says.
class FixtureCrypto final : public CryptoPriceSource {
public:
    explicit FixtureCrypto(MarketSnapshot snapshot) : snapshot_(std::move(snapshot)) {}
    MarketSnapshot cached() override { return snapshot_; }
    MarketSnapshot refresh(bool, std::stop_token) override { return snapshot_; }

private:
    MarketSnapshot snapshot_;
};

// Works like FixtureCrypto for currency rates; the board refresh gives the same snapshot too.
class FixtureRates final : public RatePriceSource {
public:
    explicit FixtureRates(FiatSnapshot snapshot) : snapshot_(std::move(snapshot)) {}
    FiatSnapshot cached() override { return snapshot_; }
    FiatSnapshot refresh(bool, std::stop_token) override { return snapshot_; }
    FiatSnapshot refreshBoard(bool, std::stop_token) override { return snapshot_; }

private:
    FiatSnapshot snapshot_;
};

// Answers with an empty history in each case, and record() discards what it is given, so the
// portfolio stands on its holdings and current quotes alone.
class NoHistory final : public PortfolioHistoryProvider {
public:
    VersionedHistory cached() override { return {}; }
    VersionedHistory refresh(const InstrumentSet&, Date, std::stop_token) override { return {}; }
    VersionedHistory record(const FiatSnapshot&, Date) override { return {}; }
};

// Owns everything the workspace stands on, in a folder of its own.
class Sample : public QWidget {
public:
    // Builds the data first (preferences, note, tasks, portfolio), then the models over it, then
    // the options for the workspace. The workspace itself is not made here: callers may still
    // change state and options, and then pass their widget to hold().
    Sample(const SceneContext& c, const char* language)
    {
        // Numbers the folders legacy-scene-1, legacy-scene-2 and so on, so that tasks, notes and
        // holdings saved for one scene don't turn up in the next.
        static int counter = 0;
        const QString folder = QDir::homePath() + QStringLiteral("/legacy-scene-%1").arg(++counter);
        QDir().mkpath(folder);
        const std::filesystem::path base = folder.toStdString();
        preferences_ = std::make_unique<Preferences>(base / "shared.json");
        // A null language leaves the key unset, which is how the welcome scene gets the language
        // choice instead of a page.
        if (language) preferences_->set("language", language);
        note_ = std::make_unique<QuickNote>(std::make_shared<Preferences>(base / "app.json"));
        note_->setText(QString::fromUtf8(c.persian() ? "خرید نان و شیر\nتماس با بانک" : "Buy bread and milk\nCall the bank"));

        auto widgets = std::make_shared<QuietWidgets>();
        auto board = std::make_shared<SqliteTaskBoard>(TaskStore(base / "tasks.sqlite"));
        const bool fa = c.persian();
        // The pictured day is 22 Ordibehesht, so this task is due in three days and the report
        // below tomorrow; the other two have no date.
        board->add(fa ? "تمدید بیمه ماشین" : "Renew the car insurance", TaskColumn::todo, day(1405, 2, 25));
        board->add(fa ? "خرید هدیه تولد" : "Buy a birthday present", TaskColumn::todo, std::nullopt);
        board->add(fa ? "گزارش ماهانه" : "Monthly report", TaskColumn::inProgress, day(1405, 2, 23));
        board->add(fa ? "پرداخت قبض برق" : "Pay the power bill", TaskColumn::done, std::nullopt);

        // One set of fixture prices feeds the price model and the portfolio, so the amounts on the
        // different pages agree.
        const auto snapshots = pricefixture::snapshots(c.now);
        // The last option runs a task right where it is handed over, so work passed to it is
        // finished before the next line here.
        portfolio_ = std::make_shared<PortfolioModel>(std::make_shared<PortfolioStore>(base), std::make_shared<NoHistory>(),
                                                      PortfolioModel::Options{c.clock, [](auto task) { task(); }});
        portfolio_->save(*Decimal::parse("1200"), MarketInstrument::fiat(FiatCurrency::usd));
        portfolio_->save(*Decimal::parse("2"), MarketInstrument::metal(MetalAsset::emami));

        AppState::Dependencies dependencies;
        dependencies.preferences = preferences_.get();
        dependencies.tasks = board;
        dependencies.widgets = widgets;
        dependencies.clock = std::make_shared<FixedClock>(c.now);
        dependencies.followTaskChanges = false;
        PriceModel::Dependencies prices;
        prices.crypto = std::make_shared<FixtureCrypto>(snapshots->crypto);
        prices.rates = std::make_shared<FixtureRates>(snapshots->fiat);
        prices.widgets = widgets;
        prices.portfolio = std::make_shared<PortfolioModelQuotes>(portfolio_);
        prices.clock = c.clock;
        // Handing over the snapshots as initial values gives the model prices from the start,
        // before a first refresh.
        prices.initial = snapshots->crypto;
        prices.initialFiat = snapshots->fiat;
        dependencies.prices = new PriceModel(std::move(prices));
        PersonalCalendars::Dependencies calendars;
        calendars.store = std::make_shared<NoEvents>();
        calendars.preferences = preferences_.get();
        calendars.widgets = widgets;
        // The same clock object as AppState's, so both agree on which day is today.
        calendars.clock = dependencies.clock;
        calendars.noticeDelay = std::chrono::milliseconds(0);
        dependencies.calendars = new PersonalCalendars(std::move(calendars));
        state = new AppState(std::move(dependencies), this);
        // The holdings were saved without prices; this gives the portfolio the quotes it values
        // them with, directly and not by way of a refresh.
        portfolio_->updateQuotes(snapshots->crypto, snapshots->fiat, c.now);

        CalendarMarketSummaryModel::Options dayPrices;
        dayPrices.clock = c.clock;
        // The day is ignored, so whichever day is chosen shows the same prices.
        dayPrices.fetch = [](const CivilDay&, const std::vector<MarketInstrument>& items, std::stop_token) {
            using Value = CalendarMarketPrices::Value;
            const std::map<std::string, Value> sample{
                {"USD", Value{*Decimal::parse("100850"), "IRT", Value::Method::average}},
                {"EMAMI", Value{*Decimal::parse("84100000"), "IRT", Value::Method::average}},
                {"GOLD18K", Value{*Decimal::parse("8390000"), "IRT", Value::Method::average}},
                {"BTC", Value{*Decimal::parse("100120.5"), "USDT", Value::Method::average}},
            };
            CalendarMarketPrices::Prices found;
            // Instruments without a sample are left out of the result, not given a zero price.
            for (const MarketInstrument& item : items)
                if (const auto it = sample.find(item.id()); it != sample.end()) found.emplace(item, it->second);
            return found;
        };
        // These options are reached through a static function and so are shared by the whole
        // program. They must be set before a workspace is built, and each new Sample replaces
        // them.
        DayPricesSlot::options() = dayPrices;

        options.sharedDefaults = preferences_.get();
        options.note = note_.get();
        options.clock = std::make_shared<FixedClock>(c.now);
        // Off by default here; detail() switches it on for the scenes with a banner.
        options.campaignBanners = false;
        // Captures the moment by value, because the chart may ask for its history after the
        // context reference is gone.
        options.historyChart.model.fetch = [now = c.now](const MarketInstrument& item, MarketHistoryRange range,
                                                         const std::optional<std::string>&, std::stop_token) {
            return fixtureHistory(item, range, now);
        };
        options.historyChart.clock = c.clock;

        auto* layout = new QVBoxLayout(this);
        // No margins, so the held widget fills the scene's full size.
        layout->setContentsMargins(0, 0, 0, 0);
    }

    // Needs the layout from the constructor. Adding the widget also makes this Sample its parent,
    // and so its owner.
    void hold(QWidget* content) { layout()->addWidget(content); }

    AppState* state = nullptr;
    // Public because detail() still changes it. Changes have to come before the LegacyWorkspace is
    // constructed with it.
    LegacyWorkspace::Options options;

private:
    std::unique_ptr<Preferences> preferences_;
    std::unique_ptr<QuickNote> note_;
    std::shared_ptr<PortfolioModel> portfolio_;
};

// Shown before the picture is taken, so lazily loading panels (day prices,
// the chart) have their data; they would start again if hidden.
void settle(QWidget& widget, QSize size)
{
    presentScene(widget, size);
    // The wait runs its full 1.5 seconds with no early exit, so each legacy scene takes at least
    // that long. The steady clock keeps it right even if the system time is changed meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < deadline) {
        // Events have to be handled by hand here, as no event loop is running in this wait;
        // otherwise queued results and repaints would not reach the widgets. The short sleep after
        // it keeps the loop from using a whole core.
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

const QSize windowSize{720, 640};

// Builds the data, opens the page, then lets the workspace load. The returned Sample owns
// everything pictured.
std::unique_ptr<QWidget> workspace(const SceneContext& c, const char* language, Destination page)
{
    auto sample = std::make_unique<Sample>(c, language);
    // Navigation comes first, so the workspace is built with the wanted page already current.
    sample->state->navigate(page, false);
    sample->hold(new LegacyWorkspace(*sample->state, sample->options));
    settle(*sample, windowSize);
    return sample;
}

// Pictures a price detail sheet alone, with the house banner if asked for. The id must be one that
// fromID knows, because its result is dereferenced unchecked.
std::unique_ptr<QWidget> detail(const SceneContext& c, const char* id, bool banner = false)
{
    auto sample = std::make_unique<Sample>(c, c.persian() ? "fa" : "en");
    if (banner) {
        // A server with no campaign: the slot shows the house banner.
        sample->options.campaignBanners = true;
        // Replaces how the workspace makes its banner slot. The clock is captured by value, since
        // the function is kept in the options after the context is gone.
        sample->options.banner = [clock = c.clock](BannerPlacement placement, bool fa, QWidget* parent) {
            auto* slot = new AppCampaignBanner(placement, fa, std::make_shared<NoBannerOffers>(), clock,
                                               std::make_shared<StillTimers>(), parent);
            slot->setDefaultBannerEnabled(true);
            slot->model().setConnected(true);
            slot->model().setWindowVisible(true);
            return slot;
        };
    }
    // The sheet reads its state through a workspace, which is not pictured.
    auto* space = new LegacyWorkspace(*sample->state, sample->options, sample.get());
    // The workspace is a child of the sample and would be shown along with it, on top of or beside
    // the sheet, if it weren't hidden explicitly.
    space->hide();
    const MarketInstrument item = *MarketInstrument::fromID(id);
    auto* sheet = new LegacyMarketDetail(item, *space);
    // Direction and locale are set on the sheet itself, as its parent will be the plain Sample and
    // not the workspace.
    sheet->setLayoutDirection(c.direction());
    sheet->setLocale(c.locale());
    sample->hold(sheet);
    // The size here follows from the instrument, while the registrars below state theirs as
    // numbers, so a change to either calls for a look at the other.
    settle(*sample, LegacyMarketDetail::sheetSize(item));
    return sample;
}

const char* languageOf(const SceneContext& c) { return c.persian() ? "fa" : "en"; }

const SceneRegistrar welcome{
    {"legacy-welcome", windowSize, [](const SceneContext& c) { return workspace(c, nullptr, Destination::calendar); }}};

// The name is used twice: as text in the scene's name and joined to page_ for the variable. So
// LEGACY_PAGE(board, Destination::board) defines page_board for the scene "legacy-board". The
// joined page_ is a separate token and isn't replaced by the page parameter. The semicolon is part
// of the macro, so the uses below have none.
#define LEGACY_PAGE(name, page)                                                                                    \
    const SceneRegistrar page_##name{{"legacy-" #name, windowSize,                                               \
                                      [](const SceneContext& c) { return workspace(c, languageOf(c), page); }}};
LEGACY_PAGE(calendar, Destination::calendar)
LEGACY_PAGE(board, Destination::board)
LEGACY_PAGE(prices, Destination::prices)
LEGACY_PAGE(converter, Destination::converter)
LEGACY_PAGE(tools, Destination::tools)

const SceneRegistrar detailCurrency{
    {"legacy-detail-currency", {440, 570}, [](const SceneContext& c) { return detail(c, "USD"); }}};
// The index sheet is registered at 355 high, against 570 for the currency.
const SceneRegistrar detailIndex{
    {"legacy-detail-index", {440, 355}, [](const SceneContext& c) { return detail(c, "IR-TEDPIX"); }}};
// Same size as the scene without the banner, so the banner has to find its room inside the sheet.
const SceneRegistrar detailCurrencyBanner{
    {"legacy-detail-currency-banner", {440, 570}, [](const SceneContext& c) { return detail(c, "USD", true); }}};
const SceneRegistrar detailIndexBanner{
    {"legacy-detail-index-banner", {440, 355}, [](const SceneContext& c) { return detail(c, "IR-TEDPIX", true); }}};

} // namespace
} // namespace tirak::screenshots
