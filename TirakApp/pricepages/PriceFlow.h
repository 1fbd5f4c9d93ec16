#pragma once

// The body of one section of the prices page: slots for the section's
// instruments, laid out as a grid of adaptive columns (at least 210 wide, 12
// apart) or as a list of rows on one rounded card with a divider under every
// row but the last. Slots have one height, so the whole section is measured
// without its views; a view is asked of the owner only when its slot comes
// near the visible area (`reveal`), and the owner keeps it for later.

#include "TirakCore/market/MarketInstrument.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace tirak {

class PriceFlow : public QWidget {
    Q_OBJECT
public:
    enum class Mode { grid, list };
    // The view of an instrument, made on the first call and the same one afterwards.
    using ViewFor = std::function<QWidget*(const MarketInstrument&)>;

    static constexpr int minimumColumnWidth = 210;
    static constexpr int spacing = 12;

    PriceFlow(Mode mode, int slotHeight, ViewFor viewFor, QWidget* parent = nullptr);

    Mode mode() const { return mode_; }
    void setSlotHeight(int height);
    // In order; the views of earlier items are hidden until revealed again.
    void setItems(std::vector<MarketInstrument> items);
    const std::vector<MarketInstrument>& items() const { return items_; }
    std::optional<std::size_t> indexOf(const MarketInstrument& item) const;
    // The view shown in an item's slot; none until the slot has been revealed.
    QWidget* view(const MarketInstrument& item) const;
    QRect slotRect(std::size_t index) const;
    // Makes and places the views of the slots that meet `area` (in this widget's coordinates).
    void reveal(const QRect& area);

    static int columnsFor(int width);
    // The rows' dividers, inset 14 on both sides.
    std::vector<QRect> dividers() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The slots moved (a new width or new items): the owner reveals what is now in view.
    void arranged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRect slotRect(std::size_t index, int width) const;
    void place();

    Mode mode_;
    int slotHeight_;
    ViewFor viewFor_;
    std::vector<MarketInstrument> items_;
    std::vector<QWidget*> views_; // beside items_, none until revealed
};

} // namespace tirak
