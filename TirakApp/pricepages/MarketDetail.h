#pragma once

// The sheet that shows one price: its card (artwork, name and unit, share
// and close buttons, the amount with its second line, quote information and
// the heart, then the history chart), the campaign banner slot and the
// calculator. The presenter evaluates the quote at its own moment and hands
// it in again every 30 s and on every price change; the chart and the
// calculator keep their state for as long as the instrument is the same.

#include "TirakApp/pricepages/PricePageServices.h"
#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/market/MarketPriceDisplay.h"
#include "TirakCore/views/common/WindowSheet.h"

#include <QPointer>

#include <optional>

class QAbstractButton;
class QLabel;
class QScrollArea;

namespace tirak {

class AppCampaignBanner;
class AppState;
class MarketAmount;
class MarketCalculatorView;
class MarketFavoriteButton;
class MarketHistoryChartView;
class MarketQuoteInfoButton;
class MarketShareSheet;
class ShrinkingLabel;

class MarketDetail : public WindowSheet {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 440;
    static constexpr int sheetMinimumHeight = 315;

    MarketDetail(MarketInstrument item, AppState& state, MarketPriceDisplay quote, std::optional<Date> checkedAt,
                 Date now, PricePageServices services, QWidget* parent);
    ~MarketDetail() override;

    // A new evaluation by the presenter.
    void update(MarketPriceDisplay quote, std::optional<Date> checkedAt, Date now);

    const MarketInstrument& item() const { return item_; }
    const MarketPriceDisplay& quote() const { return quote_; }
    Date now() const { return now_; }
    // 360 for an index (no calculator), 560 otherwise.
    static int idealHeight(const MarketInstrument& item);
    // Whether the card lets the artwork show through (off: an opaque card
    // colour).
    bool translucentCard() const;

    // Builds the share content of the current quote and presents a fresh
    // share sheet; nothing happens when no content can be built.
    void share();
    MarketShareSheet* shareSheet() const { return shareSheet_; }

    // The price card: its artwork, name, reading row and chart.
    QWidget* card() const { return card_; }
    QAbstractButton* shareButton() const { return shareButton_; }
    QAbstractButton* closeButton() const { return closeButton_; }
    MarketAmount* amount() const { return amount_; }
    QLabel* secondaryLine() const { return secondary_; }
    MarketQuoteInfoButton* infoButton() const { return info_; }
    MarketFavoriteButton* favoriteButton() const { return favorite_; }
    MarketHistoryChartView* chart() const { return chart_; }
    // None for an index.
    MarketCalculatorView* calculator() const { return calculator_; }
    // None when the services give no banner.
    AppCampaignBanner* banner() const { return banner_; }
    // The banner slot counts as visible: false while the share sheet is open.
    bool bannerVisible() const { return bannerVisible_; }

    QSize sizeHint() const override;

private:
    void showQuote();
    void setBannerVisible(bool visible);

    MarketInstrument item_;
    AppState& state_;
    MarketPriceDisplay quote_;
    std::optional<Date> checkedAt_;
    Date now_;
    bool fa_;
    PricePageServices services_;
    bool bannerVisible_ = true;

    QWidget* card_ = nullptr;
    QAbstractButton* shareButton_ = nullptr;
    QAbstractButton* closeButton_ = nullptr;
    MarketAmount* amount_ = nullptr;
    QLabel* secondary_ = nullptr;
    MarketQuoteInfoButton* info_ = nullptr;
    MarketFavoriteButton* favorite_ = nullptr;
    MarketHistoryChartView* chart_ = nullptr;
    AppCampaignBanner* banner_ = nullptr;
    MarketCalculatorView* calculator_ = nullptr;
    QPointer<MarketShareSheet> shareSheet_;
};

} // namespace tirak
