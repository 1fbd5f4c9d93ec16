/*
 * Turns the program's arguments into a CommandLine and carries out its render, timeline and list
 * commands against a widget bundle. Parsing touches no widget: it checks only the form of the
 * options, and resolve later checks the kind, family and configuration against what the bundle
 * offers. Rendering and timeline printing both start with resolve and then wait for the kind's
 * provider, for commandDeadline at most. Results go to `out` and complaints to `err`, and the
 * returned number is the exit status, so a caller can read the output without sorting messages
 * from it.
 */
#include "TirakWidgets/host/HostCommandLine.h"

#include "TirakCore/platform/SharedFile.h"

#include "TirakWidgets/host/ConfigurationForm.h"
#include "TirakWidgets/host/WidgetRenderer.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QBuffer>
#include <QFontDatabase>

#include <algorithm>

namespace tirak::widgets {

QString usageText()
{
    return QStringLiteral(
        "usage: tirak-widget-host [--legacy]           show the widgets on the desktop\n"
        "       tirak-widget-host list [--legacy]      list the widget kinds\n"
        "       tirak-widget-host render --kind K --family F [--config JSON] [--at TIME]\n"
        "                         [--scheme light|dark] [--scale N] [--rendering full|accented|vibrant]\n"
        "                         [--reduce-transparency] [--increase-contrast] [--reduce-motion]\n"
        "                         --out FILE.png\n"
        "       tirak-widget-host timeline --kind K --family F [--config JSON] [--at TIME]\n"
        "       tirak-widget-host --version\n"
        "--legacy (or TIRAK_LEGACY=1): the legacy widget set\n"
        "families: small, medium, large (or systemSmall, systemMedium, systemLarge);\n"
        "TIME: ISO 8601, e.g. 2026-03-21T09:30:00Z\n");
}

CommandLine parseCommandLine(const QStringList& given)
{
    CommandLine line;
    QStringList arguments = given;
    // Taken out before anything else is looked at, so the switch may stand before or after the
    // command, and the size checks below don't count it.
    line.legacy = arguments.removeAll(QStringLiteral("--legacy")) > 0;
    // Returns a copy of the line as filled so far, with the error set. The command may already be
    // stored by then: "list x" gives Command::list together with an error, so a caller has to look
    // at `error` before acting on `command`.
    auto fail = [&](QString why) {
        line.error = std::move(why);
        return line;
    };
    // With no arguments, or with --legacy alone, the command keeps its default, the desktop.
    if (arguments.isEmpty()) return line;
    const QString& command = arguments.front();
    if (command == QStringLiteral("--version")) {
        line.command = CommandLine::Command::version;
        return arguments.size() == 1 ? line : fail(QStringLiteral("--version takes no options"));
    }
    // Help ignores whatever follows it, unlike --version and list, which refuse further arguments.
    if (command == QStringLiteral("--help") || command == QStringLiteral("-h") || command == QStringLiteral("help")) {
        line.command = CommandLine::Command::help;
        return line;
    }
    if (command == QStringLiteral("list")) {
        line.command = CommandLine::Command::list;
        return arguments.size() == 1 ? line : fail(QStringLiteral("list takes no options"));
    }
    if (command == QStringLiteral("render"))
        line.command = CommandLine::Command::render;
    else if (command == QStringLiteral("timeline"))
        line.command = CommandLine::Command::timeline;
    else
        return fail(QStringLiteral("unknown command \"%1\"").arg(command));

    // From here on only render and timeline remain. They share one option loop, and this flag
    // marks where they differ.
    const bool render = line.command == CommandLine::Command::render;
    bool haveFamily = false;
    FaceRequest& request = line.request;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& option = arguments[i];
        // Takes the next argument as the option's value and moves `i` past it, so the loop doesn't
        // read it as an option. It must be called once at most per option. A value is taken as it
        // stands, even if it begins with dashes: "--kind --family" asks for a kind called
        // "--family".
        const auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= arguments.size()) return std::nullopt;
            return arguments[++i];
        };
        const bool renderOnly = option == QStringLiteral("--scheme") || option == QStringLiteral("--scale")
            || option == QStringLiteral("--out") || option == QStringLiteral("--rendering")
            || option == QStringLiteral("--reduce-transparency") || option == QStringLiteral("--increase-contrast")
            || option == QStringLiteral("--reduce-motion");
        // Tested before the option is handled, so "timeline --out a.png" is told that the option
        // belongs to render, and not that it is unknown.
        if (renderOnly && !render) return fail(QStringLiteral("%1 belongs to the render command").arg(option));

        if (option == QStringLiteral("--kind")) {
            const auto v = value();
            if (!v || v->isEmpty()) return fail(QStringLiteral("--kind needs a kind"));
            request.kind = *v;
        } else if (option == QStringLiteral("--family")) {
            const auto v = value();
            if (!v) return fail(QStringLiteral("--family needs a family"));
            const auto family = familyFromName(*v);
            if (!family) return fail(QStringLiteral("unknown family \"%1\"").arg(*v));
            request.family = *family;
            // The request's family starts as systemSmall, so its value alone can't show whether
            // the option was given.
            haveFamily = true;
        } else if (option == QStringLiteral("--config")) {
            const auto v = value();
            if (!v) return fail(QStringLiteral("--config needs a JSON object"));
            QJsonParseError error;
            const auto document = QJsonDocument::fromJson(v->toUtf8(), &error);
            // Valid JSON isn't enough: an array such as [1] parses without error but has no
            // parameter names, so it is refused too.
            if (error.error != QJsonParseError::NoError || !document.isObject())
                return fail(QStringLiteral("--config is not a JSON object: %1").arg(*v));
            // Replaces the whole object, so when --config is given twice the last one counts and
            // the two aren't merged.
            request.configuration = document.object();
        } else if (option == QStringLiteral("--at")) {
            const auto v = value();
            // A missing value and an unreadable one both end as an empty optional and share one
            // message.
            const auto at = v ? parseIsoDate(*v) : std::nullopt;
            if (!at) return fail(QStringLiteral("--at needs an ISO 8601 time"));
            request.at = at;
        } else if (option == QStringLiteral("--scheme")) {
            const auto v = value();
            // An empty optional equals no string, so a missing value falls through to the error in
            // the last branch. The same holds for --rendering.
            if (v == QStringLiteral("light"))
                request.environment.colorScheme = ColorScheme::light;
            else if (v == QStringLiteral("dark"))
                request.environment.colorScheme = ColorScheme::dark;
            else
                return fail(QStringLiteral("--scheme takes light or dark"));
        } else if (option == QStringLiteral("--scale")) {
            const auto v = value();
            bool ok = false;
            const double scale = v ? v->toDouble(&ok) : 0;
            // Written as !(scale > 0) so that NaN, which compares false with everything, is
            // refused along with zero and negative numbers. 8 itself is accepted; 8.1 and infinity
            // are not. A missing value leaves `ok` false.
            if (!ok || !(scale > 0) || scale > 8) return fail(QStringLiteral("--scale takes a number above 0, at most 8"));
            request.scale = scale;
        } else if (option == QStringLiteral("--rendering")) {
            const auto v = value();
            if (v == QStringLiteral("full"))
                request.environment.renderingMode = RenderingMode::fullColor;
            else if (v == QStringLiteral("accented"))
                request.environment.renderingMode = RenderingMode::accented;
            else if (v == QStringLiteral("vibrant"))
                request.environment.renderingMode = RenderingMode::vibrant;
            else
                return fail(QStringLiteral("--rendering takes full, accented or vibrant"));
        } else if (option == QStringLiteral("--reduce-transparency")) {
            request.environment.reduceTransparency = true;
        } else if (option == QStringLiteral("--increase-contrast")) {
            request.environment.increasedContrast = true;
        } else if (option == QStringLiteral("--reduce-motion")) {
            request.environment.reduceMotion = true;
        } else if (option == QStringLiteral("--out")) {
            const auto v = value();
            if (!v || v->isEmpty()) return fail(QStringLiteral("--out needs a file name"));
            request.out = *v;
        } else {
            return fail(QStringLiteral("unknown option \"%1\"").arg(option));
        }
    }
    // Required options are checked after the loop, so they may come in any order.
    if (request.kind.isEmpty()) return fail(QStringLiteral("--kind is required"));
    if (!haveFamily) return fail(QStringLiteral("--family is required"));
    if (render && request.out.isEmpty()) return fail(QStringLiteral("--out is required"));
    // The family is held twice, in the request and in the environment the face is drawn with.
    // Copying it once at the end keeps the two equal.
    request.environment.family = request.family;
    return line;
}

