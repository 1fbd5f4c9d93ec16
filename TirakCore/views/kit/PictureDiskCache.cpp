/*
 * Keeps pictures as raw pixel files and reads a file back only when its header, key, pixel hash
 * and source stamp all agree. store() puts a picture in waiting_ and starts a writer unless one is
 * running; writeWaiting() empties that map through write(), then prunes the folder to the budget.
 * load() looks in waiting_ before it opens a file, so a picture is found before it reaches the
 * disk. One mutex guards waiting_, stored_ and writing_ and is let go during file work, while
 * idle_ tells settle() that the writer has finished.
 */
#include "TirakCore/views/kit/PictureDiskCache.h"

#include "TirakCore/platform/SharedFile.h"
#include "TirakCore/platform/UserFolders.h"

#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace tirak {

namespace fs = std::filesystem;

namespace {

constexpr char magic[8] = {'T', 'I', 'R', 'A', 'K', 'P', 'X', '1'};
constexpr std::uint32_t longestKey = 4096;
// Checked when an entry is read. At four bytes a pixel the widest line is 65536 bytes and the
// largest payload 1 GiB.
constexpr std::uint32_t largestSide = 16384;

// Written and read as raw memory, so the order and width of the fields are the file format. They
// add up to 56 bytes without padding; the key's bytes follow, then the pixels. A new layout needs
// a new magic, or entries already on disk would be read with the wrong fields.
struct Header {
    char magic[8];
    std::uint32_t keyLength;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t format;
    std::uint32_t bytesPerLine;
    std::uint32_t reserved;
    std::uint64_t sourceSize;
    std::int64_t sourceModified;
    std::uint64_t payloadHash;
};

// Word-wise FNV-style mixing: enough to tell a damaged entry, fast on megabytes.
std::uint64_t hashBytes(const unsigned char* data, std::size_t size)
{
    // entryFile() names files with this hash, so changing it strands the entries already on disk
    // until prune() removes them.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        // Copied rather than read through a pointer: the data may start at any address, as the
        // pixels in write() do after a key of any length.
        std::memcpy(&word, data + i, 8);
        hash = (hash ^ word) * 0x100000001b3ull;
        hash ^= hash >> 29;
    }
    for (; i < size; ++i) hash = (hash ^ data[i]) * 0x100000001b3ull;
    return hash;
}

// The formats kept, all four bytes a pixel.
constexpr QImage::Format keptFormats[] = {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied,
                                          QImage::Format_ARGB32};

// The payload's check: four lanes of the mixing above, folded at the end, so
// the lanes run side by side rather than one word waiting on the last.
std::uint64_t hashPixels(const unsigned char* data, std::size_t size)
{
    std::uint64_t lanes[4] = {0xcbf29ce484222325ull, 0x84222325cbf29ce4ull, 0x9e3779b97f4a7c15ull,
                              0xc2b2ae3d27d4eb4full};
    std::size_t i = 0;
    // Of 100 bytes, three rounds take 96 and hashBytes() takes the last four.
    for (; i + 32 <= size; i += 32) {
        for (int k = 0; k < 4; ++k) {
            std::uint64_t word;
            std::memcpy(&word, data + i + 8 * k, 8);
            lanes[k] = (lanes[k] ^ word) * 0x100000001b3ull;
            lanes[k] ^= lanes[k] >> 29;
        }
    }
    std::uint64_t hash = hashBytes(data + i, size - i);
    for (const std::uint64_t lane : lanes) {
        hash = (hash ^ lane) * 0x100000001b3ull;
        hash ^= hash >> 29;
    }
    return hash;
}

