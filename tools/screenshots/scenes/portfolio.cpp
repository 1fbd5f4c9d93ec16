// The portfolio views: the card empty, full and narrow, the daily chart with
// an inspected day, the allocation with a chosen holding, the holdings sheet
// with an open editor, and the editor showing a refused quantity; the card
// and the sheet telling of a holdings or history file set aside, and the
// card offline right after its history was set aside.

#include "tools/screenshots/Scene.h"

#include "TirakCore/views/portfolio/PortfolioAllocationView.h"
#include "TirakCore/views/portfolio/PortfolioHistoryChart.h"
#include "TirakCore/views/portfolio/PortfolioHoldingEditor.h"
#include "TirakCore/views/portfolio/PortfolioHoldingsSheet.h"
#include "TirakCore/views/portfolio/PortfolioOverview.h"
#include "TirakCore/views/portfolio/PortfolioPreview.h"
#include "TirakCore/views/portfolio/PortfolioViewModel.h"
#include "TirakCore/views/prices/PriceFixture.h"

#include <QDir>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tirak::screenshots {
namespace {

// The lookup result is dereferenced unchecked, so the id must be one that fromID() knows; the
// scenes below pass USD, BTC and XAU.
MarketInstrument item(const char* id) { return *MarketInstrument::fromID(id); }

// A portfolio that keeps what is saved in memory.
PortfolioViewModel* portfolio(PortfolioModel::State state)
{
    // The model leaves here without a parent, so each caller has to give it one: framed() does so
    // for the cards and single views, and the two sheet scenes do it themselves.
    auto* model = new PortfolioViewModel(std::move(state), nullptr);
    return model;
}

// Puts a view and its model under one new root, which then owns both. The caller passes raw
// pointers and must not delete them afterwards. The model is required even when the view never saw
// it, because it is parented here without a null check.
std::unique_ptr<QWidget> framed(const SceneContext& c, QWidget* content, PortfolioViewModel* model)
{
    auto root = std::make_unique<QWidget>();
    root->setLayoutDirection(c.direction());
    root->setLocale(c.locale());
    auto* column = new QVBoxLayout(root.get());
    // The margins take 32 pixels from each dimension: a root of 360 by 118, as in the chart scene,
    // leaves the content 328 by 86.
    column->setContentsMargins(16, 16, 16, 16);
    content->setParent(root.get());
    column->addWidget(content);
    // The stretch takes the height left over, so the content stays at the top instead of being
    // spread over the whole picture.
    column->addStretch(1);
    // Parented after the content, so that when the root deletes its children in order, a view
    // built on the model goes before the model does.
    model->setParent(root.get());
    return root;
}

// A copy where a user's data folder keeps it, set aside three hours before the scenes' moment.
SetAsideFile keptCopy(const char* name)
{
    // Only paths are put together here; no file is read or written. For "portfolio-holdings.json"
    // the second path ends in "portfolio-holdings.json.unreadable-20260512T030000Z". The time
    // stamp is fixed text and does not follow the scene's clock, so it has to be changed by hand
    // if the scenes' moment moves.
    const std::filesystem::path folder = QDir::homePath().toStdString() + "/.local/share/Lomarin";
    return {folder / name, folder / (std::string(name) + ".unreadable-20260512T030000Z"), "not a document of its store"};
}

// Differs from the plain empty state in one field only, so a picture made from it can be compared
// directly with its counterpart without the set-aside file.
PortfolioModel::State emptySetAside()
{
    auto state = portfoliopreview::empty();
    state.holdingsSetAside = keptCopy("portfolio-holdings.json");
    return state;
}

// Dollars only, valued from the saved rates while offline, right after the
// history was set aside: no price backs a month's change.
PortfolioModel::State offlineWithoutHistory(Date now)
{
    // The holdings have to be filled in before the summary is calculated from them. The summary is
    // a stored result, so a later change to the holdings would not reach it.
    PortfolioModel::State state;
    state.holdings = {{item("USD"), *Decimal::parse("1200")}};
    // The rates are made for a moment 30 hours before now, while the summary below is calculated
    // at now. With now at 12:00, the rates date from 06:00 the day before, which is what makes
    // them old.
    const auto saved = pricefixture::snapshots(now - std::chrono::hours(30));
    // The empty history is passed on purpose: with no past prices to compare against, the summary
    // has only the present value to work from.
    state.summary = PortfolioSummary::calculate(state.holdings, saved->crypto, saved->fiat, PortfolioHistory::empty(), now);
    state.historySetAside = keptCopy("portfolio-market-history.json");
    state.version = 1;
    return state;
}

// Takes the state by value and moves it into the model, so nothing of it is left for the caller to
// read. A scene that needs the state's points afterwards builds its view by hand, as the inspected
// card does.
std::unique_ptr<QWidget> card(const SceneContext& c, PortfolioModel::State state)
{
    auto* model = portfolio(std::move(state));
    auto* view = new PortfolioOverview(*model, c.persian());
    return framed(c, view, model);
}

const SceneRegistrar cardEmpty{{"portfolio-card-empty", {720, 110},
                                [](const SceneContext& c) { return card(c, portfoliopreview::empty()); }}};

// The same state as the wide empty card; only the picture's size differs, so the narrow form has
// to come from the view itself.
const SceneRegistrar cardNarrowEmpty{{"portfolio-card-empty-narrow", {340, 160},
                                      [](const SceneContext& c) { return card(c, portfoliopreview::empty()); }}};

const SceneRegistrar cardEmptySetAside{{"portfolio-card-empty-set-aside", {720, 180},
                                        [](const SceneContext& c) { return card(c, emptySetAside()); }}};

const SceneRegistrar cardNarrowEmptySetAside{{"portfolio-card-empty-set-aside-narrow", {340, 260},
                                              [](const SceneContext& c) { return card(c, emptySetAside()); }}};

// The scene's own now is handed in, so the age of the rates stays 30 hours whatever moment the
// scenes are set to.
const SceneRegistrar cardOffline{{"portfolio-card-offline-no-history", {780, 330},
                                  [](const SceneContext& c) { return card(c, offlineWithoutHistory(c.now)); }}};

const SceneRegistrar cardFull{{"portfolio-card", {780, 300},
                               [](const SceneContext& c) { return card(c, portfoliopreview::full(c.now)); }}};

const SceneRegistrar cardWaiting{{"portfolio-card-waiting", {780, 260},
                                  [](const SceneContext& c) { return card(c, portfoliopreview::waiting()); }}};

const SceneRegistrar cardNarrow{{"portfolio-card-narrow", {380, 560},
                                 [](const SceneContext& c) { return card(c, portfoliopreview::full(c.now)); }}};

const SceneRegistrar cardInspected{{"portfolio-card-inspected", {780, 300}, [](const SceneContext& c) {
                                        // Kept as a named constant and copied into the model,
                                        // because its points are read again below to pick the
                                        // inspected day.
                                        const auto state = portfoliopreview::full(c.now);
                                        auto* model = portfolio(state);
                                        auto* view = new PortfolioOverview(*model, c.persian());
                                        view->setCurrency(PortfolioCurrency::toman);
                                        // The selection is a date, not an index, so it is taken
                                        // from the state's own points. Index 20 is the
                                        // twenty-first point; the preview state must hold at least
                                        // that many.
                                        view->chart()->setSelection(state.summary.points[20].date);
                                        return framed(c, view, model);
                                    }}};

// The chart gets its points directly and never sees the model, which is made only because framed()
// needs one to parent. The allocation scene does the same.
const SceneRegistrar chart{{"portfolio-chart", {360, 118}, [](const SceneContext& c) {
                                const auto state = portfoliopreview::full(c.now);
                                auto* model = portfolio(state);
                                auto* view = new PortfolioHistoryChart;
                                view->setData(state.summary.points, PortfolioCurrency::usd, c.persian(), false);
                                view->setSelection(state.summary.points[8].date);
                                return framed(c, view, model);
                            }}};

const SceneRegistrar allocation{{"portfolio-allocation", {340, 150}, [](const SceneContext& c) {
                                     const auto state = portfoliopreview::full(c.now);
                                     auto* model = portfolio(state);
                                     auto* view = new PortfolioAllocationView(c.persian());
                                     view->setSummary(state.summary);
                                     // The holding is chosen by its asset key after the summary is
                                     // set, since the summary is what brings in the holdings to
                                     // choose from.
                                     view->choose(PortfolioAllocationDial::Key::asset(item("BTC")));
                                     return framed(c, view, model);
                                 }}};

// The sheet is the top widget here, so framed() is passed by: there are no outer margins, and the
// scene sets no layout direction or locale on it.
const SceneRegistrar holdings{{"portfolio-holdings", {460, 540}, [](const SceneContext& c) {
                                   auto* model = portfolio(portfoliopreview::full(c.now));
                                   auto sheet = std::make_unique<PortfolioHoldingsSheet>(*model, c.persian());
                                   sheet->pressRow(item("BTC"));
                                   // Without this the model would have no owner, as the sheet was
                                   // only given a reference to it.
                                   model->setParent(sheet.get());
                                   // Naming the base type makes the lambda return the same pointer
                                   // type as the scenes that go through framed().
                                   return std::unique_ptr<QWidget>(std::move(sheet));
                               }}};

// No row is pressed, unlike in the scene above, because the state starts from the empty preview.
const SceneRegistrar holdingsSetAside{{"portfolio-holdings-set-aside", {460, 540}, [](const SceneContext& c) {
                                           auto* model = portfolio(emptySetAside());
                                           auto sheet = std::make_unique<PortfolioHoldingsSheet>(*model, c.persian());
                                           model->setParent(sheet.get());
                                           return std::unique_ptr<QWidget>(std::move(sheet));
                                       }}};

const SceneRegistrar editor{{"portfolio-editor", {420, 170}, [](const SceneContext& c) {
                                 auto* model = portfolio(portfoliopreview::full(c.now));
                                 auto* view = new PortfolioHoldingEditor(*model, item("XAU"), c.persian());
                                 // The order matters: the draft has to be in place before
                                 // saveDraft() tries it. The refusal comes from that attempt to
                                 // save the negative quantity, so without the call the picture
                                 // would show just a typed draft.
                                 view->setDraft(QStringLiteral("-2"));
                                 view->saveDraft();
                                 return framed(c, view, model);
                             }}};

} // namespace
} // namespace tirak::screenshots
