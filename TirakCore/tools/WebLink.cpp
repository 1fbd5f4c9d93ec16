/*
 * Accepts an address only when it parses strictly, has an http or https scheme and names a host.
 * Both public functions rely on parsed(); webLink() then returns the caller's text unchanged, not
 * a normalised form.
 */
#include "TirakCore/tools/WebLink.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace tirak {

namespace {

std::optional<QUrl> parsed(std::string_view address)
{
    // Strict mode refuses malformed text, where the tolerant default would try to repair it.
    const QUrl url(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
    if (url.host().isEmpty()) return std::nullopt;
    return url;
}

} // namespace

std::optional<std::string> webLink(std::string_view address)
{
    if (!parsed(address)) return std::nullopt;
    return std::string(address);
}

std::optional<std::string> webLinkHost(std::string_view address)
{
    const auto url = parsed(address);
    if (!url) return std::nullopt;
    return url->host(QUrl::FullyEncoded).toStdString();
}

} // namespace tirak
