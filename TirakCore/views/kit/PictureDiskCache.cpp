#include "TirakCore/views/kit/PictureDiskCache.h"

#include "TirakCore/platform/UserFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace tirak {

namespace fs = std::filesystem;

namespace {

constexpr char magic[8] = {'T', 'I', 'R', 'A', 'K', 'P', 'X', '1'};
constexpr std::uint32_t longestKey = 4096;
constexpr std::uint32_t largestSide = 16384;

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

struct Stamp {
    std::uint64_t size;
    std::int64_t modified; // nanoseconds
};

std::optional<Stamp> stampOf(const fs::path& source)
{
    struct stat info {};
    if (::stat(source.c_str(), &info) != 0) return std::nullopt;
    return Stamp{std::uint64_t(info.st_size), std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

// Word-wise FNV-style mixing: enough to tell a damaged entry, fast on megabytes.
std::uint64_t hashBytes(const unsigned char* data, std::size_t size)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        hash = (hash ^ word) * 0x100000001b3ull;
        hash ^= hash >> 29;
    }
    for (; i < size; ++i) hash = (hash ^ data[i]) * 0x100000001b3ull;
    return hash;
}

bool supported(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied ||
           format == QImage::Format_ARGB32;
}

bool readAll(int fd, void* into, std::size_t size)
{
    auto* out = static_cast<char*>(into);
    while (size > 0) {
        const ssize_t got = ::read(fd, out, size);
        if (got <= 0) return false;
        out += got;
        size -= std::size_t(got);
    }
    return true;
}

bool writeAll(int fd, const void* from, std::size_t size)
{
    const auto* in = static_cast<const char*>(from);
    while (size > 0) {
        const ssize_t put = ::write(fd, in, size);
        if (put <= 0) return false;
        in += put;
        size -= std::size_t(put);
    }
    return true;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now; false when the last writes did not reach the file.
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

} // namespace

PictureDiskCache::PictureDiskCache(fs::path folder, std::uintmax_t budgetBytes)
    : folder_(std::move(folder)), budget_(budgetBytes)
{
}

PictureDiskCache& PictureDiskCache::shared()
{
    static PictureDiskCache* cache = new PictureDiskCache(cacheHome() / "lomarin" / "pictures");
    return *cache;
}

fs::path PictureDiskCache::entryFile(const std::string& key) const
{
    const auto hash = hashBytes(reinterpret_cast<const unsigned char*>(key.data()), key.size());
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.pic", static_cast<unsigned long long>(hash));
    return folder_ / name;
}

std::optional<QImage> PictureDiskCache::load(const std::string& key, const fs::path& source) const
{
    const auto stamp = stampOf(source);
    if (!stamp) return std::nullopt;
    Descriptor file(::open(entryFile(key).c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return std::nullopt;
    struct stat info {};
    Header header {};
    if (::fstat(file.get(), &info) != 0 || !readAll(file.get(), &header, sizeof header)) return std::nullopt;
    if (std::memcmp(header.magic, magic, sizeof magic) != 0 || header.keyLength != key.size() ||
        header.keyLength > longestKey || header.sourceSize != stamp->size || header.sourceModified != stamp->modified)
        return std::nullopt;
    const auto format = QImage::Format(header.format);
    if (!supported(format) || header.width == 0 || header.height == 0 || header.width > largestSide ||
        header.height > largestSide)
        return std::nullopt;
    QImage image(int(header.width), int(header.height), format);
    if (image.isNull() || std::uint32_t(image.bytesPerLine()) != header.bytesPerLine) return std::nullopt;
    const auto payload = std::size_t(image.sizeInBytes());
    if (std::uint64_t(info.st_size) != sizeof header + header.keyLength + payload) return std::nullopt;
    std::string stored(header.keyLength, '\0');
    if (!readAll(file.get(), stored.data(), stored.size()) || stored != key) return std::nullopt;
    if (!readAll(file.get(), image.bits(), payload) || hashBytes(image.constBits(), payload) != header.payloadHash)
        return std::nullopt;
    return image;
}

void PictureDiskCache::store(const std::string& key, const fs::path& source, const QImage& picture)
{
    const auto stamp = stampOf(source);
    if (!stamp || picture.isNull() || key.size() > longestKey) return;
    const QImage image = supported(picture.format()) ? picture
                                                     : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Header header {};
    std::memcpy(header.magic, magic, sizeof magic);
    header.keyLength = std::uint32_t(key.size());
    header.width = std::uint32_t(image.width());
    header.height = std::uint32_t(image.height());
    header.format = std::uint32_t(image.format());
    header.bytesPerLine = std::uint32_t(image.bytesPerLine());
    header.sourceSize = stamp->size;
    header.sourceModified = stamp->modified;
    header.payloadHash = hashBytes(image.constBits(), std::size_t(image.sizeInBytes()));

    std::lock_guard lock(writing_);
    std::error_code error;
    fs::create_directories(folder_, error);
    const fs::path entry = entryFile(key);
    static std::atomic<unsigned> written{0};
    const fs::path partial = entry.string() + ".part" + std::to_string(::getpid()) + "-" + std::to_string(written++);
    {
        Descriptor file(::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (file.get() < 0) return;
        const bool whole = writeAll(file.get(), &header, sizeof header) && writeAll(file.get(), key.data(), key.size()) &&
                           writeAll(file.get(), image.constBits(), std::size_t(image.sizeInBytes()));
        if (!file.close() || !whole) {
            fs::remove(partial, error);
            return;
        }
    }
    fs::rename(partial, entry, error);
    if (error) {
        fs::remove(partial, error);
        return;
    }
    prune();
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
        if (total <= budget_) break;
        if (fs::remove(entry.path, error)) total -= entry.size;
    }
}

} // namespace tirak
