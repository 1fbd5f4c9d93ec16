#pragma once

// The portfolio's daily value over the past month: one line and shaded area
// per run of valued days, a dot where the line reaches the latest day, and
// the inspected day's rule and marker. Hovering (or dragging) inspects the
// nearest day, the arrow keys and the accessibility actions step from day to
// day; leaving or hiding the chart clears the inspection. The inspected day
// belongs to the card, which hears of every change through `selectionChanged`.

#include "TirakCore/portfolio/PortfolioHistoryPlot.h"
#include "TirakCore/views/kit/ReadoutPlot.h"

#include <optional>
#include <vector>

namespace tirak {

class PortfolioHistoryChart : public ReadoutPlot {
    Q_OBJECT
public:
    explicit PortfolioHistoryChart(QWidget* parent = nullptr);

    void setData(std::vector<PortfolioPoint> points, PortfolioCurrency currency, bool fa, bool loading);
    const std::vector<PortfolioPoint>& points() const { return points_; }

    std::optional<Date> selection() const { return selection_; }
    // Emits selectionChanged only when the day changes.
    void setSelection(std::optional<Date> selection);

    // One day later (+1) or earlier (−1).
    void step(int direction) override;
    std::optional<QString> spokenName() const override;
    std::optional<QString> spokenValue() const override;
    bool offersSteps() const override { return hasGraph(); }
    // Inspects the day nearest to a location in the chart.
    void inspect(QPointF location);

    // Whether the chart draws (true) or shows its placeholder text.
    bool hasGraph() const { return range_.has_value(); }
    QString placeholderText() const;
    QString accessibleLabel() const;
    QString spokenSelection() const;
    PortfolioHistoryPlot::Plot plot() const;

    QSize sizeHint() const override { return {280, 86}; }
    QSize minimumSizeHint() const override { return {60, 40}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void paintPlaceholder(QPainter& painter, bool dark);

    std::vector<PortfolioPoint> points_;
    PortfolioCurrency currency_ = PortfolioCurrency::usd;
    bool fa_ = false;
    bool loading_ = false;
    std::vector<PortfolioHistoryPlot::Run> runs_;
    std::optional<PortfolioHistoryPlot::Range> range_;
    std::optional<Date> selection_;
};

} // namespace tirak
