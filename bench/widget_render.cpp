// Rendering widget faces to PNG with the real plug-in: in process (timeline
// entry → image at scale 2 → PNG bytes and region file), one benchmark per
// kind and family; and the host's render command against a bare Qt program
// that paints a face-sized picture and writes it as PNG (the anchor), timed
// alternately in one run, with the ratio.
//
// Every run uses an empty home and a configuration without outside
// services, so no price is fetched. TIRAK_BENCH_WIDGETS_PLUGIN,
// TIRAK_BENCH_WIDGET_KIND and TIRAK_BENCH_WIDGET_FAMILY choose the command's
// plug-in and face (default: the large task board).

#include "TirakCore/testing/TempDir.h"
#include "TirakWidgets/host/HostFonts.h"
#include "TirakWidgets/host/HostServices.h"
#include "TirakWidgets/host/WidgetBundleLoader.h"
#include "TirakWidgets/host/WidgetRenderer.h"
#include "Measuring.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

namespace {

using tirak::bench::median;

using namespace tirak::widgets;

QString binFolder()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

QString setting(const char* name, const QString& fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? QString::fromUtf8(value) : fallback;
}

QString pluginPath()
{
    return setting("TIRAK_BENCH_WIDGETS_PLUGIN", binFolder() + QStringLiteral("/plugins/TirakWidgets.so"));
}

const auto pinned = tirak::dateFromSecondsSince1970(1'778'567'400); // 2026-05-12 06:30 UTC

// The home of every run: empty folders and no outside services.
tirak::testing::TempDir& home()
{
    static tirak::testing::TempDir dir;
    return dir;
}

void useQuietHome()
{
    std::ofstream(home() / "tirak.conf") << R"({"TIRAKAppGroup": "group.app.tirak.shared", "TIRAKLocalBuild": true,
        "TIRAKDirectDistribution": false, "services": {}})";
    const auto set = [](const char* name, const std::filesystem::path& path) { ::setenv(name, path.c_str(), 1); };
    set("TIRAK_CONFIG", home() / "tirak.conf");
    set("HOME", home().path());
    set("XDG_CONFIG_HOME", home() / "config");
    set("XDG_DATA_HOME", home() / "data");
    set("XDG_CACHE_HOME", home() / "cache");
    ::setenv("TZ", "Asia/Tehran", 1);
}

struct Face {
    const char* kind;
    WidgetFamily family;
};

const std::vector<Face> faces{
    {"app.tirak.widget.calendar", WidgetFamily::systemSmall},
    {"app.tirak.widget.calendar", WidgetFamily::systemMedium},
    {"app.tirak.widget.calendar", WidgetFamily::systemLarge},
    {"app.tirak.widget.asset", WidgetFamily::systemMedium},
    {"app.tirak.widget.priceRows", WidgetFamily::systemSmall},
    {"app.tirak.widget.rotatingPrice", WidgetFamily::systemSmall},
    {"app.tirak.widget.prices", WidgetFamily::systemLarge},
    {"app.tirak.widget.combined", WidgetFamily::systemLarge},
    {"app.tirak.widget.tasks", WidgetFamily::systemMedium},
    {"app.tirak.widget.tasks", WidgetFamily::systemLarge},
    {"app.tirak.widget.digitalClockPrices", WidgetFamily::systemMedium},
    {"app.tirak.widget.analogClockPrices", WidgetFamily::systemMedium},
};

// The plug-in and its host services, made in main so that they go before the
// application does: the plug-in's end waits for the application's thread pool.
struct LoadedBundle {
    WidgetBundleLoader loader{pluginPath()};
    HostServices services{std::make_shared<PinnedClock>(pinned)};
    bool initialised = false;
};
LoadedBundle* loadedBundle = nullptr;

WidgetBundleInterface* bundle(benchmark::State& state)
{
    WidgetBundleInterface* loaded = loadedBundle->loader.load();
    if (!loaded) {
        state.SkipWithError(loadedBundle->loader.error().toStdString().c_str());
        return nullptr;
    }
    if (!std::exchange(loadedBundle->initialised, true)) {
        loaded->initialize(loadedBundle->services);
        registerBundledFonts();
    }
    return loaded;
}

// One face with its PNG and region file, as the render command makes them.
void faceWithPng(benchmark::State& state)
{
    const Face& face = faces[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(std::string(face.kind).substr(17) + " " + familyName(face.family).mid(6).toStdString());
    WidgetBundleInterface* widgets = bundle(state);
    if (!widgets) return;
    const WidgetKind* kind = nullptr;
    for (const auto* candidate : widgets->kinds())
        if (candidate->description().kind == QLatin1String(face.kind)) kind = candidate;
    if (!kind) {
        state.SkipWithError("no such kind");
        return;
    }
    const TimelineContext context{face.family, false, familySize(face.family)};
    const auto timeline = awaitTimeline(*kind, context, {}, std::chrono::seconds(30));
    if (!timeline || timeline->entries.empty()) {
        state.SkipWithError("no timeline");
        return;
    }
    WidgetEnvironment environment;
    environment.family = face.family;
    environment.now = pinned;
    for (auto _ : state) {
        const RenderedFace rendered = renderFace(*kind, *timeline->entries.front(), environment, 2);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        writeFacePng(rendered.image, buffer);
        benchmark::DoNotOptimize(
            regionDocument(QLatin1String(face.kind), environment, 2, *timeline->entries.front(), rendered.face));
        benchmark::DoNotOptimize(bytes.size());
    }
}
BENCHMARK(faceWithPng)->DenseRange(0, static_cast<int>(faces.size()) - 1)->Unit(benchmark::kMillisecond);

double timedRun(const QString& program, const QStringList& arguments, QString* error)
{
    QProcess process;
    process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = program + QStringLiteral(": ") + QString::fromUtf8(process.readAllStandardError());
        return -1;
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The render command (program start, plug-in, timeline, face, PNG, region
// file, exit) against the bare program, alternately; counters in ms.
void renderCommandAgainstBareProgram(benchmark::State& state)
{
    const QString out = QString::fromStdString((home() / "face.png").string());
    const QString bareOut = QString::fromStdString((home() / "bare.png").string());
    const QStringList arguments{QStringLiteral("render"), QStringLiteral("--kind"),
                                setting("TIRAK_BENCH_WIDGET_KIND", QStringLiteral("app.tirak.widget.tasks")),
                                QStringLiteral("--family"), setting("TIRAK_BENCH_WIDGET_FAMILY", QStringLiteral("large")),
                                QStringLiteral("--at"), isoDate(pinned), QStringLiteral("--scale"), QStringLiteral("2"),
                                QStringLiteral("--out"), out};
    ::setenv("TIRAK_WIDGETS_PLUGIN", pluginPath().toLocal8Bit().constData(), 1);
    std::vector<double> project;
    std::vector<double> anchor;
    for (auto _ : state) {
        QString error;
        const double command = timedRun(binFolder() + QStringLiteral("/tirak-widget-host"), arguments, &error);
        const double bare = timedRun(binFolder() + QStringLiteral("/bench_bare_render"), {bareOut}, &error);
        if (command < 0 || bare < 0) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        project.push_back(command);
        anchor.push_back(bare);
    }
    state.counters["project_ms"] = median(project);
    state.counters["anchor_ms"] = median(anchor);
    state.counters["ratio"] = median(anchor) > 0 ? median(project) / median(anchor) : 0;
}
BENCHMARK(renderCommandAgainstBareProgram)->Iterations(11)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    useQuietHome();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    LoadedBundle loaded;
    loadedBundle = &loaded;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
