#pragma once

// The portfolio card of the prices page: the holdings' value in the chosen
// currency (dollars or toman) with its equivalent in the other, the change
// over the past month, the daily chart on which a day can be inspected, the
// allocation, a note when delayed quotes were used, the method note and the
// button to the holdings sheet. Without holdings it only invites the user to
// add some. Either way it tells of a holdings or history file that could not
// be read and was set aside (SetAsideNotice). It keeps no data: every text is
// recomputed from the portfolio.

#include "TirakCore/platform/Clock.h"
#include "TirakCore/views/portfolio/SetAsideNotice.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>

class QBoxLayout;
class QLabel;
class QStackedLayout;
class QToolButton;
class QPushButton;

namespace tirak {

enum class PortfolioCurrency : std::uint8_t;
struct PortfolioPoint;
class AnchoredPopover;
class PortfolioAllocationView;
class PortfolioHistoryChart;
class PortfolioHoldingsSheet;
class PortfolioViewModel;
class SegmentedControl;
class ShrinkingLabel;

class PortfolioOverview : public QWidget {
    Q_OBJECT
public:
    PortfolioOverview(PortfolioViewModel& portfolio, bool fa, QWidget* parent = nullptr);
    ~PortfolioOverview() override;

    PortfolioCurrency currency() const { return currency_; }
    void setCurrency(PortfolioCurrency currency);
    std::optional<Date> inspectedDate() const;
    // The inspected day's point, none when nothing (or no point) is inspected.
    std::optional<PortfolioPoint> observation() const;

    // Opaque card colour and a stronger border (desktop accessibility wishes).
    void setAccessibilityLook(bool reduceTransparency, bool increasedContrast);

    bool isEmptyCard() const;
    PortfolioHistoryChart* chart() const { return chart_; }
    PortfolioAllocationView* allocation() const { return allocation_; }
    // The sheet while it is shown, else null.
    PortfolioHoldingsSheet* holdingsSheet() const;
    AnchoredPopover* methodNote() const;

    // What the add and configure buttons do.
    void openHoldings();
    void showMethod();

    // Texts shown now, for tests and accessibility.
    QString valueText() const;
    QString equivalentText() const;
    QString changeLineText() const;

    // Narrower than any one arrangement: the card picks its arrangements from the width it gets.
    QSize minimumSizeHint() const override;
    // The shown state's size, not the larger of the two.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void arrange();
    QWidget* buildEmptyCard();
    QWidget* buildFullCard();
    // A note of a file set aside, shown while the portfolio has one to tell.
    SetAsideNotice* notice(SetAsideNotice::Subject subject, QWidget* card);

    PortfolioViewModel& portfolio_;
    bool fa_;
    PortfolioCurrency currency_{};
    bool reduceTransparency_ = false;
    bool increasedContrast_ = false;

    QStackedLayout* stack_ = nullptr;
    QWidget* emptyCard_ = nullptr;
    QWidget* fullCard_ = nullptr;
    QBoxLayout* emptyLayout_ = nullptr;
    QWidget* emptyMessage_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptyNote_ = nullptr;
    QWidget* addButton_ = nullptr;
    SetAsideNotice* emptySetAside_ = nullptr;

    QBoxLayout* headerLayout_ = nullptr;
    QWidget* heading_ = nullptr;
    SegmentedControl* picker_ = nullptr;
    QToolButton* configure_ = nullptr;
    QToolButton* info_ = nullptr;
    bool headerWide_ = true;

    QBoxLayout* bodyLayout_ = nullptr;
    QWidget* valuation_ = nullptr;
    QWidget* rule_ = nullptr;
    QWidget* divider_ = nullptr;
    QWidget* allocationFrame_ = nullptr;

    ShrinkingLabel* value_ = nullptr;
    ShrinkingLabel* equivalent_ = nullptr;
    QLabel* equivalentMissing_ = nullptr;
    QWidget* changeRow_ = nullptr;
    QBoxLayout* changeLayout_ = nullptr;
    ShrinkingLabel* change_ = nullptr;
    QLabel* month_ = nullptr;
    QLabel* inspected_ = nullptr;
    QLabel* changeMissing_ = nullptr;
    QLabel* staleNote_ = nullptr;
    SetAsideNotice* historySetAside_ = nullptr;
    SetAsideNotice* holdingsSetAside_ = nullptr;

    PortfolioHistoryChart* chart_ = nullptr;
    PortfolioAllocationView* allocation_ = nullptr;
    QPointer<PortfolioHoldingsSheet> sheet_;
    QPointer<AnchoredPopover> method_;
};

} // namespace tirak
