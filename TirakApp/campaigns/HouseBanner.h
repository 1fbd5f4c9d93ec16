#pragma once

// The words of the house banner, written over its picture (sky, sun emblem
// and waves of "lomarin-banner.png") at the size the slot draws the box
// rather than shrunk with the picture: the name in both scripts, each with
// its tagline below it. A small slot (a side column's, a sheet's) would draw
// a tagline too small to read: it is left out and the names stand alone,
// centred on the emblem.

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <vector>

class QPainter;
class QRectF;

namespace tirak {

struct HouseBanner {
    // A tagline drawn smaller than this (its font's pixel size) is left out.
    static constexpr qreal smallestTagline = 9;

    enum class Kind { name, tagline };
    struct Word {
        Kind kind;
        bool persian;
        QString text;
        QFont font;
        QColor color;
        // Where the line starts: its left end in English, its right end in
        // Persian, on the baseline; in the box's coordinates.
        QPointF origin;
    };

    // The words of a box of `box` (6:1), in drawing order.
    static std::vector<Word> words(QSizeF box);
    static qreal pixelSize(const QFont& font);
    static void paint(QPainter& painter, const QRectF& box, const Word& word);
    static void paintWords(QPainter& painter, const QRectF& box);
};

} // namespace tirak
