/*
 * Sorts a start's arguments in one pass into flags, one link and one refusal. Parsing goes on
 * after a refusal, so a later option still counts.
 */
#include "TirakApp/entry/EntryArguments.h"

#include "TirakApp/status/SingleInstance.h"

namespace tirak {

EntryArguments EntryArguments::parse(const QStringList& arguments, const QString& legacyVariable)
{
    EntryArguments result;
    // Only 1, with or without surrounding spaces, turns the mode on; 0 or true leaves it off
    // unless --legacy is given.
    result.legacy = legacyVariable.trimmed() == QLatin1String("1");
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--version")) {
            result.version = true;
        } else if (argument == QLatin1String("--legacy")) {
            result.legacy = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            result.help = true;
        } else if (!result.link && SingleInstance::isOurLink(argument)) {
            // Stored whole and as typed, unlike a refusal, which is cut to 200 characters.
            result.link = argument;
        } else if (!result.refused) {
            // A second link is refused too: one start opens one page.
            result.refused = argument.left(200);
        }
    }
    return result;
}

QString EntryArguments::usage()
{
    return QStringLiteral("usage: lomarin [--legacy] [--version] [lomarin:LINK | tirak:LINK]\n");
}

bool useCompatibilityMode(bool asked, bool trayAvailable)
{
    return asked || !trayAvailable;
}

} // namespace tirak
