#pragma once

// A desktop window's pictures: its face drawn and clipped to the window's
// rounded corners, ready to be shown as they are. A live face's next ticks
// are drawn ahead, on a thread of Qt's global pool: Qt's raster engine splits
// a large fill over that pool unless the painting thread is one of its own,
// so drawing there wakes one pool thread for many ticks instead of all of
// them each tick, and the window's thread only shows what is ready. Each
// tick after the first is kept as the pixels that changed from the tick
// before (the second hand's sweep), so many ticks cost little memory.

#include "TirakWidgets/host/WidgetBundleInterface.h"
#include "TirakWidgets/host/WidgetRenderer.h"
#include "TirakCore/kit/TirakTheme.h"
#include "TirakCore/platform/Preferences.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tirak::widgets {

// The shared preferences every face draws with, as the host last read them.
// The plug-in keeps its own copy and may hear of a change without a reload,
// so a picture drawn ahead under other values is not shown.
struct FaceAppearance {
    TirakTheme theme = TirakTheme::iran;
    bool simpleWidgets = false;

    bool operator==(const FaceAppearance&) const = default;
    static FaceAppearance read(const Preferences& defaults);
};

struct PictureRequest {
    const WidgetKind* kind = nullptr; // owned by the bundle, which outlives the pool's work
    WidgetEntryPtr entry;
    WidgetEnvironment environment;
    double scale = 1;
    FaceAppearance appearance;

    bool operator==(const PictureRequest&) const = default;
};

// The face of `request`, clipped to corners of `radius` points.
RenderedFace renderWindowFace(const PictureRequest& request, qreal radius);

// The smallest rectangle of pixels that differ between two pictures of the
// same size and format (the whole of `after` otherwise; empty when none do):
// a window sends only those to the display.
QRect changedArea(const QImage& before, const QImage& after);

// Copies `patch` into `picture` with its top left at `at` (pixels); false,
// and `picture` untouched, when it does not fit there or the formats differ.
bool applyPatch(QImage& picture, const QImage& patch, QPoint at);

// A picture as a window gets it: the whole face, or only the pixels that
// changed from the picture it got before (`patchAt` says where they go; a
// null image when none changed).
struct FacePicture {
    RenderedFace rendered;
    std::optional<QPoint> patchAt;
};

// When a live face is next drawn: just after the next whole second or minute
// after `now`, so it ticks with the clock; none for a face that is not live.
std::optional<WidgetDate> nextTick(LiveRefresh refresh, WidgetDate now);
// The moment a tick planned for `planned` draws when its timer fires at
// `now`: the planned one while its second (or minute) lasts, so the picture
// drawn ahead for it is shown; `now` after a late timer or a clock change.
WidgetDate tickMoment(LiveRefresh refresh, WidgetDate planned, WidgetDate now);

class FacePictures {
public:
    explicit FacePictures(qreal cornerRadius) : radius_(cornerRadius) {}
    // A removed window's pictures still queued are not drawn.
    ~FacePictures() { drop(); }
    FacePictures(const FacePictures&) = delete;
    FacePictures& operator=(const FacePictures&) = delete;

    // The next picture drawn ahead when it is for this very request (waiting
    // for it when it is not finished), else one drawn now on this thread,
    // and what was drawn ahead is dropped. Only the first picture of what
    // was prepared is whole: a later one is a patch on the one before.
    FacePicture take(const PictureRequest& request);
    // Starts drawing `requests` in order, in one piece of the pool's work;
    // whatever was drawn ahead before and not taken is dropped. `firstDrawn`
    // runs on the pool's thread once the first picture is ready, never after
    // this work was dropped (nor after the pictures' owner is gone).
    void prepare(std::vector<PictureRequest> requests, std::function<void()> firstDrawn = {});
    void drop();
    // The requests drawn ahead and not taken yet, in order.
    std::vector<PictureRequest> prepared() const;
    // The first of them, without copying the rest (a tick asks each second); null when none.
    const PictureRequest* nextPrepared() const;

private:
    struct Job;
    qreal radius_;
    std::shared_ptr<Job> ahead_;
};

} // namespace tirak::widgets
