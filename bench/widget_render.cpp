// Rendering one widget face to PNG: in process (timeline entry → image →
// PNG bytes) and through the host's render command, which adds the program's
// start, the plug-in's loading and the files.
//
// The face is the host's test plug-in's; point TIRAK_BENCH_WIDGETS_PLUGIN,
// TIRAK_BENCH_WIDGET_KIND and TIRAK_BENCH_WIDGET_FAMILY at another to measure it.

#include "TirakCore/testing/TempDir.h"
#include "TirakWidgets/host/HostFonts.h"
#include "TirakWidgets/host/HostServices.h"
#include "TirakWidgets/host/WidgetBundleLoader.h"
#include "TirakWidgets/host/WidgetRenderer.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>

#include <cstdlib>

namespace {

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
    return setting("TIRAK_BENCH_WIDGETS_PLUGIN", binFolder() + QStringLiteral("/plugins/TirakWidgetsTest.so"));
}

QString kindName()
{
    return setting("TIRAK_BENCH_WIDGET_KIND", QStringLiteral("test.steps"));
}

WidgetFamily family()
{
    return familyFromName(setting("TIRAK_BENCH_WIDGET_FAMILY", QStringLiteral("medium")))
        .value_or(WidgetFamily::systemMedium);
}

const auto pinned = tirak::dateFromSecondsSince1970(1'774'000'000);

void inProcess(benchmark::State& state)
{
    static WidgetBundleLoader loader(pluginPath());
    static HostServices services(std::make_shared<PinnedClock>(pinned));
    WidgetBundleInterface* bundle = loader.load();
    if (!bundle) {
        state.SkipWithError(loader.error().toStdString().c_str());
        return;
    }
    static const bool initialised = (bundle->initialize(services), true);
    (void)initialised;
    registerBundledFonts();
    const WidgetKind* kind = nullptr;
    for (const auto* candidate : bundle->kinds())
        if (candidate->description().kind == kindName()) kind = candidate;
    if (!kind) {
        state.SkipWithError("no such kind");
        return;
    }
    const TimelineContext context{family(), false, familySize(family())};
    const auto timeline = awaitTimeline(*kind, context, {}, std::chrono::seconds(30));
    if (!timeline || timeline->entries.empty()) {
        state.SkipWithError("no timeline");
        return;
    }
    WidgetEnvironment environment;
    environment.family = family();
    environment.now = pinned;
    for (auto _ : state) {
        const RenderedFace rendered = renderFace(*kind, *timeline->entries.front(), environment, 2);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        writeFacePng(rendered.image, buffer);
        benchmark::DoNotOptimize(regionDocument(kindName(), environment, 2, *timeline->entries.front(), rendered.face));
        benchmark::DoNotOptimize(bytes.size());
    }
}
BENCHMARK(inProcess)->Unit(benchmark::kMillisecond);

void commandLine(benchmark::State& state)
{
    tirak::testing::TempDir dir;
    const QString out = QString::fromStdString((dir / "face.png").string());
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TIRAK_WIDGETS_PLUGIN"), pluginPath());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(binFolder() + QStringLiteral("/tirak-widget-host"),
                      {QStringLiteral("render"), QStringLiteral("--kind"), kindName(), QStringLiteral("--family"),
                       familyName(family()), QStringLiteral("--at"), isoDate(pinned), QStringLiteral("--scale"),
                       QStringLiteral("2"), QStringLiteral("--out"), out});
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            state.SkipWithError(process.readAllStandardError().toStdString().c_str());
            return;
        }
    }
}
BENCHMARK(commandLine)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
