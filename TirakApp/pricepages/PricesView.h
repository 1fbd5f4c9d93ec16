#pragma once

// The prices page of the main window: a title row (heading, search field,
// cards/list switch, refresh button) over a scrolling column of the
// portfolio card (while the search has no terms) and one section per market
// category, favourites first, as price cards or price rows. Opening a price
// presents its detail sheet; a deep link (the state's selected instrument)
// reveals and opens one. The page offers the Find Price command (Ctrl+F)
// while no detail sheet is open.
//
// Cards and rows are made the first time they come near the visible part of
// the results and reused afterwards; a keystroke only regroups them.

#include "TirakApp/ahead/PreparedAhead.h"
#include "TirakApp/pricepages/PricePageServices.h"
#include "TirakCore/market/MarketSearch.h"
#include "TirakCore/views/prices/MarketPriceTile.h"

#include <QPointer>
#include <QWidget>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QAction;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace tirak {

class AppState;
class MarketDetail;
class PeriodicTicker;
class PriceFlow;
class SegmentedControl;

class PricesView : public QWidget, public PreparedAhead {
    Q_OBJECT
public:
    static constexpr const char* listLayoutKey = "markets.listLayout";

    explicit PricesView(AppState& state, PricePageServices services, QWidget* parent = nullptr);
    ~PricesView() override;

    // The portfolio card, shown above the sections while the search has no terms.
    void setPortfolioCard(QWidget* card);
    QWidget* portfolioCard() const { return portfolio_; }

    QString query() const;
    void setQuery(const QString& query);
    bool listLayout() const { return listLayout_; }
    // Stored at once in the shared preferences.
    void setListLayout(bool list);

    // The sections on show, in order.
    const std::vector<MarketSearch::Section>& sections() const { return sections_; }
    // The card or row of an instrument on show; none when hidden by the search or
    // not yet near the visible part of the results.
    QWidget* itemView(const MarketInstrument& item) const;
    PriceFlow* sectionFlow(MarketCategory category) const;
    QWidget* sectionView(MarketCategory category) const;

    // Presents the detail of an instrument, replacing one already open.
    void openDetail(const MarketInstrument& item);
    // Closes the open detail sheet, if any.
    void closeDetail();
    MarketDetail* detail() const;

    // Enabled exactly while no detail sheet is open; focuses the search.
    QAction* findPriceAction() const { return findPrice_; }

    QLineEdit* searchField() const { return search_; }
    QAbstractButton* clearButton() const { return clear_; }
    SegmentedControl* layoutSwitch() const { return layoutSwitch_; }
    QAbstractButton* refreshButton() const { return refresh_; }
    QScrollArea* results() const { return results_; }
    QWidget* emptyState() const { return empty_; }
    PeriodicTicker* ticker() const { return ticker_; }
    // The moment every quote of the page is evaluated at.
    Date now() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Section {
        QWidget* view = nullptr;
        PriceFlow* grid = nullptr;
        PriceFlow* list = nullptr;
    };

    QWidget* buildTitleRow();
    Section buildSection(MarketCategory category, QWidget* parent);
    void regroup();
    void pricesChanged();
    void tick(Date now);
    void loadingChanged(bool loading);
    void favoritesChanged();
    void handleSelection();
    void scrollToCentre(const MarketInstrument& item);
    void revealVisible();
    // Made ahead inside a page area but not shown yet: the cards in view are
    // made and drawn once off screen, so the first visit finds them ready;
    // then, a few a turn, the pictures of every card near the view, which the
    // page's drawing left unmade: it reaches only what its scroll area shows
    // while hidden, fewer rows than the first visit does.
    bool prepareAhead() override;
    int measuredRowHeight() const;
    QWidget* tileFor(const MarketInstrument& item);
    QWidget* rowFor(const MarketInstrument& item);
    MarketPriceDisplay quoteFor(const MarketInstrument& item) const;
    void updateDetail();

    AppState& state_;
    PricePageServices services_;
    bool fa_;
    bool listLayout_ = false;
    bool shown_ = false;
    bool preparing_ = false;
    bool laidOutAhead_ = false;
    std::deque<QPointer<QWidget>> picturesAhead_;
    int rowHeight_ = 0;
    static constexpr int revealMargin = 160;
    static constexpr int cardsAheadPerTurn = 2;
    Date rowsAt_;
    std::shared_ptr<const PriceSnapshots> prices_;
    std::vector<MarketSearch::Section> sections_;
    std::map<std::string, MarketPriceTile*> tiles_;
    std::map<std::string, MarketPriceRow*> rows_;
    std::map<MarketCategory, Section> sectionViews_;

    QLineEdit* search_ = nullptr;
    QAbstractButton* clear_ = nullptr;
    SegmentedControl* layoutSwitch_ = nullptr;
    QAbstractButton* refresh_ = nullptr;
    QStackedWidget* refreshFace_ = nullptr;
    QScrollArea* results_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QWidget* portfolioSlot_ = nullptr;
    QPointer<QWidget> portfolio_;
    QWidget* empty_ = nullptr;
    PeriodicTicker* ticker_ = nullptr;
    PeriodicTicker* detailTicker_ = nullptr;
    QAction* findPrice_ = nullptr;
    QPointer<MarketDetail> detail_;
};

} // namespace tirak
