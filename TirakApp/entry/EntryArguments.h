#pragma once

// What the command line and the environment ask of a start: the version, the
// compatibility mode ("--legacy" or TIRAK_LEGACY=1), and at most one link of
// our schemes to open. Anything else is refused with a message.

#include <QString>
#include <QStringList>

#include <optional>

namespace tirak {

struct EntryArguments {
    bool version = false;
    bool legacy = false;
    bool help = false;
    std::optional<QString> link;
    // The first argument that is neither an option we know nor one of our links.
    std::optional<QString> refused;

    // `arguments` starts with the program's name; `legacyVariable` is the value of TIRAK_LEGACY.
    static EntryArguments parse(const QStringList& arguments, const QString& legacyVariable);
    static QString usage();
};

// The compatibility mode runs when it is asked for or when the desktop has no tray.
bool useCompatibilityMode(bool asked, bool trayAvailable);

} // namespace tirak
