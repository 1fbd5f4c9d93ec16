#pragma once

// Hands a widget's link to the application. The desktop's opener knows a
// "lomarin:" link only once the desktop entry is installed and its database
// updated; a build run from its folder has neither, and the opener then fails
// where no one sees it. So when no handler of the scheme is registered, the
// program beside the host is started with the link (a second start hands it
// to the running one).

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace tirak::widgets {

class LinkOpener {
public:
    // The desktop's opener and a detached start; both true when they went.
    using Open = std::function<bool(const QUrl&)>;
    using Start = std::function<bool(const QString& program, const QStringList& arguments)>;

    // The application's program beside this one.
    static QString programBeside();

    // Whether the desktop has a handler of `scheme` in the XDG associations
    // (mimeapps.list) or the desktop database (mimeinfo.cache).
    static bool handlerRegistered(const QString& scheme);

    LinkOpener();
    LinkOpener(Open open, Start start, QString program, std::function<bool(const QString&)> registered);

    // The application's schemes go to the program beside when the desktop has no handler for them.
    bool open(const QUrl& url) const;

private:
    Open open_;
    Start start_;
    QString program_;
    std::function<bool(const QString&)> registered_;
};

} // namespace tirak::widgets