// Makes the pages under [data, data + size) in one call, rather than one
// fault at a time as a read first writes them.
void prefault(void* data, std::size_t size)
{
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    // Rounded inwards, so no page shared with other memory is touched: with 4096-byte pages, a
    // buffer from 5000 to 20000 gives 8192 to 16384. A buffer holding no whole page is left alone.
    const std::uintptr_t begin = (std::uintptr_t(data) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (std::uintptr_t(data) + size) & ~(page - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

bool supported(QImage::Format format)
{
    return std::find(std::begin(keptFormats), std::end(keptFormats), format) != std::end(keptFormats);
}

// The number read from a file is checked before it becomes a QImage::Format:
// a value outside the enumeration cannot be held by it.
std::optional<QImage::Format> keptFormat(std::uint32_t raw)
{
    for (const auto format : keptFormats)
        if (raw == std::uint32_t(format)) return format;
    return std::nullopt;
}

// Reads exactly `size` bytes; false at a short file or an error.
bool readExactly(std::ifstream& in, void* into, std::size_t size)
{
    // A stream that failed to open fails here too, so load() needs no check of its own for that.
    return bool(in.read(static_cast<char*>(into), std::streamsize(size)));
}

} // namespace

PictureDiskCache::PictureDiskCache(fs::path folder, std::uintmax_t budgetBytes)
    : folder_(std::move(folder)), budget_(budgetBytes)
{
}

// The queued task holds a bare pointer to this object, which must therefore outlive it.
PictureDiskCache::~PictureDiskCache() { settle(); }

PictureDiskCache& PictureDiskCache::shared()
{
    static PictureDiskCache* cache = new PictureDiskCache(cacheHome() / "lomarin" / "pictures");
    return *cache;
}

// Sixteen hex digits and ".pic", the ending prune() looks for. Two keys could share a hash and so
// a file, which is why the file also holds the whole key and load() compares it.
fs::path PictureDiskCache::entryFile(const PictureKey& key) const
{
    const std::string text = key.text();
    const auto hash = hashBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.pic", static_cast<unsigned long long>(hash));
    return folder_ / name;
}

std::optional<QImage> PictureDiskCache::load(const PictureKey& pictureKey, const fs::path& source) const
{
    const auto stamp = fileStamp(source);
    if (!stamp) return std::nullopt;
    const std::string key = pictureKey.text();
    const fs::path entry = entryFile(pictureKey);
    {
        // Held for the lookup only, so reading a file holds up neither the writer nor other
        // readers. A waiting picture with another key or stamp is passed over and the file is
        // tried.
        std::lock_guard lock(mutex_);
        if (const auto found = waiting_.find(entry); found != waiting_.end()) {
            const Waiting& waiting = found->second;
            if (waiting.key == key && waiting.sourceSize == std::uint64_t(stamp->size) &&
                waiting.sourceModified == stamp->modifiedNanoseconds)
                return waiting.image;
        }
    }
    std::error_code error;
    const std::uintmax_t entrySize = fs::file_size(entry, error);
    if (error) return std::nullopt;
    std::ifstream file(entry, std::ios::binary);
    Header header {};
    if (!readExactly(file, &header, sizeof header)) return std::nullopt;
    if (std::memcmp(header.magic, magic, sizeof magic) != 0 || header.keyLength != key.size() ||
        header.keyLength > longestKey || header.sourceSize != std::uint64_t(stamp->size) ||
        header.sourceModified != stamp->modifiedNanoseconds)
        return std::nullopt;
    const auto format = keptFormat(header.format);
    if (!format || header.width == 0 || header.height == 0 || header.width > largestSide ||
        header.height > largestSide)
        return std::nullopt;
    // Every format kept has four bytes a pixel and no padding. The file must
    // hold what the header promises before anything is allocated for it.
    const std::uint64_t payload = std::uint64_t(header.bytesPerLine) * header.height;
    // A 100 by 50 picture under a 60-byte key has lines of 400 bytes and must fill exactly 56 + 60
    // + 20000 = 20116 bytes; a longer file is refused like a shorter one.
    if (std::uint64_t(header.bytesPerLine) != std::uint64_t(header.width) * 4 ||
        entrySize != sizeof header + header.keyLength + payload)
        return std::nullopt;
    std::string stored(header.keyLength, '\0');
    if (!readExactly(file, stored.data(), stored.size()) || stored != key) return std::nullopt;
    QImage image(int(header.width), int(header.height), *format);
    // QImage is null when its memory can't be had. Its line length must match as well, because the
    // pixels are read in one run across all lines.
    if (image.isNull() || std::uint32_t(image.bytesPerLine()) != header.bytesPerLine ||
        std::uint64_t(image.sizeInBytes()) != payload)
        return std::nullopt;
    prefault(image.bits(), std::size_t(payload));
    if (!readExactly(file, image.bits(), std::size_t(payload)) ||
        hashPixels(image.constBits(), std::size_t(payload)) != header.payloadHash)
        return std::nullopt;
    return image;
}

void PictureDiskCache::store(const PictureKey& pictureKey, const fs::path& source, const QImage& picture)
{
    // Taken now and carried with the picture: if the source changes while the picture waits, the
    // entry keeps the old stamp and load() refuses it.
    const auto stamp = fileStamp(source);
    std::string key = pictureKey.text();
    if (!stamp || picture.isNull() || key.size() > longestKey) return;
    Waiting entry{std::move(key), std::uint64_t(stamp->size), stamp->modifiedNanoseconds, picture, 0};
    const fs::path file = entryFile(pictureKey);
    {
        std::lock_guard lock(mutex_);
        // Tells a picture from a later one for the same file. If number 7 is being written when
        // number 8 replaces it, the writer finds 8 in the map afterwards, leaves it there and
        // writes again.
        entry.order = ++stored_;
        waiting_[file] = std::move(entry);
        // The running writer will find this entry, since it checks waiting_ under this same lock
        // before it clears writing_.
        if (writing_) return;
        writing_ = true;
    }
    // Once the application has gone, so has its pool: the caller writes.
    if (QThreadPool* pool = QThreadPool::globalInstance())
        pool->start([this] { writeWaiting(); });
    else
        writeWaiting();
}

void PictureDiskCache::settle()
{
    std::unique_lock lock(mutex_);
    // Returns at once when no writer runs; pictures stored by other threads during the wait
    // prolong it.
    idle_.wait(lock, [&] { return !writing_; });
}

void PictureDiskCache::writeWaiting()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        while (!waiting_.empty()) {
            const auto next = waiting_.begin();
            // Copies, because store() may replace the map's entry while the lock is released. The
            // entry itself stays in the map until it is written, so load() can still find it.
            const fs::path file = next->first;
            const Waiting entry = next->second;
            lock.unlock();
            write(file, entry);
            lock.lock();
            // Stored again meanwhile: that picture waits for its own write.
            if (const auto written = waiting_.find(file); written != waiting_.end() &&
                                                          written->second.order == entry.order)
                waiting_.erase(written);
        }
        lock.unlock();
        prune();
        lock.lock();
        // Catches what was stored during pruning, when store() saw writing_ set and started no
        // writer.
        if (waiting_.empty()) break;
    }
    writing_ = false;
    idle_.notify_all();
}

