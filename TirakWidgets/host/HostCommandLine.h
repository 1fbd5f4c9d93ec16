#pragma once

// The host's command line: the desktop (no command), and the headless
// commands that render a face or print a timeline.

#include "TirakWidgets/host/WidgetBundleInterface.h"

#include <QStringList>
#include <QTextStream>

#include <optional>

namespace tirak::widgets {

class HostServices;

struct FaceRequest {
    QString kind;
    WidgetFamily family = WidgetFamily::systemSmall;
    WidgetConfiguration configuration; // laid over a new widget's configuration
    std::optional<WidgetDate> at;
    WidgetEnvironment environment;
    double scale = 1;
    QString out;
};

struct CommandLine {
    enum class Command { desktop, render, timeline, list, version, help };
    Command command = Command::desktop;
    FaceRequest request;
    bool legacy = false; // --legacy: the plug-in's legacy widget set
    QString error; // non-empty: print it and the usage, exit 2
};

CommandLine parseCommandLine(const QStringList& arguments); // without the program name
QString usageText();

// Both return the exit status; a kind, family or configuration that does
// not exist is reported on `err` with status 1.
int runRender(WidgetBundleInterface& bundle, const FaceRequest& request, QTextStream& out, QTextStream& err);
int runTimeline(WidgetBundleInterface& bundle, const FaceRequest& request, QTextStream& out, QTextStream& err);
int runList(WidgetBundleInterface& bundle, QTextStream& out);

// The provider deadline of the headless commands.
inline constexpr std::chrono::milliseconds commandDeadline{30000};

} // namespace tirak::widgets