namespace {

// What a request names, once found in the bundle. The kind is borrowed from the bundle and not
// owned, so the bundle's kind must outlive this value.
struct Resolved {
    const WidgetKind* kind = nullptr;
    WidgetConfiguration configuration;
};

// Finds the kind, checks the family and builds the full configuration. An empty result means the
// reason is already on `err`, so callers just return 1.
std::optional<Resolved> resolve(WidgetBundleInterface& bundle, const FaceRequest& request, QTextStream& err)
{
    // Held in a local because `found` points into this list until the kind has been taken from it.
    const auto kinds = bundle.kinds();
    const auto found = std::find_if(kinds.begin(), kinds.end(), [&](const WidgetKind* kind) {
        // The list may hold null entries, which are passed over here as in runList.
        return kind && kind->description().kind == request.kind;
    });
    if (found == kinds.end()) {
        err << "tirak-widget-host: no widget kind \"" << request.kind << "\"; see tirak-widget-host list\n";
        return std::nullopt;
    }
    const WidgetKind& kind = **found;
    const auto families = kind.description().families;
    if (std::find(families.begin(), families.end(), request.family) == families.end()) {
        QStringList offered;
        for (const auto family : families) offered << familyName(family);
        err << "tirak-widget-host: the kind " << request.kind << " has no family " << familyName(request.family)
            << " (it offers " << offered.join(QStringLiteral(", ")) << ")\n";
        return std::nullopt;
    }
    // A new widget's configuration with the given values laid over it; null unsets.
    const auto schema = kind.configurationSchema();
    WidgetConfiguration configuration = ConfigurationForm::initialConfiguration(kind);
    for (auto it = request.configuration.begin(); it != request.configuration.end(); ++it) {
        // A key must be in the kind's schema even when its value is null, so a misspelt name is
        // reported instead of being ignored.
        const bool known = std::any_of(schema.parameters.begin(), schema.parameters.end(),
                                       [&](const ConfigurationParameter& p) { return p.id == it.key(); });
        if (!known) {
            err << "tirak-widget-host: the kind " << request.kind << " has no configuration parameter \"" << it.key()
                << "\"\n";
            return std::nullopt;
        }
        if (it.value().isNull())
            configuration.remove(it.key());
        else
            configuration.insert(it.key(), it.value());
    }
    // Validated after the merge, so the check sees the configuration the provider will get, with
    // defaults, given values and removals together.
    if (auto problem = ConfigurationForm::validate(kind, configuration)) {
        err << "tirak-widget-host: bad configuration for " << request.kind << ": " << *problem << '\n';
        return std::nullopt;
    }
    return Resolved{&kind, configuration};
}

} // namespace

