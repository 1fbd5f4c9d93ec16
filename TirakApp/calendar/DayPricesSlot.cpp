#include "TirakApp/calendar/DayPricesSlot.h"

#if __has_include("TirakCore/views/history/CalendarMarketSummaryView.h")
#include "TirakCore/views/history/CalendarMarketSummaryView.h"
#define TIRAK_HAS_DAY_PRICES 1
#endif

#include <QVBoxLayout>

namespace tirak {

DayPricesSlot::DayPricesSlot(QWidget* parent)
    : QWidget(parent)
    , layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
}

void DayPricesSlot::showPrices(const CivilDay& day, bool persian, const std::vector<MarketInstrument>& favorites)
{
#ifdef TIRAK_HAS_DAY_PRICES
    if (panel_ && persian_ == persian) {
        panel_->setSelection(day, favorites);
        return;
    }
    if (panel_)
        panel_->deleteLater();
    panel_ = new CalendarMarketSummaryView(day, persian, favorites, this);
    layout_->addWidget(panel_);
    persian_ = persian;
#else
    (void)day;
    (void)persian;
    (void)favorites;
#endif
}

} // namespace tirak
