#pragma once

// The price calculator panel of a price detail: an amount typed on its own
// keypad converted into toman or back, with the rate the caller supplies,
// shown only after the calculate key. Amounts, rows and keypad run left to
// right with Latin digits in both languages; headings and notes follow the
// language.

#include "TirakCore/tools/MarketCalculatorModel.h"

#include <QFrame>

#include <functional>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QGridLayout;
class QLabel;

namespace tirak {

class FittedText;
class InstrumentBadge;

class MarketCalculatorView : public QFrame {
    Q_OBJECT
public:
    // The toman value of one unit, or of one gram when the flag is set; asked anew at every refresh.
    using RateSource = std::function<std::optional<MarketConversionRate>(bool perGram)>;

    MarketCalculatorView(MarketInstrument item, bool fa, RateSource rate, QWidget* parent = nullptr);

    const MarketCalculatorModel& model() const { return model_; }

    // Asks for the rate again and redraws: after new prices arrive.
    void refresh();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QAbstractButton* addKey(QGridLayout* grid, int row, int column, int span, const QString& id,
                            const QString& title, int glyph, const QString& label,
                            const std::function<void()>& action);
    void applyColors();

    MarketCalculatorModel model_;
    RateSource rate_;

    QLabel* heading_ = nullptr;
    QWidget* goldUnits_ = nullptr;
    QButtonGroup* goldGroup_ = nullptr;
    QWidget* amountBox_ = nullptr;
    InstrumentBadge* inputBadge_ = nullptr;
    InstrumentBadge* outputBadge_ = nullptr;
    QLabel* inputUnit_ = nullptr;
    QLabel* outputUnit_ = nullptr;
    FittedText* input_ = nullptr;
    FittedText* result_ = nullptr;
    QLabel* note_ = nullptr;
    QList<QAbstractButton*> keys_;
};

} // namespace tirak
