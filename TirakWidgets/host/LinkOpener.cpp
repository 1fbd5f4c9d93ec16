/*
 * Opens links, choosing between the desktop's handler and the program beside this one. A link in
 * one of the two own schemes goes straight to that program when no handler is registered for its
 * scheme and the program can be run; other links go to the desktop. The handler search reads the
 * association files anew for each such link, so a later registration is noticed without a restart.
 */
#include "TirakWidgets/host/LinkOpener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace tirak::widgets {

namespace {

// A line "x-scheme-handler/<scheme>=some.desktop;" in a section that adds handlers.
bool listsHandler(const QString& path, const QString& mime)
{
    // A file that can't be opened counts as listing nothing, since many of the searched folders
    // have none.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    bool adding = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Every section but the removed one counts as adding. Lines before the first header
            // are ignored.
            adding = line != QStringLiteral("[Removed Associations]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!adding || equals < 0 || line.left(equals).trimmed() != mime) continue;
        const QStringList handlers = line.mid(equals + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // An entry with nothing after the equals sign, or only semicolons, names no handler, and
        // the search goes on.
        for (const QString& handler : handlers)
            if (!handler.trimmed().isEmpty()) return true;
    }
    return false;
}

} // namespace

QString LinkOpener::programBeside()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lomarin"));
}

bool LinkOpener::handlerRegistered(const QString& scheme)
{
    // Lower case to match the keys, which are compared exactly: "Tirak" looks for
    // "x-scheme-handler/tirak".
    const QString mime = QStringLiteral("x-scheme-handler/") + scheme.toLower();
    QStringList files;
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        files << folder + QStringLiteral("/mimeapps.list");
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        files << folder + QStringLiteral("/applications/mimeapps.list");
        files << folder + QStringLiteral("/applications/mimeinfo.cache");
    }
    for (const QString& file : files)
        if (listsHandler(file, mime)) return true;
    return false;
}

// The working set-up; the other constructor takes the same four parts from its caller.
LinkOpener::LinkOpener()
    : LinkOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); },
                 [](const QString& program, const QStringList& arguments) {
                     return QProcess::startDetached(program, arguments);
                 },
                 programBeside(), &LinkOpener::handlerRegistered)
{
}

LinkOpener::LinkOpener(Open open, Start start, QString program, std::function<bool(const QString&)> registered)
    : open_(std::move(open)), start_(std::move(start)), program_(std::move(program)), registered_(std::move(registered))
{
}

bool LinkOpener::open(const QUrl& url) const
{
    const QString scheme = url.scheme().toLower();
    const bool ours = scheme == QStringLiteral("lomarin") || scheme == QStringLiteral("tirak");
    // The scheme is tested first, so ordinary web links never cause the files to be read.
    if (ours && !registered_(scheme) && QFileInfo(program_).isExecutable())
        return start_(program_, {url.toString(QUrl::FullyEncoded)});
    return open_(url);
}

} // namespace tirak::widgets
