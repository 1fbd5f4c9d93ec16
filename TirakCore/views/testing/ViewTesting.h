#pragma once

// For view tests and renders: one QApplication per process, created on first
// use with only the bundle's fonts visible, so images do not depend on the
// machine. Needs QT_QPA_PLATFORM=offscreen (the test runner sets it).

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QApplication;
class QLabel;
class QPainter;
class QString;
class QWidget;

namespace tirak::viewtesting {

QApplication& application();

// The widget laid out at `size` (its size hint when empty), rendered at 1x.
QImage render(QWidget& widget, QSize size = {});

// A transparent image of `size` painted by `paint`.
QImage paint(QSize size, const std::function<void(QPainter&)>& paint);

// What `widget` paints itself, without its children, over `behind`.
QImage ownPainting(QWidget& widget, const QColor& behind);
// What `root` paints, over `under`, with `hidden` (one of its descendants)
// left out but still in its place: the background a text stands on.
QImage paintingWithout(QWidget& root, QWidget& hidden, const QColor& under);
// The box of the pixels `widget` paints itself (its text, its icon), in
// `ancestor`'s coordinates; empty when it paints none.
QRect drawnBox(QWidget& widget, QWidget& ancestor);
// How far from `widget`'s leading edge in `direction` (its right edge in
// right to left) the pixels it paints itself begin; -1 when it paints none.
int leadingGap(QWidget& widget, Qt::LayoutDirection direction);

// Every text `root` shows (labels, buttons, fields) and the ink it is drawn
// with, one a line, sorted: equal for a window switched live to an
// appearance and one built in it.
std::string textInks(const QWidget& root);

// A text a painting drew: its characters, its pen's colour (with the
// painter's opacity in its alpha) and the box of its run (advance by ascent
// and descent) on the image, in pixels.
struct DrawnText {
    QString text;
    QColor color;
    QRectF box;
};
// What `paint` draws on a transparent image of `size` with every text left
// out, and the texts it would have drawn: the background each text really
// stands on, however the painting is made (straight QPainter calls too).
struct TextlessPainting {
    QImage behind;
    std::vector<DrawnText> texts;
};
TextlessPainting paintWithoutTexts(QSize size, const std::function<void(QPainter&)>& paint);

// Where an amount's unit shows beside its number in a label's line, laid
// out as the label lays out plain text (in the direction of its first strong
// letter outside isolates); none when the text holds no digit or no `unit`.
enum class Side { none, left, right };
Side unitSide(const QLabel& label, const QString& unit);
const char* name(Side side);

} // namespace tirak::viewtesting
