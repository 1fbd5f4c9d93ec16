/*
 * Answers text widths from one cache shared by the whole process, keyed by font and text, and
 * measures on a miss.
 */
#include "TirakCore/views/common/TextWidths.h"

#include "TirakCore/views/common/LockedCache.h"

#include <QFontMetricsF>
#include <QHashFunctions>

namespace tirak::TextWidths {

namespace {

// A font compares by everything it asks for, its fallback families included.
struct Key {
    QFont font;
    QString text;
    bool operator==(const Key& other) const { return text == other.text && font == other.font; }
};

size_t qHash(const Key& key, size_t seed = 0) { return qHashMulti(seed, key.font, key.text); }

LockedCache<Key, qreal>& widths()
{
    // Created on first use and not deleted, so it stays usable while other static objects are
    // destroyed at exit.
    static auto* shared = new LockedCache<Key, qreal>(entryLimit);
    return *shared;
}

} // namespace

qreal advance(const QFont& font, const QString& text)
{
    // Empty text needs no measuring and takes no entry.
    if (text.isEmpty())
        return 0;
    const Key key{font, text};
    if (const auto kept = widths().find(key))
        return *kept;
    const qreal width = QFontMetricsF(font).horizontalAdvance(text);
    widths().insert(key, width, 1);
    return width;
}

} // namespace tirak::TextWidths
