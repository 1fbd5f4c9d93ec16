#pragma once

// The brand: plates read from the bundle into their own byte-limited cache,
// the wordmark, and the short launch animation over the main window.

#include "TirakCore/kit/BrandPlate.h"
#include "TirakCore/views/kit/PictureCache.h"

#include <QElapsedTimer>
#include <QImage>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>

namespace tirak {

class ResourceBundle;

class BrandPlates {
public:
    // With a disk cache, a plate decoded once is read back from it by later starts.
    explicit BrandPlates(const ResourceBundle& bundle, PictureDiskCache* disk = nullptr);
    static BrandPlates& shared();

    // The plate decoded to a largest side of `maxPixels` (its default when none).
    std::optional<QImage> image(BrandPlate plate, std::optional<int> maxPixels = std::nullopt);
    // The plate as a frame of `pixels` filled with it shows it: scaled to cover
    // the frame and cropped around its centre.
    std::optional<QImage> covering(BrandPlate plate, QSize pixels);
    // Whether memory holds the plate at a largest side, or covering a frame.
    bool holds(BrandPlate plate, int maxPixels) const;
    bool holds(BrandPlate plate, QSize pixels) const;
    // Lets go of every size of `plates` kept in memory (the disk copies stay).
    void forget(std::initializer_list<BrandPlate> plates);

private:
    static PictureKey sideKey(BrandPlate plate, int maxPixels);
    static PictureKey coveringKey(BrandPlate plate, QSize pixels);
    // Under `key`: from memory, else from the disk cache, else `decode` of the
    // plate's file, stored on disk.
    std::optional<QImage> load(BrandPlate plate, const PictureKey& key,
                               const std::function<QImage(const std::filesystem::path&)>& decode);

    const ResourceBundle& bundle_;
    PictureCache<QImage> images_;
};

// The wordmark in a rectangle: the Persian or Latin plate, fitted at its fixed
// aspect ratio, always left to right. False when the plate could not be read.
bool paintWordmark(QPainter& painter, const QRectF& rect, bool persian, BrandPlates& plates);
// The small Latin plate widgets draw as their brand mark.
std::optional<QImage> widgetWordmark(BrandPlates& plates);

class LomarinWordmark : public QWidget {
    Q_OBJECT
public:
    explicit LomarinWordmark(bool persian, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool persian_;
};

// One frame of the launch animation at `elapsed` since it started.
struct LaunchFrame {
    double leftBrow = 0;    // 0 resting ... 1 lifted
    double rightBrow = 0;
    double glow = 0;        // opacity of the cyan glow
    double currencies[4] = {0, 0, 0, 0};
    double opacity = 1;     // of the whole mark (the fade)
    bool finished = false;

    static LaunchFrame at(std::chrono::milliseconds elapsed, bool reduceMotion);
};

// The part of `rect` (the whole window) that differs between two frames; empty
// when nothing moved visibly, the whole window while the mark fades.
QRegion launchFrameChange(const QRectF& rect, const LaunchFrame& before, const LaunchFrame& after);

// When the step the overlay waits for at `elapsed` starts: one that began a
// moment ago (its movement may still be too small to show), else the next one.
std::chrono::milliseconds nextLaunchStep(std::chrono::milliseconds elapsed, bool reduceMotion);

// Paints one frame over `rect` (the whole window).
void paintLaunchFrame(QPainter& painter, const QRectF& rect, const LaunchFrame& frame, bool reduceMotion,
                      BrandPlates& plates);

// The colour the launch backdrop is mostly made of, for what shows before
// the first frame is painted.
QColor launchBackdropColour();

// Reads the pictures the animation's first frame over a window of `size`
// points at `ratio` draws (its backdrop and signature), on a thread of Qt's
// global pool taken for it at once, so that frame finds them in memory; the
// overlay's first paint waits for the reading rather than reading them
// again. Needs the application; its quit waits for the reading.
void readLaunchFrameAhead(QSizeF size, qreal ratio, BrandPlates& plates = BrandPlates::shared());
// Returns once what readLaunchFrameAhead started has been read.
void waitForLaunchFrameAhead();

// Covers its parent window while the animation plays, lets every click
// through, and removes itself at the end. `finished` runs once: at the end of
// the animation, or when the overlay goes away earlier (the window closed).
class LaunchOverlay : public QWidget {
    Q_OBJECT
public:
    LaunchOverlay(QWidget* window, bool reduceMotion, std::function<void()> finished);
    ~LaunchOverlay() override;

    // A change of the setting restarts the animation from the beginning.
    void setReduceMotion(bool reduceMotion);
    bool reduceMotion() const { return reduceMotion_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void play();
    void tick();
    void finish();

    bool reduceMotion_;
    std::function<void()> finished_;
    QElapsedTimer clock_;
    QTimer frames_;
    LaunchFrame shown_; // the frame last asked to be painted
};

} // namespace tirak
