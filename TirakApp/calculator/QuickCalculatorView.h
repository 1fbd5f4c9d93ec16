#pragma once

// The calculator tab of the status panel: a display card over a grid of keys,
// and a keyboard listener that feeds typed characters to the calculator while
// nothing else in the window wants them. The calculator itself belongs to the
// panel shell, so a calculation outlives the page.

#ifndef Q_MOC_RUN // moc cannot read the standard library headers behind it
#include "TirakCore/tools/QuickCalculator.h"
#endif

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;

namespace tirak {

using CalculatorKeyRows = std::vector<std::vector<CalculatorKey>>;

// The panel's five rows of four keys.
CalculatorKeyRows standardCalculatorKeys();

// The key's label text ("AC", "پاک", "٫"; empty for delete, which is a glyph)
// and its accessibility label.
QString calculatorKeySymbol(const CalculatorKey& key, bool persian);
QString calculatorKeyLabel(const CalculatorKey& key, bool persian);

// The character a key event types, as the key rule reads it: the event's one
// character, with Return, Enter, Backspace and forward Delete mapped to the
// control characters the calculator knows. None when it is not one character.
std::optional<char32_t> typedCharacter(const QKeyEvent& event);

class QuickCalculatorView : public QWidget {
    Q_OBJECT
public:
    QuickCalculatorView(QuickCalculator& calculator, bool persian, CalculatorKeyRows keys = standardCalculatorKeys(),
                        QWidget* parent = nullptr);
    ~QuickCalculatorView() override;

    void setPersian(bool persian);
    void press(const CalculatorKey& key);

    // The key rule: true when the event was fed to the calculator.
    bool handleKey(QObject* receiver, QKeyEvent& event);
    bool listening() const { return listening_; }

    QString expressionText() const;
    QString displayText() const;

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    void startListening();
    void stopListening();

    QuickCalculator& calculator_;
    bool persian_;
    CalculatorKeyRows keys_;
    QWidget* display_ = nullptr;
    QWidget* grid_ = nullptr;
    bool listening_ = false;
};

} // namespace tirak
