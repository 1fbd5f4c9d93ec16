/*
 * Shows the favorite instruments as a grid of price tiles, or a single button for choosing some
 * when there are none. A changed list of favorites rebuilds the whole body, while new prices are
 * handed to the existing tiles and kept for later ones. One ticker moves the time of all tiles.
 * Clicks leave as signals, so the owner decides what opens.
 */
#include "TirakCore/views/prices/PopoverMarkets.h"

#include "TirakCore/views/common/PeriodicTicker.h"
#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakCore/views/prices/MarketFavoriteButton.h"
#include "TirakCore/views/prices/MarketPriceTile.h"

#include <QFrame>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tirak {

// The column count is raised to at least 1 because rebuild() divides by it. A null clock is
// replaced by the system clock.
PopoverMarkets::PopoverMarkets(bool fa, bool showsDivider, int columns, std::shared_ptr<Clock> clock,
                               Preferences& defaults, AppearanceSettings& appearance, QWidget* parent)
    : QWidget(parent), fa_(fa), columns_(std::max(1, columns)), clock_(clock ? std::move(clock) : Clock::system()),
      defaults_(defaults), appearance_(appearance)
{
    setObjectName(QStringLiteral("menu.quotes"));
    setAccessibleName(fa_ ? QString::fromUtf8("قیمت\u200cهای منتخب") : QStringLiteral("Favorite prices"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 4, 16, 12);
    stack->setSpacing(7);
    if (showsDivider) {
        auto* divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Plain);
        stack->addWidget(divider);
    }
    body_ = new QWidget(this);
    stack->addWidget(body_);
    rebuild();
}

PopoverMarkets::~PopoverMarkets() = default;

// An equal list keeps the present tiles. The comparison includes the order, so the same favorites
// rearranged are rebuilt in their new places.
void PopoverMarkets::setFavorites(const std::vector<MarketInstrument>& favorites)
{
    if (favorites == favorites_) return;
    favorites_ = favorites;
    rebuild();
}

void PopoverMarkets::setPrices(std::shared_ptr<const PriceSnapshots> prices)
{
    prices_ = std::move(prices);
    for (MarketPriceTile* card : cards_) card->setPrices(prices_);
}

// A widget accepts no second layout, so the old one goes first. Deleting it leaves its widgets
// alive, hence the loop, which takes direct children only because each deletes its own
// descendants. The stored pointers are then stale and are reset.
void PopoverMarkets::rebuild()
{
    delete body_->layout();
    for (QWidget* child : body_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
    cards_.clear();
    choose_ = nullptr;
    if (favorites_.empty()) {
        // The timeline exists only while there are favourites.
        delete ticker_;
        ticker_ = nullptr;
        auto* column = new QVBoxLayout(body_);
        column->setContentsMargins(0, 0, 0, 0);
        auto* button = new QPushButton(fa_ ? QString::fromUtf8("انتخاب قیمت\u200cهای منتخب")
                                           : QStringLiteral("Choose favorite prices"),
                                       body_);
        button->setObjectName(QStringLiteral("menu.quotes.choose"));
        button->setFlat(true);
        button->setMinimumHeight(34);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setFont(TirakFonts::font(TirakFonts::pixelSize(TextStyle::callout), QFont::Medium, fa_));
        button->setIcon(heartIcon(palette().color(QPalette::ButtonText), false, 14));
        connect(button, &QPushButton::clicked, this, &PopoverMarkets::choosePricesRequested);
        column->addWidget(button);
        choose_ = button;
        return;
    }
    if (!ticker_) {
        ticker_ = new PeriodicTicker(this, clock_);
        // Connected once per ticker; cards_ is read at each tick, so tiles from a later rebuild
        // are reached too.
        connect(ticker_, &PeriodicTicker::ticked, this, [this](Date now) {
            for (MarketPriceTile* card : cards_) card->setNow(now);
        });
    }
    auto* grid = new QGridLayout(body_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    for (int c = 0; c < columns_; ++c) grid->setColumnStretch(c, 1);
    int index = 0;
    for (const MarketInstrument& item : favorites_) {
        auto* card = new MarketPriceTile(item, prices_, ticker_->now(), fa_, true, defaults_, appearance_, body_);
        card->setMinimumWidth(0);
        // The instrument is captured by value, so the click does not depend on favorites_, which
        // may be replaced.
        connect(card, &QAbstractButton::clicked, this, [this, item] { Q_EMIT openInstrument(item); });
        // Fills row by row: with 3 columns, index 4 lands in row 1, column 1.
        grid->addWidget(card, index / columns_, index % columns_);
        cards_.push_back(card);
        ++index;
    }
}

} // namespace tirak
