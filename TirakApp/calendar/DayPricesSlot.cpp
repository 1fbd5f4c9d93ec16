/*
 * Holds at most one current price panel and reuses it while the language stays the same; otherwise
 * showPrices() replaces it.
 */
#include "TirakApp/calendar/DayPricesSlot.h"

#include "TirakApp/state/MainThread.h"
#include "TirakCore/views/history/CalendarMarketSummaryView.h"

#include <QVBoxLayout>

namespace tirak {

DayPricesSlot::DayPricesSlot(QWidget* parent)
    : QWidget(parent)
    , layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
}

std::optional<CalendarMarketSummaryModel::Options>& DayPricesSlot::options()
{
    static std::optional<CalendarMarketSummaryModel::Options> chosen;
    return chosen;
}

void DayPricesSlot::showPrices(const CivilDay& day, bool persian, const std::vector<MarketInstrument>& favorites)
{
    // persian_ is empty before the first panel, and an empty optional equals neither true nor
    // false.
    if (panel_ && persian_ == persian) {
        panel_->setSelection(day, favorites);
        return;
    }
    // The old panel lives on until the event loop deletes it, but panel_ moves to the new one at
    // once.
    if (panel_)
        panel_->deleteLater();
    CalendarMarketSummaryModel::Options chosen;
    // On the network pool, which the application waits for as it ends.
    chosen.runner = runNetworkJob;
    // Options set through options() replace the defaults whole, the runner included.
    panel_ = new CalendarMarketSummaryView(day, persian, favorites, options() ? *options() : chosen, this);
    layout_->addWidget(panel_);
    persian_ = persian;
}

} // namespace tirak
