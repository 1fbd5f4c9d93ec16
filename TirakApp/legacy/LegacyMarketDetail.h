#pragma once

// The price detail sheet of the workspace: the instrument's card with its
// price, secondary line, change, quote time, share menu, copy button and
// history chart; the price-detail banner slot; and, for anything but an
// index, a calculator between the instrument and toman and the editor of the
// instrument's quantity in the portfolio. Texts follow the models at every
// price change while the sheet is open.

#include "TirakApp/legacy/LegacyPriceTools.h"

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tirak {

class AppState;
class LegacyWorkspace;
class MarketHistoryChartView;
class PortfolioModel;
class SegmentedControl;

class LegacyMarketDetail : public QWidget {
    Q_OBJECT
public:
    LegacyMarketDetail(MarketInstrument item, LegacyWorkspace& workspace, QWidget* parent = nullptr);

    const MarketInstrument& item() const { return item_; }
    // 440 × 570, or 440 × 355 for an index, which has no calculator or quantity.
    static QSize sheetSize(const MarketInstrument& item);

    // The price card: artwork, name, texts, buttons and chart.
    QWidget* card() const { return card_; }
    QLabel* priceLabel() const { return price_; }
    QLabel* secondaryLabel() const { return secondary_; }
    QLabel* changeLabel() const { return change_; }
    QLabel* timeLabel() const { return time_; }
    QPushButton* shareButton() const { return share_; }
    QPushButton* copyButton() const { return copy_; }
    QToolButton* closeButton() const { return close_; }
    MarketHistoryChartView* chart() const { return chart_; }

    // The calculator; none for an index.
    SegmentedControl* goldUnitPicker() const { return goldUnit_; }
    QLabel* unavailableNote() const { return unavailable_; }
    QLineEdit* amountField() const { return amount_; }
    QPushButton* directionButton() const { return direction_; }
    QLabel* resultLabel() const { return result_; }
    QLabel* quantityLabel() const { return quantityLabel_; }
    QLineEdit* quantityField() const { return quantity_; }
    QPushButton* saveButton() const { return save_; }

    // The quantity editor's save: the parse failures and the store's in the window's alert.
    void saveQuantity();
    // The caption the share menu and the copy button hand on; empty without a dated quote.
    QString shareText() const;

private:
    void refresh();
    void refreshCalculator();

    MarketInstrument item_;
    LegacyWorkspace& workspace_;
    AppState& state_;
    std::shared_ptr<PortfolioModel> portfolio_;
    LegacyPriceCalculator calculator_;

    QWidget* card_ = nullptr;
    QLabel* price_ = nullptr;
    QLabel* secondary_ = nullptr;
    QLabel* change_ = nullptr;
    QLabel* time_ = nullptr;
    QPushButton* share_ = nullptr; // a push button keeps room for its menu arrow beside the title
    QPushButton* copy_ = nullptr;
    QToolButton* close_ = nullptr;
    MarketHistoryChartView* chart_ = nullptr;

    QLabel* unitLabel_ = nullptr;
    SegmentedControl* goldUnit_ = nullptr;
    QLabel* unavailable_ = nullptr;
    QWidget* conversion_ = nullptr;
    QLineEdit* amount_ = nullptr;
    QPushButton* direction_ = nullptr;
    QLabel* result_ = nullptr;
    QLabel* quantityLabel_ = nullptr;
    QLineEdit* quantity_ = nullptr;
    QPushButton* save_ = nullptr;
};

} // namespace tirak
