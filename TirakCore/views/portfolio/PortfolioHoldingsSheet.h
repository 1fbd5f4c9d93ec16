#pragma once

// The sheet where the user records what they own: every instrument that can
// be held, those already held first, then the catalogue by category, all
// filtered by a search field. Pressing a row unfolds the holding editor under
// it; a save folds it again. The sheet itself writes nothing.

#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/market/MarketSearch.h"
#include "TirakCore/portfolio/PortfolioDocument.h"
#include "TirakCore/views/common/WindowSheet.h"
#include "TirakCore/views/portfolio/PortfolioHoldingEditor.h"

#include <QPointer>

#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace tirak {

class PortfolioViewModel;
class SetAsideNotice;

class PortfolioHoldingsSheet : public WindowSheet {
    Q_OBJECT
public:
    static constexpr QSize fixedSize{460, 540};

    PortfolioHoldingsSheet(PortfolioViewModel& portfolio, bool fa, QWidget* parent = nullptr);

    // The held instruments the search keeps (retired coins first), and the
    // catalogue's sections without them and without the indices.
    std::vector<MarketInstrument> heldList() const;
    std::vector<MarketSearch::Section> catalogSections() const;

    std::optional<MarketInstrument> expanded() const { return expanded_; }
    // What pressing an instrument's row does.
    void pressRow(const MarketInstrument& item);

    QLineEdit* searchField() const { return search_; }
    QToolButton* clearButton() const { return clear_; }
    QPushButton* doneButton() const { return done_; }
    QScrollArea* list() const { return list_; }
    PortfolioHoldingEditor* editor() const { return editor_; }
    // The row of an instrument in the list, or null.
    QAbstractButton* row(const MarketInstrument& item) const;
    QLabel* noMatch() const;
    // The section headings shown, in order.
    QStringList sectionTitles() const;
    // The note that an unreadable holdings file was kept aside, as read
    // aloud; empty while there is none (SetAsideNotice).
    QString setAsideNotice() const;
    SetAsideNotice* setAsideNote() const { return setAside_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    // Scrolls the list so that the open row stands in its middle.
    void centreExpandedRow();
    void holdingsChanged();
    void setExpanded(std::optional<MarketInstrument> item);
    // Tells that the holdings file could not be read and was kept aside, until the user closes the note.
    void showSetAside();

    PortfolioViewModel& portfolio_;
    bool fa_;
    PortfolioHoldings shownHoldings_;
    std::optional<MarketInstrument> expanded_;

    QLineEdit* search_ = nullptr;
    QToolButton* clear_ = nullptr;
    QPushButton* done_ = nullptr;
    QScrollArea* list_ = nullptr;
    SetAsideNotice* setAside_ = nullptr;
    QPointer<PortfolioHoldingEditor> editor_;
    bool centreOnShow_ = false;
};

} // namespace tirak