int runRender(WidgetBundleInterface& bundle, const FaceRequest& request, QTextStream& out, QTextStream& err)
{
    const auto resolved = resolve(bundle, request, err);
    if (!resolved) return 1;
    const TimelineContext context{request.family, false, familySize(request.family)};
    // While the provider reads its stores, what any entry's drawing needs:
    // the cleared picture and the font list.
    QImage canvas;
    const auto timeline = awaitTimeline(*resolved->kind, context, resolved->configuration, commandDeadline, [&] {
        canvas = faceCanvas(request.family, request.scale);
        // Called for its effect and not its result: the first query makes Qt load its font
        // database, which drawing text would otherwise wait for.
        QFontDatabase::families();
    });
    if (!timeline) {
        err << "tirak-widget-host: the provider of " << request.kind << " did not answer in time\n";
        return 1;
    }
    // Without --at the face shows the present moment, in microseconds since the epoch. The instant
    // is read after the wait for the provider, so that wait doesn't make it stale.
    const WidgetDate at = request.at.value_or(WidgetDate(std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch())));
    WidgetEntryPtr entry = entryAt(*timeline, at);
    // When the timeline has no entry for this instant, the kind's placeholder is drawn instead.
    // Only if that is null as well does the command fail.
    if (!entry) entry = resolved->kind->placeholder(context);
    if (!entry) {
        err << "tirak-widget-host: the provider of " << request.kind << " gave no entry\n";
        return 1;
    }
    // No registration of the bundled fonts here: the plug-in's faces register
    // them through its own copy of the kit on first use, and a second set of
    // the same files cost as much again. Headless, fontconfig sees only them.
    WidgetEnvironment environment = request.environment;
    // The same instant that chose the entry, so the drawing and the entry agree about the time.
    environment.now = at;
    const RenderedFace rendered = renderFace(*resolved->kind, *entry, environment, request.scale, std::move(canvas));

    // Replaced whole, but not synced: a picture for a caller to read, not data to keep through a crash
    // (two syncs took longer than drawing and encoding on a busy disk).
    const auto write = [&](const QString& path, const QByteArray& bytes) {
        // The view carries its length, so the zero bytes inside a PNG don't cut it short.
        const auto failure = atomicWrite(std::filesystem::path(path.toStdString()),
                                         std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                         Durability::transient);
        if (!failure) return true;
        const std::string& message = failure->message;
        // Keeps only what follows the last ": ", since the path is already named here: "open
        // a.png: No space left" becomes "No space left". A message without a colon is printed
        // whole.
        const auto reason = message.rfind(": ");
        err << "tirak-widget-host: cannot write " << path << ": "
            << QString::fromStdString(reason == std::string::npos ? message : message.substr(reason + 2)) << '\n';
        return false;
    };
    // Encoded in memory first, so an encoding failure leaves any file already at the output path
    // untouched.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!writeFacePng(rendered.image, buffer)) {
        err << "tirak-widget-host: cannot encode the face of " << request.kind << '\n';
        return 1;
    }
    if (!write(request.out, png)) return 1;
    // Built from the same environment, scale, entry and face as the picture, so the two files
    // describe one drawing.
    if (!write(regionFilePath(request.out), regionDocument(request.kind, environment, request.scale, *entry, rendered.face)))
        return 1;
    // Printed only once both files are written, so a path on `out` means the picture and its
    // region file are there.
    out << request.out << '\n';
    return 0;
}

