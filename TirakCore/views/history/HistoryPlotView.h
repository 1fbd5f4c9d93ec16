#pragma once

// The line plot of a loaded price history: the line, its area fill, the
// reading guide and the point marker, read by dragging or hovering, by the
// left and right arrow keys and by the accessibility increment and decrement
// actions. Always left (oldest) to right (newest), in both languages.

#include "TirakCore/history/HistoryReadout.h"
#include "TirakCore/views/kit/ReadoutPlot.h"

#include <optional>

namespace tirak {

class HistoryPlotView : public ReadoutPlot {
    Q_OBJECT
public:
    explicit HistoryPlotView(QWidget* parent = nullptr);

    // A new readout starts unselected.
    void setReadout(const HistoryReadout* readout);
    const HistoryReadout* readout() const { return readout_; }

    std::optional<std::size_t> selection() const { return selection_; }
    void setSelection(std::optional<std::size_t> selection);
    std::size_t displayedIndex() const;

    void step(int direction) override;
    std::optional<QString> spokenName() const override;
    std::optional<QString> spokenValue() const override;
    bool offersSteps() const override { return true; }

    static constexpr int fullHeight = 114;
    QSize sizeHint() const override { return {320, fullHeight}; }
    QSize minimumSizeHint() const override { return {60, fullHeight}; }

    // Paints a plot of `positions` into `rect`: the line, area, guide and marker.
    static void paintLine(QPainter& painter, const QRectF& rect, const std::vector<HistoryReadout::Position>& positions,
                          std::optional<std::size_t> selected, const QColor& color, const QColor& paper);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void selectNearest(double x);
    void layoutPositions();

    const HistoryReadout* readout_ = nullptr;
    std::vector<HistoryReadout::Position> positions_; // recomputed on resize and on a new readout
    std::optional<std::size_t> selection_;
    bool dragging_ = false;
};

} // namespace tirak
