// The prices page (cards and list) over its scenery, the panel's favourite
// prices, a price detail sheet and its share sheet, all over the fixture
// snapshot that holds every kind of price.

#include "tools/screenshots/Scene.h"
#include "tools/screenshots/SceneState.h"
#include "tools/screenshots/SceneStandIns.h"

#include "TirakApp/campaigns/AppCampaignBanner.h"
#include "TirakApp/pricepages/MarketDetail.h"
#include "TirakApp/pricepages/PricesView.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/style/DesktopSurfaces.h"
#include "TirakApp/style/LayeredView.h"
#include "TirakCore/history/MarketHistorySeries.h"
#include "TirakCore/tasks/TaskStore.h"
#include "TirakCore/tools/MarketShareContent.h"
#include "TirakCore/views/kit/AppearanceSettings.h"
#include "TirakCore/views/portfolio/PortfolioOverview.h"
#include "TirakCore/views/portfolio/PortfolioPreview.h"
#include "TirakCore/views/portfolio/PortfolioViewModel.h"
#include "TirakCore/views/common/AnchoredPopover.h"
#include "TirakCore/views/prices/MarketQuoteInfoButton.h"
#include "TirakCore/views/prices/MarketShareSheet.h"
#include "TirakCore/views/prices/PopoverMarkets.h"
#include "TirakCore/views/prices/PriceFixture.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QThreadPool>

#include <cmath>

#include <thread>

#include <unistd.h>

