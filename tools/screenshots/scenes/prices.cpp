// The price views: full cards of every kind of price, the panel's compact
// cards and the list rows, over one fixture snapshot.

#include "tools/screenshots/Scene.h"

#include "TirakCore/platform/Preferences.h"
#include "TirakCore/views/kit/AppearanceSettings.h"
#include "TirakCore/views/prices/MarketFavoriteButton.h"
#include "TirakCore/views/prices/MarketPriceTile.h"
#include "TirakCore/views/prices/PriceFixture.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include <unistd.h>

namespace tirak::screenshots {
namespace {

// Every kind: fresh, stale, carried over, estimated, closing date, bulletin,
// metals, index, listed units, missing.
const char* const kinds[] = {"USD", "EUR", "GBP",  "TRY",       "CNY",       "BTC",  "ETH",   "DOGE", "SOL",
                             "CAD", "GOLD18K", "EMAMI", "HALFCOIN", "XAU", "IR-TEDPIX", "IR-FOOLAD", "SPX", "AAPL",
                             "BRENT", "XAG", "SILVER999"};

// The order of the members matters: the appearance settings are built from the preferences, so the
// preferences must be declared first.
struct Looks {
    Preferences defaults{Preferences::configHome() / "screenshots-prices.json"};
    AppearanceSettings appearance{defaults, {QStringLiteral("app.tirak.screenshots.NoPortal%1").arg(::getpid()),
                                             QStringLiteral("/org/freedesktop/portal/desktop")}};
};

// Built on the first call, not with the registrars at program start, and then kept until the
// program ends. The tiles can therefore hold references to it for as long as they live.
Looks& looks()
{
    static Looks shared;
    return shared;
}

MarketInstrument item(const char* id)
{
    // Coins beyond the offered list (HYPE, NEAR) still have cards in widgets and portfolios.
    if (const auto known = MarketInstrument::fromID(id)) return *known;
    // Reached only when fromID() finds nothing. The id must then be a coin's raw value, because
    // this result is dereferenced unchecked.
    return MarketInstrument::crypto(*CryptoAsset::fromRawValue(id));
}

// Installs no layout; cards() and rows() each add their own to the root they get.
std::unique_ptr<QWidget> page(const SceneContext& c)
{
    auto root = std::make_unique<QWidget>();
    root->setLayoutDirection(c.direction());
    root->setLocale(c.locale());
    return root;
}

// A fund with its long Persian unit, tether, and coins with no logo file.
const char* const moreKinds[] = {"IR-KAHRUBA", "USDT", "HYPE", "NEAR", "CAD", "IR-TEDPIX"};

// The array comes as a bare pointer without its length, so count must not exceed it: 21 for kinds,
// 6 for moreKinds. The column count must not be zero, as it divides the index.
std::unique_ptr<QWidget> cards(const SceneContext& c, bool compact, int columns, int count,
                               const char* const* ids = kinds)
{
    auto root = page(c);
    auto* grid = new QGridLayout(root.get());
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(compact ? 6 : 12);
    const auto prices = pricefixture::snapshots(c.now);
    for (int i = 0; i < count; ++i) {
        auto* tile = new MarketPriceTile(item(ids[i]), prices, c.now, c.persian(), compact, looks().defaults,
                                         looks().appearance, root.get());
        // Some tiles have no favourite button, hence the check. With three columns, every third
        // tile is the first of its row, so the marked ones form the leading column.
        if (tile->favoriteButton()) tile->favoriteButton()->setFavorite(i % 3 == 0);
        // Fills row by row: index 7 with three columns gives row 2, column 1, counted from zero.
        grid->addWidget(tile, i / columns, i % columns);
    }
    return root;
}

std::unique_ptr<QWidget> rows(const SceneContext& c)
{
    auto root = page(c);
    auto* column = new QVBoxLayout(root.get());
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(0);
    const auto prices = pricefixture::snapshots(c.now);
    // Goes over the whole array, so a new kind appears here by itself, while the card scenes need
    // their count raised.
    for (const char* id : kinds) {
        auto quote = MarketPriceDisplay::quote(item(id), prices->crypto, prices->fiat, c.now, c.persian());
        auto* row = new MarketPriceRow(item(id), quote, c.persian(), root.get());
        // The id is made a string so that the text is compared, not two addresses.
        if (row->favoriteButton()) row->favoriteButton()->setFavorite(std::string(id) == "USD");
        column->addWidget(row);
    }
    // Keeps the rows together at the top when the picture is taller than they are.
    column->addStretch(1);
    return root;
}

// All 21 kinds, in seven rows of three.
const SceneRegistrar fullCards{
    {"prices-cards", {860, 1240}, [](const SceneContext& c) { return cards(c, false, 3, 21); }}};
// The first 18 kinds in six rows, so BRENT, XAG and SILVER999 are left out.
const SceneRegistrar compactCards{
    {"prices-compact-cards", {380, 560}, [](const SceneContext& c) { return cards(c, true, 3, 18); }}};
const SceneRegistrar moreCards{
    {"prices-cards-more", {860, 340}, [](const SceneContext& c) { return cards(c, false, 3, 6, moreKinds); }}};
const SceneRegistrar moreCompact{
    {"prices-compact-cards-more", {380, 200}, [](const SceneContext& c) { return cards(c, true, 3, 6, moreKinds); }}};
const SceneRegistrar listRows{{"prices-rows", {620, 1240}, rows}};

} // namespace
} // namespace tirak::screenshots
