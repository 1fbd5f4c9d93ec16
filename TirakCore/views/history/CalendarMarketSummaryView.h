#pragma once

// The day-prices panel under the selected day of a calendar agenda: what
// each favourite instrument cost on that day. Nothing at all for a future
// day or without favourites; a small activity indicator while loading.

#include "TirakCore/history/CalendarMarketSummaryModel.h"

#include <QWidget>

#include <memory>

class QLabel;
class QVBoxLayout;

namespace tirak {

class BusyIndicator;

class CalendarMarketSummaryView : public QWidget {
    Q_OBJECT
public:
    CalendarMarketSummaryView(CivilDay day, bool persian, std::vector<MarketInstrument> favorites,
                              QWidget* parent = nullptr);
    CalendarMarketSummaryView(CivilDay day, bool persian, std::vector<MarketInstrument> favorites,
                              CalendarMarketSummaryModel::Options options, QWidget* parent = nullptr);
    ~CalendarMarketSummaryView() override;

    // Another day, or the favourites changed.
    void setSelection(CivilDay day, std::vector<MarketInstrument> favorites);
    // While hidden: loads the selection unless it is loaded or loading, so
    // that its first showing has its rows. False when nothing started.
    bool loadAhead() { return model_->loadAhead(); }

    const CalendarMarketSummaryModel& model() const { return *model_; }

    QSize sizeHint() const override;

Q_SIGNALS:
    // The rows were made anew or removed.
    void rowsChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private Q_SLOTS:
    void sync();

private:
    bool persian_ = false;
    std::unique_ptr<CalendarMarketSummaryModel> model_;
    QLabel* heading_ = nullptr;
    BusyIndicator* busy_ = nullptr;
    QWidget* rows_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    std::uint64_t shownVersion_ = ~std::uint64_t(0);
    // The rows on show; the same rows again (the panel reopened, the same
    // prices fetched again) are kept instead of being made anew.
    std::vector<CalendarMarketSummaryModel::Row> shownRows_;
};

} // namespace tirak
