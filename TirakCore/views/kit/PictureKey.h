#pragma once

// What a kept picture is, as every picture cache names it: what kind of
// picture, of which subject, at what size and ratio, in which look, and the
// build that drew it. A picture kept on disk by another build is never read
// back as this one's: a change of the drawing code needs no hand-bumped tag.

#include <QSize>
#include <QString>

#include <string>

namespace tirak {

// The build every key carries unless told otherwise: changes with each build
// that may draw differently.
const std::string& pictureBuild();

struct PictureKey {
    std::string kind{};    // "filled", "emblem", "plate" …: what made it
    std::string subject{}; // which one: a resource, an instrument
    QSize size{};          // the size it was made at, when it has one
    qreal ratio = 1;       // the device pixel ratio it was made at
    std::string look{};    // the rest its pixels depend on: scheme, colours, corners
    std::string build = pictureBuild();

    // The sizes of one picture for one use: kind and subject.
    std::string family() const;
    // Every field: the name of the picture in memory and on disk.
    std::string text() const;
    QString memoryName() const { return QString::fromStdString(text()); }

    bool operator==(const PictureKey&) const = default;
};

} // namespace tirak
