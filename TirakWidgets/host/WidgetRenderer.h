#pragma once

// Draws one entry of a kind into an image and collects its click regions;
// waits for a provider's answer with a deadline. Used by the desktop windows,
// the gallery previews and the render command.

#include "TirakWidgets/host/FacePng.h"
#include "TirakWidgets/host/WidgetBundleInterface.h"

#include <QByteArray>
#include <QIODevice>
#include <QImage>

#include <chrono>
#include <functional>
#include <optional>

namespace tirak::widgets {

struct RenderedFace {
    QImage image; // family size × scale pixels, device pixel ratio = scale
    FaceResult face;
};

// Any thread; faces are drawn one at a time. A `canvas` made by faceCanvas
// for the same family and scale is drawn on; otherwise a new one is made.
RenderedFace renderFace(const WidgetKind& kind, const WidgetEntry& entry, const WidgetEnvironment& environment,
                        double scale, QImage canvas = {});

// The cleared picture a face of `family` at `scale` is drawn on.
QImage faceCanvas(WidgetFamily family, double scale);

// The region file written beside a rendered PNG.
QByteArray regionDocument(const QString& kind, const WidgetEnvironment& environment, double scale,
                          const WidgetEntry& entry, const FaceResult& face);

// "face.png" → "face.regions.json"
QString regionFilePath(const QString& pngPath);

// Runs the provider and waits (running the event loop) for its answer; none
// when it does not come within the deadline. `meanwhile`, when given, runs on
// this thread once the provider has been asked, before the wait.
std::optional<WidgetTimeline> awaitTimeline(const WidgetKind& kind, const TimelineContext& context,
                                            const WidgetConfiguration& configuration,
                                            std::chrono::milliseconds deadline,
                                            const std::function<void()>& meanwhile = {});
WidgetEntryPtr awaitSnapshot(const WidgetKind& kind, const TimelineContext& context,
                             const WidgetConfiguration& configuration, std::chrono::milliseconds deadline);

// The entry shown at `at`: the last one whose date has passed, else the first.
WidgetEntryPtr entryAt(const WidgetTimeline& timeline, WidgetDate at);

QString isoDate(WidgetDate date);
std::optional<WidgetDate> parseIsoDate(const QString& text);

} // namespace tirak::widgets
