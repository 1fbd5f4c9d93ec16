#pragma once

// Edits how much of one instrument the user holds: a quantity box with the
// unit beside it, Save (reading "Saved" while the box shows the stored
// quantity), Remove while the instrument is held, the ounce's gram note and
// one line for messages. It writes only through the portfolio; a refused
// quantity or a failed save keeps the typed text and says why.

#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/platform/Decimal.h"

#include <QWidget>

#include <optional>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tirak {

class PortfolioViewModel;

class PortfolioHoldingEditor : public QWidget {
    Q_OBJECT
public:
    // `draft` starts as the stored quantity's text.
    PortfolioHoldingEditor(PortfolioViewModel& portfolio, MarketInstrument item, bool fa, QWidget* parent = nullptr);

    const MarketInstrument& item() const { return item_; }
    QString draft() const;
    void setDraft(const QString& text);
    std::optional<QString> error() const { return error_; }
    // The stored quantity's text, empty when nothing is held.
    QString savedText() const;
    bool isSavedState() const;

    QLineEdit* field() const { return field_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* removeButton() const { return remove_; }

    // Checks the typed text and saves it; Return in the box does the same.
    void saveDraft();
    // Stores a quantity (0 removes the holding).
    void persist(const Decimal& amount);

    // The message of a failed save.
    static QString saveFailure(bool fa);

Q_SIGNALS:
    // After every successful save or removal.
    void saved();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setError(std::optional<QString> error);
    void followStoredAmount();
    void refresh();
    void arrange();

    PortfolioViewModel& portfolio_;
    MarketInstrument item_;
    bool fa_;
    std::optional<Decimal> stored_;
    std::optional<QString> error_;

    QWidget* box_ = nullptr;
    QLineEdit* field_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* remove_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QBoxLayout* controls_ = nullptr;
};

} // namespace tirak
