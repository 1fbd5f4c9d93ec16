#pragma once

// The surfaces of the desktop pages: the translucent backdrop of the main
// window and the status panel, the page scenery over it, and the glass card
// pages put over the scenery. Each has a paint function (for tests and
// painters) and a small widget that paints it.

#include "TirakCore/kit/NavigationGlyph.h"
#include "TirakCore/kit/TirakTheme.h"
#include "TirakApp/style/SurfaceLook.h"

#include <QRectF>
#include <QWidget>

class QPainter;

namespace tirak {

// `popover` true: the panel's rounded backdrop (radius 22, clipped to it);
// false: the window's square backdrop.
void paintWorkspaceBackdrop(QPainter& painter, const QRectF& rect, bool popover, const SurfaceLook& look);

// The page illustration; `overMaterial` leaves out the paper underneath.
void paintPageScenery(QPainter& painter, const QRectF& rect, IranScene scene, TirakTheme theme, bool overMaterial,
                      const SurfaceLook& look);

// The glass card in `rect` (already grown by its outset); nothing under the plain-surface rule.
void paintScenicGlass(QPainter& painter, const QRectF& rect, qreal cornerRadius, const SurfaceLook& look);

// The theme stored for both programs ("appearance.theme"), iran by default.
TirakTheme storedTheme();

class WorkspaceBackdrop : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceBackdrop(bool popover, QWidget* parent = nullptr);
    bool popover() const { return popover_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool popover_;
};

// Fills its space with a page's scenery; hidden from accessibility.
class SceneryView : public QWidget {
    Q_OBJECT
public:
    SceneryView(IranScene scene, bool overMaterial, QWidget* parent = nullptr);
    void setScene(IranScene scene);
    IranScene scene() const { return scene_; }
    // Makes the picture `scene` would show at this size, off screen, so a
    // page switched to it later paints without decoding or reading it.
    void prepare(IranScene scene);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IranScene scene_;
    bool overMaterial_;
};

// A container that draws the glass card behind its content. The content sits
// `outset` points inside the card on every side.
class ScenicGlass : public QWidget {
    Q_OBJECT
public:
    ScenicGlass(qreal outset, qreal cornerRadius, QWidget* parent = nullptr);
    // Takes the content over as the only child of the card.
    void setContent(QWidget* content);
    // Keeps the card painted once per size and appearance, for a card whose
    // size seldom changes (the status panel's): later paints draw the kept
    // picture instead of its antialiased fills.
    void setKeepsPicture(bool keeps) { keepsPicture_ = keeps; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal cornerRadius_;
    bool keepsPicture_ = false;
};

} // namespace tirak
