#pragma once

// The About panel: the application's mark, name and version, and the credits
// of the market data (each provider and each rate page linked) and of the
// artwork. Titles are shown as text, never as markup; only web and local
// file links are opened, in the desktop's default program.

#include "TirakCore/tools/MarketDataCredit.h"

#include <QDialog>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

class QTextBrowser;

namespace tirak {

class AboutPanel : public QDialog {
    Q_OBJECT
public:
    explicit AboutPanel(bool fa, QWidget* parent = nullptr);

    // Shows the one panel of `parent`'s window, made anew in the current language.
    static AboutPanel* present(QWidget& parent, bool fa);

    // The credits as rich text: "Market data credits", the providers joined
    // by " · ", "NerkhAra rate pages" and the rate pages likewise, then the
    // artwork credits link when there is a credits file.
    static QString credits(bool fa, const std::vector<MarketDataCredit>& providers,
                           const std::vector<MarketDataCredit>& rates, const std::optional<QUrl>& artwork);
    // With the live credits and the bundle's artwork credits file.
    static QString credits(bool fa);

    // http, https and file links open; anything else is ignored.
    static bool opens(const QUrl& link);

    QTextBrowser* creditsView() const { return credits_; }

    // Opens a link the panel accepts; the desktop's opener by default.
    std::function<void(const QUrl&)> openLink;

private:
    QTextBrowser* credits_ = nullptr;
};

} // namespace tirak
