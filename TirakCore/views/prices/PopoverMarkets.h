#pragma once

// The panel's favourite prices: a grid of compact price cards in favourite
// order, renewed by a 30-second ticker, or one button leading to the prices
// page when there are no favourites. The owner (the panel's prices tab)
// feeds the favourites and snapshots and acts on the two signals.

#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/platform/Clock.h"

#include <QWidget>

#include <memory>
#include <vector>

class QAbstractButton;
class QGridLayout;

namespace tirak {

class AppearanceSettings;
class MarketPriceTile;
class PeriodicTicker;
class Preferences;
struct PriceSnapshots;

class PopoverMarkets : public QWidget {
    Q_OBJECT
public:
    PopoverMarkets(bool fa, bool showsDivider, int columns, std::shared_ptr<Clock> clock, Preferences& defaults,
                   AppearanceSettings& appearance, QWidget* parent = nullptr);
    ~PopoverMarkets() override;

    void setFavorites(const std::vector<MarketInstrument>& favorites);
    void setPrices(std::shared_ptr<const PriceSnapshots> prices);

    std::vector<MarketPriceTile*> cards() const { return cards_; }
    // None while there are favourites.
    QAbstractButton* chooseButton() const { return choose_; }
    PeriodicTicker* ticker() const { return ticker_; }

Q_SIGNALS:
    // A card was clicked: select it on the prices page and bring the window forward.
    void openInstrument(const tirak::MarketInstrument& item);
    // The empty state's button: show the prices page, nothing selected.
    void choosePricesRequested();

private:
    void rebuild();

    bool fa_;
    int columns_;
    std::shared_ptr<Clock> clock_;
    Preferences& defaults_;
    AppearanceSettings& appearance_;
    std::vector<MarketInstrument> favorites_;
    std::shared_ptr<const PriceSnapshots> prices_;
    QWidget* body_ = nullptr;
    std::vector<MarketPriceTile*> cards_;
    QAbstractButton* choose_ = nullptr;
    PeriodicTicker* ticker_ = nullptr;
};

} // namespace tirak
