/*
 * Constructs the widgets shown by the main window and the status panel and connects them to the
 * application state. Most factories just pass the state on to a constructor; the market and
 * portfolio factories also push the current values in once and then again on each change signal.
 * The widgets are created without a parent, so the caller takes ownership by placing them in a
 * layout or stack.
 */
#include "TirakApp/shell/Pages.h"

#include "TirakApp/board/KanbanBoard.h"
#include "TirakApp/calculator/QuickCalculatorView.h"
#include "TirakApp/calendar/CalendarPage.h"
#include "TirakApp/calendar/ConverterPage.h"
#include "TirakApp/calendar/StatusCalendar.h"
#include "TirakApp/note/QuickNote.h"
#include "TirakApp/note/QuickNoteView.h"
#include "TirakApp/pricepages/PricesView.h"
#include "TirakApp/settings/ToolsPage.h"
#include "TirakApp/shell/ShellTables.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/style/Headings.h"
#include "TirakCore/storage/SharedSpace.h"
#include "TirakCore/views/kit/AppearanceSettings.h"
#include "TirakCore/views/portfolio/PortfolioOverview.h"
#include "TirakCore/views/portfolio/PortfolioViewModel.h"
#include "TirakCore/views/prices/PopoverMarkets.h"

#include <QVBoxLayout>

namespace tirak {

// The heading comes first and the stretch after it takes the remaining height, which holds the
// heading at the top in both sizes.
HeadingPage::HeadingPage(const QString& title, bool compact, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    if (compact) {
        layout->setContentsMargins(16, 12, 16, 12);
        layout->addWidget(new ScenicHeading(title, 17, QFont::DemiBold));
    } else {
        layout->setContentsMargins(28, 24, 28, 24);
        layout->addWidget(new PageHeading(title));
    }
    layout->addStretch();
}

namespace {

// Main window pages.
QWidget* calendarPage(AppState& state) { return new CalendarPage(state); }
QWidget* boardPage(AppState& state) { return new KanbanBoard(state, false); }
QWidget* pricesPage(AppState& state)
{
    auto* page = new PricesView(state, PricePageServices::production(state));
    // The card is optional: makePortfolioCard() gives null when there is no portfolio model, and
    // the page then goes without one.
    if (QWidget* card = makePortfolioCard(state)) page->setPortfolioCard(card);
    return page;
}
QWidget* converterPage(AppState& state) { return new ConverterPage(state); }
QWidget* toolsPage(AppState& state) { return new ToolsPage(state); }

} // namespace

QWidget* makeWindowPage(Destination destination, AppState& state)
{
    QWidget* page = nullptr;
    // A new destination needs its own case that sets the page, because the object name is set
    // through that pointer right after the switch.
    switch (destination) {
    case Destination::calendar:
        page = calendarPage(state);
        break;
    case Destination::board:
        page = boardPage(state);
        break;
    case Destination::prices:
        page = pricesPage(state);
        break;
    case Destination::converter:
        page = converterPage(state);
        break;
    case Destination::tools:
        page = toolsPage(state);
        break;
    }
    page->setObjectName(QStringLiteral("page.") + QString::fromUtf8(rawValue(destination)));
    return page;
}

QWidget* makePanelCalendar(AppState& state)
{
    return new StatusCalendar(state);
}

QWidget* makePopoverMarkets(AppState& state, bool showsDivider)
{
    auto* markets = new PopoverMarkets(state.fa(), showsDivider, 3, Clock::system(), state.preferences(),
                                       AppearanceSettings::instance());
    // Snapshot and fiat prices travel together in one new shared object, so a change of either one
    // sends both again.
    const auto feedPrices = [&state, markets] {
        markets->setPrices(std::make_shared<PriceSnapshots>(PriceSnapshots{state.prices().snapshot(), state.prices().fiat()}));
    };
    const auto feedFavorites = [&state, markets] { markets->setFavorites(state.marketFavorites().items); };
    // The signals report later changes only, so the values already held are fed in by hand first.
    feedPrices();
    feedFavorites();
    // With the view as context object these connections end when it is destroyed, so the captured
    // pointer is not used after a panel rebuild.
    QObject::connect(&state.prices(), &PriceModel::snapshotChanged, markets, feedPrices);
    QObject::connect(&state.prices(), &PriceModel::fiatChanged, markets, feedPrices);
    QObject::connect(&state, &AppState::marketFavoritesChanged, markets, feedFavorites);
    QObject::connect(markets, &PopoverMarkets::openInstrument, &state, [&state](const MarketInstrument& item) {
        // The instrument is chosen before navigating, so the selection is already in the state
        // when the prices page is asked for.
        state.setSelectedInstrument(item);
        state.navigate(Destination::prices, true);
    });
    // Shows the prices page with nothing selected.
    QObject::connect(markets, &PopoverMarkets::choosePricesRequested, &state,
                     [&state] { state.navigate(Destination::prices, true); });
    return markets;
}

QWidget* makePortfolioCard(AppState& state)
{
    const auto model = state.prices().portfolio();
    if (!model) return nullptr;
    auto* portfolio = new PortfolioViewModel(model);
    auto* card = new PortfolioOverview(*portfolio, state.fa());
    // The card works on a reference to the view model, so the model has to be made first and can
    // be parented only now. As a child it is deleted by the QWidget destructor, after the card's
    // own destructor has run, so the reference holds until then.
    portfolio->setParent(card);
    AppearanceSettings& appearance = AppearanceSettings::instance();
    const auto look = [card, &appearance] {
        card->setAccessibilityLook(appearance.state().reduceTransparency, appearance.state().increasedContrast);
    };
    // Applied once by hand, since the changed signal covers only what happens after the
    // connection.
    look();
    QObject::connect(&appearance, &AppearanceSettings::changed, card, look);
    return card;
}

QWidget* makeCompactBoard(AppState& state)
{
    return new KanbanBoard(state, true);
}

QWidget* makeQuickCalculator(AppState& state, QuickCalculator& calculator)
{
    return new QuickCalculatorView(calculator, state.fa(), standardCalculatorKeys());
}

QWidget* makeQuickNote(AppState& state)
{
    return new QuickNoteView(QuickNote::shared(), state.fa());
}

} // namespace tirak