int runTimeline(WidgetBundleInterface& bundle, const FaceRequest& request, QTextStream& out, QTextStream& err)
{
    const auto resolved = resolve(bundle, request, err);
    if (!resolved) return 1;
    const TimelineContext context{request.family, false, familySize(request.family)};
    const auto timeline = awaitTimeline(*resolved->kind, context, resolved->configuration, commandDeadline);
    if (!timeline) {
        err << "tirak-widget-host: the provider of " << request.kind << " did not answer in time\n";
        return 1;
    }
    // One date per line, in the timeline's own order, with null entries skipped. The policy line
    // comes last.
    for (const auto& entry : timeline->entries)
        if (entry) out << isoDate(entry->date()) << '\n';
    switch (timeline->policy.kind) {
    case ReloadPolicy::Kind::atEnd: out << "policy: atEnd\n"; break;
    // The policy's date is printed for this kind only.
    case ReloadPolicy::Kind::after: out << "policy: after " << isoDate(timeline->policy.date) << '\n'; break;
    case ReloadPolicy::Kind::never: out << "policy: never\n"; break;
    }
    return 0;
}

int runList(WidgetBundleInterface& bundle, QTextStream& out)
{
    for (const WidgetKind* kind : bundle.kinds()) {
        if (!kind) continue;
        const auto description = kind->description();
        QStringList families;
        for (const auto family : description.families) families << familyName(family);
        // One kind per line in three tab-separated columns, with commas between families, so
        // scripts can split it.
        out << description.kind << '\t' << description.displayName << '\t' << families.join(QLatin1Char(',')) << '\n';
    }
    return 0;
}

} // namespace tirak::widgets