namespace tirak::screenshots {
namespace {

// The application state of the pictures, owned by the scene's outer widget.
using Sample = SceneState;

// Builds the state under the given owner and returns a reference to it, valid only while that
// owner lives. The two callbacks are the places where a scene's needs enter: one fills in
// preferences and appearance, the other the price model's clock and first prices.
Sample& sample(const SceneContext& c, QWidget& owner, bool listLayout = false)
{
    SceneStateOptions options;
    options.prepare = [listLayout](SceneState& scene) {
        // The choice between cards and list travels as a stored preference, not as an argument to
        // the page, so it has to be written before the page is built.
        scene.preferences->set(PricesView::listLayoutKey, listLayout);
        // The process id makes a bus name of its own, for example NoPortal4242 for process 4242,
        // in place of the desktop's real settings portal. The light or dark setting of the machine
        // taking the pictures therefore does not reach them.
        scene.appearance = std::make_unique<AppearanceSettings>(
            *scene.preferences,
            AppearanceSettings::Portal{QStringLiteral("app.tirak.screenshots.NoPortal%1").arg(::getpid()),
                                       QStringLiteral("/org/freedesktop/portal/desktop")});
    };
    options.prices = [&c](PriceModel::Dependencies& prices) {
        // Clock and prices share the scene's moment, so the ages shown are the same in every run.
        prices.clock = c.clock;
        const auto snapshots = pricefixture::snapshots(c.now);
        prices.initial = snapshots->crypto;
        prices.initialFiat = snapshots->fiat;
    };
    return makeSceneState(c, owner, options);
}

// Hands out plain pointers into the sample, so the sample must outlive whatever receives these
// services. The appearance object exists only after sample() has run its prepare step.
PricePageServices services(const SceneContext& c, Sample& sample)
{
    PricePageServices services;
    services.defaults = sample.preferences.get();
    services.appearance = sample.appearance.get();
    services.clock = c.clock;
    // Answers at once from the fixture, ignoring the text argument and the stop token. The moment
    // is copied into the lambda, because the call comes after this function has returned.
    services.history.fetch = [now = c.now](const MarketInstrument& item, MarketHistoryRange range,
                                           const std::optional<std::string>&, std::stop_token) {
        return fixtureHistory(item, range, now);
    };
    // Holds a copy of the whole context for the same reason: a view calls this later. The new slot
    // is given the caller's parent, which then owns it.
    services.banner = [c](bool fa, QWidget* parent) {
        auto* slot = new AppCampaignBanner(BannerPlacement::priceDetail, fa, std::make_shared<NoBannerOffers>(), c.clock,
                                           std::make_shared<StillTimers>(), parent);
        // The default banner is switched on and the model is told that it is connected and its
        // window visible, so these conditions are set by hand and do not depend on the machine.
        slot->setDefaultBannerEnabled(true);
        slot->model().setConnected(true);
        slot->model().setWindowVisible(true);
        return slot;
    };
    return services;
}

// Shows the widget, then runs the event loop 40 times with a pause of 2 ms, so at least 80 ms pass
// for timers, queued calls and layout to finish. Call it last, once the widget tree is complete;
// whatever is added afterwards gets no such time.
void settle(QWidget& outer, QSize size)
{
    presentScene(outer, size);
    for (int turn = 0; turn < 40; ++turn) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void favorites(AppState& state, std::initializer_list<const char*> ids)
{
    // Walks a copy, because toggling changes the very list being read. Each present favourite is
    // toggled off, which leaves the list empty.
    for (const MarketInstrument& item : std::vector<MarketInstrument>(state.marketFavorites().items))
        state.toggleFavorite(item);
    // Starting from an empty list, each toggle adds. With USD and BTC present and only "USD" asked
    // for, both go off and USD comes back. An id given twice would be toggled off again, so the
    // ids must be distinct, and known to fromID().
    for (const char* id : ids) state.toggleFavorite(*MarketInstrument::fromID(id));
}

// The state is made first, under the outer widget, and its favourites are set before the page is
// built on it. The page is the last layer, so it lies over the backdrop and the scenery.
std::unique_ptr<QWidget> pricesPage(const SceneContext& c, bool list, QSize size, const QString& query = {})
{
    auto outer = std::make_unique<QWidget>();
    outer->setLocale(c.locale());
    outer->setLayoutDirection(c.direction());
    Sample& s = sample(c, *outer, list);
    favorites(*s.state, {"USD", "EUR", "BTC", "GOLD18K", "EMAMI", "XAU", "IR-TEDPIX"});
    auto* root = new LayeredView(outer.get());
    root->addLayer(new WorkspaceBackdrop(false));
    root->addLayer(new SceneryView(scene(Destination::prices, TirakTheme::iran), false));
    auto* page = new PricesView(*s.state, services(c, s));
    // The page as a holder sees it: the portfolio card above the prices.
    auto* holdings = new PortfolioViewModel(portfoliopreview::full(c.now), nullptr, page);
    page->setPortfolioCard(new PortfolioOverview(*holdings, c.persian()));
    page->setQuery(query);
    root->addLayer(page);
    // The outer widget has no layout, so it would not size its child; the root gets the same size
    // explicitly.
    root->resize(size);
    settle(*outer, size);
    return outer;
}

// The favourites go straight to the view and not through the application state, so favorites() is
// not needed. The sample is here for its preferences and appearance.
std::unique_ptr<QWidget> panelFavorites(const SceneContext& c)
{
    auto outer = std::make_unique<QWidget>();
    outer->setLocale(c.locale());
    outer->setLayoutDirection(c.direction());
    Sample& s = sample(c, *outer);
    auto* root = new LayeredView(outer.get());
    root->addLayer(new WorkspaceBackdrop(true));
    auto* markets = new PopoverMarkets(c.persian(), true, 3, c.clock, *s.preferences, *s.appearance);
    markets->setPrices(pricefixture::snapshots(c.now));
    markets->setFavorites(
        {*MarketInstrument::fromID("USD"), *MarketInstrument::fromID("EUR"), *MarketInstrument::fromID("BTC"),
         *MarketInstrument::fromID("GOLD18K"), *MarketInstrument::fromID("EMAMI"), *MarketInstrument::fromID("XAU"),
         *MarketInstrument::fromID("IR-TEDPIX"), *MarketInstrument::fromID("AAPL"), *MarketInstrument::fromID("CAD")});
    root->addLayer(markets);
    // The size stands here, in settle() and in the scene's registration; the three have to stay
    // equal.
    root->resize(520, 330);
    settle(*outer, {520, 330});
    return outer;
}

// Returns the sheet itself as the top widget. The sample therefore needs an owner of its own, the
// holder, which is never shown.
std::unique_ptr<QWidget> detail(const SceneContext& c, const char* id, QSize size)
{
    auto holder = std::make_unique<QWidget>();
    Sample& s = sample(c, *holder);
    // Leaves the dollar as the only favourite, so the dollar sheet shows a favourite item and the
    // index sheet one that is not.
    favorites(*s.state, {"USD"});
    const MarketInstrument item = *MarketInstrument::fromID(id);
    // The quote and the time of the last check are both read from the sample's price model, the
    // same state the sheet is given, so the two cannot disagree.
    const PriceModel& prices = s.state->prices();
    auto sheet = std::make_unique<MarketDetail>(
        item, *s.state, MarketPriceDisplay::quote(item, prices.snapshot(), prices.fiat(), c.now, c.persian()),
        prices.lastChecked(item), c.now, services(c, s), nullptr);
    // The sample lives as long as the sheet.
    QObject::connect(sheet.get(), &QObject::destroyed, [raw = holder.release()] { delete raw; });
    settle(*sheet, size);
    return sheet;
}

// A coin's quote popover without a quote, its saved prices set aside: the
// popover as a plain window, its anchor hidden inside it.
std::unique_ptr<QWidget> unquotedInfo(const SceneContext& c)
{
    auto holder = std::make_unique<QWidget>();
    holder->setLocale(c.locale());
    holder->setLayoutDirection(c.direction());
    auto* button = new MarketQuoteInfoButton(*MarketInstrument::fromID("BTC"), MarketPriceDisplay::unavailable(),
                                             c.now - std::chrono::minutes(4), c.now, c.persian(), holder.get());
    // Only that there is a copy shows; its path is said in no popover.
    button->setUnreadablePrices(SetAsideFile{"markets.json", "markets.json.unreadable-20261214T090000Z", "damaged"});
    // Hidden before the holder is shown, so the button serves only to make the popover and leaves
    // no trace in the picture.
    button->hide();
    AnchoredPopover* popover = button->makePopover();
    // The plain widget flag turns the popover from a window of its own into a child drawn inside
    // the holder. Reparenting also hides a widget, which is why show() has to follow.
    popover->setParent(holder.get(), Qt::Widget);
    popover->setAttribute(Qt::WA_TranslucentBackground, false);
    popover->move(12, 12);
    popover->show();
    settle(*holder, {334, 260});
    return holder;
}

// Needs no sample: the quote is worked out directly from the fixture's two snapshots. The content
// is dereferenced unchecked, so make() must have something to share for this item, as it has for a
// quoted dollar.
std::unique_ptr<QWidget> shareSheet(const SceneContext& c)
{
    const MarketInstrument item = *MarketInstrument::fromID("USD");
    const auto prices = pricefixture::snapshots(c.now);
    auto content = MarketShareContent::make(
        item, MarketPriceDisplay::quote(item, prices->crypto, prices->fiat, c.now, c.persian()), c.persian());
    auto sheet = std::make_unique<MarketShareSheet>(*content, nullptr);
    settle(*sheet, {590, 560});
    return sheet;
}

const SceneRegistrar cardsPage{{"prices-page-cards", {1000, 900}, [](const SceneContext& c) {
                                    return pricesPage(c, false, {1000, 900});
                                }}};
const SceneRegistrar listPage{{"prices-page-list", {1000, 900}, [](const SceneContext& c) {
                                   return pricesPage(c, true, {1000, 900});
                               }}};
const SceneRegistrar narrowPage{{"prices-page-narrow", {560, 760}, [](const SceneContext& c) {
                                     return pricesPage(c, false, {560, 760});
                                 }}};
// The search word follows the language of the picture, since the page's names do too.
const SceneRegistrar searched{
    {"prices-page-search", {1000, 620}, [](const SceneContext& c) {
         return pricesPage(c, false, {1000, 620}, c.persian() ? QString::fromUtf8("طلا") : QStringLiteral("gold"));
     }}};
// One query serves both languages, as it is meant to match nothing in either.
const SceneRegistrar nothingFound{{"prices-page-no-match", {1000, 420}, [](const SceneContext& c) {
                                       return pricesPage(c, true, {1000, 420}, QStringLiteral("zzz"));
                                   }}};
const SceneRegistrar panel{{"prices-panel-favorites", {520, 330}, panelFavorites}};
const SceneRegistrar dollarDetail{{"prices-detail-usd", {440, 900}, [](const SceneContext& c) {
                                       return detail(c, "USD", {440, 900});
                                   }}};
const SceneRegistrar indexDetail{{"prices-detail-index", {440, 360}, [](const SceneContext& c) {
                                      return detail(c, "IR-TEDPIX", {440, 360});
                                  }}};
const SceneRegistrar share{{"prices-share-sheet", {590, 560}, shareSheet}};
const SceneRegistrar unquoted{{"prices-quote-info-unquoted", {334, 260}, unquotedInfo}};

} // namespace
} // namespace tirak::screenshots
