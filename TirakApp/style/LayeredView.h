#pragma once

// Widgets stacked on each other, each filling the whole view: a backdrop, a
// scenery over it and the content on top (the last layer added is on top).

#include <QWidget>

namespace tirak {

class LayeredView : public QWidget {
    Q_OBJECT
public:
    explicit LayeredView(QWidget* parent = nullptr);
    // Takes the layer over and puts it on top.
    void addLayer(QWidget* layer);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace tirak
