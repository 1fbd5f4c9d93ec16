/*
 * Builds the dialog and the rich text of its credits, and decides which links may leave it. Credit
 * lists pass through `joined` and `linked` into `credits`, which the constructor puts in a text
 * browser; a click there comes back through `anchorClicked` to `openLink`. `opens` is asked twice,
 * when an address becomes a link and again when a link is clicked. `present` is the way in for the
 * application: it replaces the panel a window already has.
 */
#include "TirakApp/commands/AboutPanel.h"

#include "BuildInfo.h"
#include "TirakApp/style/BrandMark.h"
#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakCore/views/kit/TirakImages.h"

#include <QDesktopServices>
#include <QLocale>
#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace tirak {
namespace {

// The title is escaped before any return, so markup in it shows as text in every case. An address
// that is absent, malformed under strict parsing or refused by `opens` costs only the link: a
// title "D" with `javascript:alert(1)` comes out as plain "D".
QString linked(const QString& title, const std::optional<std::string>& url)
{
    const QString escaped = title.toHtmlEscaped();
    if (!url)
        return escaped;
    const QUrl link(QString::fromStdString(*url), QUrl::StrictMode);
    if (!AboutPanel::opens(link))
        return escaped;
    // The address is escaped as well, since `&` would start an entity inside the attribute:
    // `y=1&z=2` becomes `y=1&amp;z=2`. Both places are filled by one `arg` call, so a `%20` in the
    // address isn't taken for another placeholder.
    return QStringLiteral("<a href=\"%1\">%2</a>")
        .arg(QString::fromUtf8(link.toEncoded()).toHtmlEscaped(), escaped);
}

QString joined(const std::vector<MarketDataCredit>& credits)
{
    QString html;
    for (std::size_t i = 0; i < credits.size(); ++i) {
        // A line may break before a dot, never after it, so no dot hangs past the box.
        if (i > 0)
            html += QStringLiteral(" \u00b7\u00a0");
        html += linked(QString::fromStdString(credits[i].title), credits[i].url);
    }
    return html;
}

} // namespace

bool AboutPanel::opens(const QUrl& link)
{
    if (!link.isValid())
        return false;
    const QString scheme = link.scheme().toLower();
    if (scheme == QLatin1String("file"))
        return link.isLocalFile();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !link.host().isEmpty();
}

QString AboutPanel::credits(bool fa, const std::vector<MarketDataCredit>& providers,
                            const std::vector<MarketDataCredit>& rates, const std::optional<QUrl>& artwork)
{
    QString html;
    // A heading shows only with entries under it.
    const auto section = [&html](const QString& heading, const std::vector<MarketDataCredit>& credits) {
        if (credits.empty())
            return;
        // The gap belongs to the block below it and is written only when something stands above.
        // With no providers the rate pages start at the top, and with neither list the result is
        // the artwork link alone.
        if (!html.isEmpty())
            html += QStringLiteral("<br><br>");
        html += heading.toHtmlEscaped() + QStringLiteral("<br>") + joined(credits);
    };
    section(fa ? QStringLiteral("منابع قیمت\u200cها") : QStringLiteral("Market data credits"), providers);
    section(fa ? QStringLiteral("صفحه\u200cهای نرخ\u200cآرا") : QStringLiteral("NerkhAra rate pages"), rates);
    // The artwork address goes through the same check as the others; when it is absent or refused,
    // no text is left in its place.
    if (artwork && opens(*artwork)) {
        if (!html.isEmpty())
            html += QStringLiteral("<br><br>");
        html += QStringLiteral("<a href=\"%1\">%2</a>")
                    .arg(QString::fromUtf8(artwork->toEncoded()).toHtmlEscaped(),
                         (fa ? QStringLiteral("دربارهٔ تصویرها") : QStringLiteral("Artwork credits")).toHtmlEscaped());
    }
    return html;
}

