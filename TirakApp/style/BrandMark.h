#pragma once

// The application's mark as a square: the "AppIcon" image of the resource
// bundle when there is one, else a navy tile with the Latin wordmark. Always
// left to right, hidden from accessibility.

#include <QImage>
#include <QWidget>

#include <optional>

class QPainter;

namespace tirak {

// The bundle's "AppIcon" image, none when absent.
std::optional<QImage> appIconImage();

void paintBrandMark(QPainter& painter, const QRectF& square);

class BrandMark : public QWidget {
    Q_OBJECT
public:
    explicit BrandMark(int size, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int size_;
};

} // namespace tirak
