#pragma once

// How the portfolio's value divides between its holdings: a ring of at most
// four arcs beside a legend. Clicking an arc, picking a holding from the
// legend's menu or the accessibility actions choose a holding; the chosen
// wedge is drawn full width and its share is written in the ring's centre,
// which otherwise counts the holdings. While a holding has no price the
// allocation is empty and a grey ring with a waiting note shows instead.

#include "TirakCore/portfolio/PortfolioAllocationDial.h"
#include "TirakCore/portfolio/PortfolioSummary.h"

#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QMenu;

namespace tirak {

class ShrinkingLabel;
class MarketArtworkView;

class PortfolioAllocationView : public QWidget {
    Q_OBJECT
public:
    using Key = PortfolioAllocationDial::Key;

    // The ring's side at the standard text size.
    static constexpr int ringSide = 102;

    explicit PortfolioAllocationView(bool fa, QWidget* parent = nullptr);

    void setSummary(const PortfolioSummary& summary);
    const std::vector<PortfolioAllocation>& allocation() const { return allocation_; }

    std::optional<Key> choice() const { return choice_; }
    void choose(std::optional<Key> choice);
    std::vector<PortfolioAllocationDial::Wedge> wedges() const;

    // A click at a location of the ring's square, as the ring takes it.
    void clickRing(QPointF location);
    // One accessibility step through the holdings.
    void step(int direction);

    QWidget* dial() const { return dial_; }
    QWidget* legend() const { return legend_; }
    QMenu* legendMenu() const { return menu_; }
    bool isWaiting() const { return allocation_.empty(); }
    // What the ring's centre shows: the count and its unit, or the chosen share.
    QString centreText() const;
    QString selectionDescription() const;
    bool fa() const { return fa_; }

Q_SIGNALS:
    void choiceChanged();

private:
    void refresh();
    void rebuildLegend();
    void rebuildMenu();

    bool fa_;
    std::vector<PortfolioAllocation> allocation_;
    std::optional<Key> choice_;

    QWidget* waiting_ = nullptr;
    QWidget* dial_ = nullptr;
    QWidget* legend_ = nullptr;
    QMenu* menu_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* unit_ = nullptr;
    MarketArtworkView* artwork_ = nullptr;
    QLabel* remainderSymbol_ = nullptr;
    ShrinkingLabel* share_ = nullptr;
};

} // namespace tirak
