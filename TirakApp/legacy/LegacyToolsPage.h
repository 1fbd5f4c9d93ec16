#pragma once

// The workspace's settings page: the interface language and the colour mode,
// a calculator keypad over the workspace's calculator, and the quick note.

#include <QWidget>

#include <array>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tirak {

class LegacyWorkspace;

// The keypad's five rows, left to right in either language.
inline constexpr std::array<const char*, 5> legacyKeypadRows{"C±%÷", "789×", "456\u2212", "123+", "0.\u232B="};

// The calculator block: expression line, display and keypad.
class LegacyCalculatorKeys : public QWidget {
    Q_OBJECT
public:
    explicit LegacyCalculatorKeys(LegacyWorkspace& workspace, QWidget* parent = nullptr);

    QLabel* expressionLine() const { return expression_; }
    QLabel* display() const { return display_; }
    // The key showing `character` of the keypad table.
    QPushButton* key(char32_t character) const;

private:
    void press(char32_t character);
    void refresh();

    LegacyWorkspace& workspace_;
    QLabel* expression_;
    QLabel* display_;
};

class LegacyToolsPage : public QWidget {
    Q_OBJECT
public:
    explicit LegacyToolsPage(LegacyWorkspace& workspace, QWidget* parent = nullptr);

    QComboBox* languagePicker() const { return language_; }
    QComboBox* colorModePicker() const { return colorMode_; }
    LegacyCalculatorKeys* calculator() const { return calculator_; }
    QPlainTextEdit* noteEditor() const { return note_; }
    // Shown while the note cannot be saved.
    QLabel* noteFailure() const { return noteFailure_; }

private:
    LegacyWorkspace& workspace_;
    QComboBox* language_;
    QComboBox* colorMode_;
    LegacyCalculatorKeys* calculator_;
    QPlainTextEdit* note_;
    QLabel* noteFailure_;
};

} // namespace tirak
