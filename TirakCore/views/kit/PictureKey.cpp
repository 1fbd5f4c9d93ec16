/*
 * Joins a key's fields into names: family() groups the sizes of one picture, while text() adds
 * size, ratio, look and build.
 */
#include "TirakCore/views/kit/PictureKey.h"

#include "BuildInfo.h"

namespace tirak {

const std::string& pictureBuild()
{
    static const std::string build = build::identity;
    return build;
}

std::string PictureKey::family() const { return kind + "/" + subject; }

std::string PictureKey::text() const
{
    std::string text = build;
    text.reserve(build.size() + kind.size() + subject.size() + look.size() + 32);
    text += '/';
    text += kind;
    text += '/';
    text += subject;
    text += '/';
    text += std::to_string(size.width());
    text += 'x';
    text += std::to_string(size.height());
    text += '@';
    // Six significant digits at most: 2 gives "2" and 1.25 gives "1.25".
    text += QString::number(ratio).toStdString();
    text += '/';
    text += look;
    return text;
}

} // namespace tirak
