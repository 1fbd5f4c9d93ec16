#pragma once

// One widget on the desktop: a frameless window below the others that shows
// the instance's current entry, opens its links, runs its intents, can be
// dragged, and offers edit and remove in its context menu.

#include "TirakWidgets/host/FacePictures.h"
#include "TirakWidgets/host/LinkOpener.h"
#include "TirakWidgets/host/WidgetBundleInterface.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <memory>

class QMenu;

namespace tirak::widgets {

class WidgetHostController;

class DesktopWidgetWindow : public QWidget {
    Q_OBJECT

public:
    DesktopWidgetWindow(WidgetHostController& controller, QString id, WidgetEnvironment environment,
                        FaceAppearance appearance = {});

    const QString& id() const { return id_; }
    // Draws the current entry again (a new entry, a live repaint, a new
    // scheme); a live face shown already shows its new picture once the pool
    // has drawn it.
    void refresh();
    void setEnvironment(const WidgetEnvironment& environment);
    // Draws again when the theme or the simple-widgets setting changed.
    void setAppearance(const FaceAppearance& appearance);
    // Moves to the saved position, or onto the nearest screen when no screen shows it.
    void placeOnScreens();
    const FaceResult& face() const { return face_; }
    // The picture shown: the face clipped to the window's corners.
    const QImage& picture() const { return picture_; }
    // The next ticks' pictures, drawn ahead while the face is live.
    std::vector<PictureRequest> preparedTicks() const { return pictures_.prepared(); }
    // Where a click's link goes; the desktop's opener, or the application beside.
    void setLinkOpener(LinkOpener opener) { linkOpener_ = std::move(opener); }
    // The menu of a secondary click, in the host's language.
    std::unique_ptr<QMenu> makeContextMenu();

Q_SIGNALS:
    void editRequested(const QString& id);
    void galleryRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void click(QPointF point);
    void tick();
    void draw(WidgetDate at, bool tick);
    std::optional<PictureRequest> request(WidgetDate at);
    void scheduleLiveRepaint(const std::optional<PictureRequest>& shown);
    void showDrawnAhead(WidgetDate at);
    WidgetEntryPtr entryThen(WidgetDate when, const WidgetEntryPtr& otherwise) const;
    // `count` pictures: `first`, then those of the ticks after it.
    std::vector<PictureRequest> picturesFrom(const PictureRequest& first, int count) const;

    WidgetHostController& controller_;
    QString id_;
    WidgetEnvironment environment_;
    FaceAppearance appearance_;
    QImage picture_;
    FaceResult face_;
    FacePictures pictures_;
    LinkOpener linkOpener_;
    QTimer liveTimer_;
    std::optional<WidgetDate> plannedTick_;
    QPoint pressGlobal_;
    QPoint pressWindow_;
    bool pressed_ = false;
    bool dragging_ = false;
};

} // namespace tirak::widgets
