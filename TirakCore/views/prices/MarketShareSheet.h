#pragma once

// The sheet that shares one price as a text message, a square card with its
// caption or a 9:16 story picture: a format list, a preview and the actions
// (copy to the clipboard, save as PNG, open the picture with the default
// program from the private share folder). Every text follows the language of
// the share content.

#include "TirakCore/tools/MarketShareContent.h"
#include "TirakCore/views/common/WindowSheet.h"

#include <QRect>

#include <functional>
#include <optional>

class QAbstractButton;
class QPushButton;
class QStackedWidget;

namespace tirak {

class MarketShareSheet : public WindowSheet {
    Q_OBJECT
public:
    enum class Style { text, card, story };

    struct Hooks {
        // The file chosen to save into from a suggested name; none when cancelled.
        std::function<std::optional<QString>(const QString& suggested)> chooseSaveFile;
        // Shows a failure to the user.
        std::function<void(const QString& title, const QString& message)> report;
        // Opens a written picture with the default program; false when it cannot.
        std::function<bool(const QString& file)> open;
        // Asks before an existing file is replaced; true to replace it.
        std::function<bool(const QString& file)> confirmReplace;
    };

    MarketShareSheet(MarketShareContent content, QWidget* parent, Hooks hooks = {});

    static QString rawValue(Style style);
    static std::optional<Style> fromRawValue(const QString& raw);
    // Sheet width and height of the middle row for a screen's available area.
    static QSize sizeFor(std::optional<QRect> available);

    Style selection() const { return selection_; }
    void select(Style style);
    // "Lomarin-USD", "Lomarin-BTC-Story": no extension.
    QString filename() const;
    QString copyTitle() const;
    bool copied() const { return copied_; }
    bool saved() const { return saved_; }

    void copyText();
    void save();
    // The picture in the private share folder, opened with the default program.
    void send();

    QAbstractButton* formatButton(Style style) const;
    QPushButton* copyButton() const { return copy_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* sendButton() const { return send_; }

private:
    void refresh();
    void fail(const QString& message);
    std::optional<MarketShareFormat> imageFormat() const;

    MarketShareContent content_;
    Hooks hooks_;
    Style selection_ = Style::card;
    bool copied_ = false;
    bool saved_ = false;
    QAbstractButton* formats_[3] = {};
    QStackedWidget* preview_ = nullptr;
    QWidget* picture_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* send_ = nullptr;
};

} // namespace tirak