void PictureDiskCache::write(const fs::path& file, const Waiting& entry)
{
    const QImage image = supported(entry.image.format())
                             ? entry.image
                             : entry.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Header header {};
    std::memcpy(header.magic, magic, sizeof magic);
    header.keyLength = std::uint32_t(entry.key.size());
    header.width = std::uint32_t(image.width());
    header.height = std::uint32_t(image.height());
    header.format = std::uint32_t(image.format());
    // Lines are kept tightly packed: an image over a wider buffer (or a view
    // into a larger one) has longer lines than its pixels fill.
    const std::size_t line = std::size_t(image.width()) * 4;
    header.bytesPerLine = std::uint32_t(line);
    header.sourceSize = entry.sourceSize;
    header.sourceModified = entry.sourceModified;

    const std::size_t payloadStart = sizeof header + entry.key.size();
    std::string bytes;
    bytes.reserve(payloadStart + line * std::size_t(image.height()));
    // Room for the header, which is filled in last because it carries the hash of the pixels
    // appended below.
    bytes.resize(sizeof header);
    bytes += entry.key;
    if (std::size_t(image.bytesPerLine()) == line)
        bytes.append(reinterpret_cast<const char*>(image.constBits()), line * std::size_t(image.height()));
    else
        for (int y = 0; y < image.height(); ++y)
            bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)), line);
    header.payloadHash = hashPixels(reinterpret_cast<const unsigned char*>(bytes.data() + payloadStart),
                                   bytes.size() - payloadStart);
    std::memcpy(bytes.data(), &header, sizeof header);

    std::error_code error;
    fs::create_directories(folder_, error);
    // A cache entry lost in a crash is only drawn again: no sync.
    atomicWrite(file, bytes, Durability::transient);
}

void PictureDiskCache::prune()
{
    struct Entry {
        fs::path path;
        std::uintmax_t size;
        fs::file_time_type written;
    };
    std::vector<Entry> entries;
    std::uintmax_t total = 0;
    std::error_code error;
    // With an error code given, a folder that can't be opened yields no items instead of throwing.
    for (const auto& item : fs::directory_iterator(folder_, error)) {
        if (item.path().extension() != ".pic") continue;
        std::error_code entryError;
        const auto size = item.file_size(entryError);
        const auto written = item.last_write_time(entryError);
        if (entryError) continue;
        entries.push_back({item.path(), size, written});
        total += size;
    }
    if (total <= budget_) return;
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.written < b.written; });
    for (const Entry& entry : entries) {
        // With a budget of 64 MiB and 70 held, removing the oldest two of 4 and 3 MiB leaves 63
        // and ends the loop. Age is the time of writing; load() doesn't renew it.
        if (total <= budget_) break;
        if (fs::remove(entry.path, error)) total -= entry.size;
    }
}

} // namespace tirak
