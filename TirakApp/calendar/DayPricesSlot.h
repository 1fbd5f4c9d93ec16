#pragma once

// Where an agenda shows the favourite prices of its day. The panel inside is
// kept while the agenda lives, so a new day or favourite list only changes
// its selection; a language change builds it anew.

#include "TirakCore/calendar/CivilDay.h"
#include "TirakCore/history/CalendarMarketSummaryModel.h"
#include "TirakCore/market/MarketInstrument.h"

#include <QWidget>

#include <optional>
#include <vector>

class QVBoxLayout;

namespace tirak {

class CalendarMarketSummaryView;

class DayPricesSlot : public QWidget {
    Q_OBJECT
public:
    explicit DayPricesSlot(QWidget* parent = nullptr);

    void showPrices(const CivilDay& day, bool persian, const std::vector<MarketInstrument>& favorites);
    CalendarMarketSummaryView* panel() const { return panel_; }

    // Tests and screenshots give the panels made from now on their own
    // prices and clock; none: the rate site's prices and the system clock.
    static std::optional<CalendarMarketSummaryModel::Options>& options();

private:
    QVBoxLayout* layout_;
    CalendarMarketSummaryView* panel_ = nullptr;
    std::optional<bool> persian_;
};

} // namespace tirak