QString AboutPanel::credits(bool fa)
{
    // Stays empty when there is no credits path, and the link is then left out.
    std::optional<QUrl> artwork;
    if (const auto path = artworkCreditsPath())
        artwork = QUrl::fromLocalFile(QString::fromStdString(*path));
    return credits(fa, MarketDataCredit::providers(fa), MarketDataCredit::rates(fa), artwork);
}

AboutPanel::AboutPanel(bool fa, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("about"));
    setWindowTitle(fa ? QStringLiteral("دربارهٔ لومارین!") : QStringLiteral("About Lomarin!"));
    setLayoutDirection(fa ? Qt::RightToLeft : Qt::LeftToRight);
    setLocale(QLocale(fa ? QStringLiteral("fa_IR") : QStringLiteral("en_US")));
    // Read at the time of each click, so a replacement set after construction takes effect.
    openLink = [](const QUrl& link) { QDesktopServices::openUrl(link); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(8);

    auto* mark = new BrandMark(64, this);
    layout->addWidget(mark, 0, Qt::AlignHCenter);

    auto* name = new QLabel(fa ? QStringLiteral("لومارین!") : QStringLiteral("Lomarin!"), this);
    name->setObjectName(QStringLiteral("about.name"));
    name->setTextFormat(Qt::PlainText);
    name->setFont(TirakFonts::font(20, 700, fa));
    name->setAlignment(Qt::AlignHCenter);
    layout->addWidget(name);

    const QString versionText = fa ? QStringLiteral("نسخهٔ %1 (%2)") : QStringLiteral("Version %1 (%2)");
    auto* version = new QLabel(versionText.arg(QString::fromLatin1(build::version), QString::fromLatin1(build::buildNumber)),
                               this);
    version->setObjectName(QStringLiteral("about.version"));
    version->setTextFormat(Qt::PlainText);
    version->setFont(TirakFonts::font(12, 400, fa));
    version->setAlignment(Qt::AlignHCenter);
    layout->addWidget(version);

    credits_ = new QTextBrowser(this);
    credits_->setObjectName(QStringLiteral("about.credits"));
    // Otherwise the browser would try to load a clicked link into itself. `anchorClicked` is still
    // emitted, and the handler below does the opening.
    credits_->setOpenLinks(false);
    credits_->setOpenExternalLinks(false);
    credits_->setFrameShape(QFrame::NoFrame);
    credits_->setFont(TirakFonts::font(12, 400, fa));
    QTextOption wrapping(fa ? Qt::AlignRight : Qt::AlignLeft);
    // A long source name breaks rather than running past the box.
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    credits_->document()->setDefaultTextOption(wrapping);
    credits_->setHtml(QStringLiteral("<div align=\"center\">%1</div>").arg(credits(fa)));
    credits_->setMinimumSize(380, 200);
    connect(credits_, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        // Checked again here, so the handler doesn't depend on how the HTML was made. An empty
        // `openLink` is skipped because calling an empty `std::function` throws.
        if (opens(link) && openLink)
            openLink(link);
    });
    layout->addWidget(credits_, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(fa ? QStringLiteral("بستن") : QStringLiteral("Close"));
    // The style's icon is drawn black whatever the appearance: the word alone.
    buttons->button(QDialogButtonBox::Close)->setIcon(QIcon());
    // Close has the reject role, so the box reports it through `rejected`.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(440, 420);
}

// The returned panel belongs to the window and deletes itself on closing, so a caller must not
// keep the pointer beyond that.
AboutPanel* AboutPanel::present(QWidget& parent, bool fa)
{
    QWidget* window = parent.window();
    if (auto* old = window->findChild<AboutPanel*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Detaching hides the old panel and takes it out of the window's children at once, so a
        // lookup finds only the new one. The deletion waits for the event loop, as this call may
        // come from an event the old panel is still handling.
        old->setParent(nullptr);
        old->deleteLater();
    }
    auto* panel = new AboutPanel(fa, window);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->show();
    panel->raise();
    panel->activateWindow();
    return panel;
}

} // namespace tirak
