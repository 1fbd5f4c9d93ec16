#pragma once

// For view tests and renders: one QApplication per process, created on first
// use with only the bundle's fonts visible, so images do not depend on the
// machine. Needs QT_QPA_PLATFORM=offscreen (the test runner sets it).

#include <QImage>
#include <QSize>

#include <functional>

class QApplication;
class QPainter;
class QWidget;

namespace tirak::viewtesting {

QApplication& application();

// The widget laid out at `size` (its size hint when empty), rendered at 1x.
QImage render(QWidget& widget, QSize size = {});

// A transparent image of `size` painted by `paint`.
QImage paint(QSize size, const std::function<void(QPainter&)>& paint);

} // namespace tirak::viewtesting
