#pragma once

// The first-run language choice: one glass card with the brand mark, a
// bilingual request and one button per language. Full size in the main
// window, compact in the status panel.

#include <QString>
#include <QWidget>

class QPushButton;

namespace tirak {

struct WelcomeMeasures {
    int spacing;
    int markSize;
    int titleSize;
    int margin;

    static WelcomeMeasures of(bool compact)
    {
        return compact ? WelcomeMeasures{18, 64, 20, 12} : WelcomeMeasures{26, 84, 26, 22};
    }
};

class WelcomeView : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeView(bool compact, QWidget* parent = nullptr);

    bool compact() const { return compact_; }
    QPushButton* persianButton() const { return persian_; }
    QPushButton* englishButton() const { return english_; }

Q_SIGNALS:
    // "fa" or "en"; the shells hand it to AppState::setLanguage.
    void languageChosen(const QString& code);

private:
    bool compact_;
    QPushButton* persian_ = nullptr;
    QPushButton* english_ = nullptr;
};

} // namespace tirak
