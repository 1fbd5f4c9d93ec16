#pragma once

// The workspace's price page: the portfolio's toman value and a refresh
// button, a search field, and every offered instrument by category (the
// favourites of each category first) with its price and heart. Pressing a
// row opens the detail sheet of the instrument in AppState::selectedInstrument.

#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/portfolio/PortfolioModel.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tirak {

class AppState;
class LegacyMarketDetail;
class LegacyWorkspace;
class WindowSheet;

class LegacyMarketPage : public QWidget {
    Q_OBJECT
public:
    explicit LegacyMarketPage(LegacyWorkspace& workspace, QWidget* parent = nullptr);
    ~LegacyMarketPage() override;

    QLabel* portfolioValue() const { return value_; }
    QPushButton* refreshButton() const { return refresh_; }
    QLineEdit* searchField() const { return search_; }
    // Section titles, and the rows as "name\tprice", in list order.
    QStringList sectionTitles() const;
    QStringList rowTexts() const;
    // The row of an instrument: its open button is "open", its heart "favorite".
    QWidget* row(const MarketInstrument& item) const;
    // The open detail, if any.
    LegacyMarketDetail* detail() const;

private:
    void rebuildList();
    void refreshPrices();
    void refreshPortfolio();
    void syncDetail();

    LegacyWorkspace& workspace_;
    AppState& state_;
    std::shared_ptr<PortfolioModel> portfolio_;
    PortfolioModel::SubscriptionToken subscription_ = 0;
    QLabel* value_;
    QPushButton* refresh_;
    QLineEdit* search_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    QPointer<WindowSheet> sheet_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace tirak
