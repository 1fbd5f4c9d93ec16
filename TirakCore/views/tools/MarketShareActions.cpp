/*
 * Carries out the share commands on a caption or on a picture that MarketShareCard draws anew for
 * each call. The clipboard functions need a running QGuiApplication; saving and opening report
 * failure through their return value and show no message.
 */
#include "TirakCore/views/tools/MarketShareActions.h"

#include "TirakCore/views/tools/MarketShareCard.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QSaveFile>
#include <QUrl>

namespace tirak::MarketShareActions {

bool copyCaption(const MarketShareContent& content)
{
    const QString text = QString::fromStdString(content.text());
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(text);
    // Read back: without a clipboard owner the text never lands.
    return clipboard->text() == text;
}

void copyPicture(const MarketShareContent& content, MarketShareFormat format)
{
    QGuiApplication::clipboard()->setImage(MarketShareCard::render(content, format));
}

bool savePicture(const MarketShareContent& content, MarketShareFormat format, const std::filesystem::path& path)
{
    const auto png = MarketShareCard::pngData(content, format);
    if (!png) return false;
    QSaveFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::WriteOnly)) return false;
    // A short count or -1 both end here. QSaveFile writes to a temporary file and replaces `path`
    // in commit(), so cancelling leaves an earlier file there as it was.
    if (file.write(*png) != png->size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::optional<std::filesystem::path> openPicture(const MarketShareContent& content, MarketShareFormat format)
{
    const auto path = MarketShareCard::writeForSharing(content, format);
    if (!path) return std::nullopt;
    // The path is returned just when the desktop accepted the file.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path->string())))) return std::nullopt;
    return path;
}

} // namespace tirak::MarketShareActions
