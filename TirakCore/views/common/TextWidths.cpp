#include "TirakCore/views/common/TextWidths.h"

#include <QCache>
#include <QFontMetricsF>
#include <QHashFunctions>

#include <mutex>

namespace tirak::TextWidths {

namespace {

// A font compares by everything it asks for, its fallback families included.
struct Key {
    QFont font;
    QString text;
    bool operator==(const Key& other) const { return text == other.text && font == other.font; }
};

size_t qHash(const Key& key, size_t seed = 0) { return qHashMulti(seed, key.font, key.text); }

struct Store {
    std::mutex mutex;
    QCache<Key, qreal> widths;
    Store() { widths.setMaxCost(entryLimit); }
};

Store& store()
{
    static Store* shared = new Store;
    return *shared;
}

} // namespace

qreal advance(const QFont& font, const QString& text)
{
    if (text.isEmpty())
        return 0;
    Key key{font, text};
    Store& s = store();
    {
        std::lock_guard lock(s.mutex);
        if (const qreal* hit = s.widths.object(key))
            return *hit;
    }
    const qreal width = QFontMetricsF(font).horizontalAdvance(text);
    std::lock_guard lock(s.mutex);
    s.widths.insert(std::move(key), new qreal(width), 1);
    return width;
}

} // namespace tirak::TextWidths
