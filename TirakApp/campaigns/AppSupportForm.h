#pragma once

// The support form: name, e-mail, phone and message, checked locally and sent
// to the maker's server, with one status line and a send button that shows
// the progress and the outcome. The content and the sending state live in a
// SupportForm, so a form closed during a send can be shown again with its
// outcome (see AppSupportButton).

#include <QDialog>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tirak {

class SupportForm;
struct SupportDraft;
struct Uuid;

// How a form sends its content (SupportForm::Sender).
using SupportSender = std::function<void(const SupportDraft&, const Uuid&, std::function<void(bool)>)>;

class AppSupportForm : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize preferredSize{440, 548};

    AppSupportForm(std::shared_ptr<SupportForm> form, std::function<void()> close, QWidget* parent = nullptr);
    ~AppSupportForm() override;

    SupportForm& form() { return *form_; }
    bool persian() const;

    static QString title(bool persian);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void edited();
    void refresh();
    QWidget* field(const QString& label, QWidget* input, const QString& name);

    std::shared_ptr<SupportForm> form_;
    std::function<void()> close_;
    QLineEdit* name_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QPlainTextEdit* message_ = nullptr;
    QWidget* fields_ = nullptr;
    QWidget* statusLine_ = nullptr;
    QLabel* statusText_ = nullptr;
    class StatusMark* statusMark_ = nullptr;
    class SendButton* send_ = nullptr;
    bool filling_ = false;
};

// The settings page's button that opens the form in a sheet. A form closed
// while its message is on the way is kept, and shown again with the outcome
// when the button is pressed next.
class AppSupportButton : public QPushButton {
    Q_OBJECT
public:
    explicit AppSupportButton(bool persian, QWidget* parent = nullptr);
    AppSupportButton(bool persian, SupportSender sender, QWidget* parent = nullptr);

    static QString label(bool persian);
    // Whether the maker's server is configured, so a message can be sent at all;
    // hosts offer the button only then.
    static bool offered();

    // Opens the sheet (what a press does); the open dialog, if any.
    void open();
    QDialog* sheet() const { return sheet_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override;

private:
    bool persian_;
    SupportSender sender_;
    std::shared_ptr<SupportForm> kept_;
    QDialog* sheet_ = nullptr;
};

} // namespace tirak
