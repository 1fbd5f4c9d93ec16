#pragma once

// The price-history chart of a price detail: a picker of the five ranges above
// a chart area showing, by load phase, a progress line, an error with a retry
// button, an empty-range note, or the readable plot with its readout row. It
// loads when shown and when the range or the preferred provider changes, and
// stops loading when hidden.

#include "TirakCore/history/MarketHistoryChartModel.h"
#include "TirakCore/platform/Clock.h"

#include <QWidget>

#include <memory>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace tirak {

class BusyIndicator;
class HistoryPlotView;

class MarketHistoryChartView : public QWidget {
    Q_OBJECT
public:
    struct Options {
        MarketHistoryChartModel::Options model; // the loader; none: the live history service
        std::shared_ptr<Clock> clock = Clock::system(); // "now" for the live point's range check
        int contentInset = 14;
    };

    MarketHistoryChartView(MarketInstrument item, bool fa, MarketPriceDisplay quote, QWidget* parent = nullptr);
    MarketHistoryChartView(MarketInstrument item, bool fa, MarketPriceDisplay quote, Options options,
                           QWidget* parent = nullptr);
    ~MarketHistoryChartView() override;

    // A new presentation of the current price: its live point and preferred provider.
    void setQuote(MarketPriceDisplay quote);

    const MarketHistoryChartModel& model() const { return *model_; }
    HistoryPlotView* plot() const { return plot_; }
    // The readout row's texts, as shown.
    QString valueText() const;
    QString dateText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private Q_SLOTS:
    void sync();

private:
    void updateReadoutRow();
    void applyColors();

    bool fa_ = false;
    MarketPriceDisplay quote_;
    std::shared_ptr<Clock> clock_;
    std::unique_ptr<MarketHistoryChartModel> model_;

    QButtonGroup* ranges_ = nullptr;
    QStackedWidget* area_ = nullptr;
    QWidget* loadingPage_ = nullptr;
    BusyIndicator* busy_ = nullptr;
    QWidget* failedPage_ = nullptr;
    QPushButton* retry_ = nullptr;
    QLabel* emptyPage_ = nullptr;
    QWidget* readingsPage_ = nullptr;
    QLabel* value_ = nullptr;
    QLabel* date_ = nullptr;
    HistoryPlotView* plot_ = nullptr;
    std::optional<HistoryReadout> readout_;
    std::uint64_t shownQuery_ = ~std::uint64_t(0);
};

// An indeterminate progress indicator: a turning arc.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int timer_ = 0;
    int angle_ = 0;
};

} // namespace tirak
