#include "TirakWidgets/host/FacePng.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace tirak::widgets {

namespace {

constexpr unsigned char filterUp = 2;

void putWord(std::string& out, std::uint32_t value)
{
    for (const int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>((value >> shift) & 0xff));
}

// A chunk: its length, type, data and the CRC of type and data.
bool writeChunk(QIODevice& device, std::string_view type, std::string_view data)
{
    std::string head;
    putWord(head, static_cast<std::uint32_t>(data.size()));
    head.append(type);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), static_cast<uInt>(type.size()));
    // Never with a null buffer, for which zlib answers the initial value instead.
    if (!data.empty()) crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data.data()), data.size());
    std::string tail;
    putWord(tail, static_cast<std::uint32_t>(crc));
    const auto put = [&](std::string_view bytes) {
        return device.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
    };
    return put(head) && (data.empty() || put(data)) && put(tail);
}

// One zlib stream at the fastest level, its output appended to `out` through
// a small buffer, so nothing the size of the image is allocated at once.
class Deflater {
public:
    explicit Deflater(std::string& out) : out_(out) { ok_ = deflateInit(&stream_, 1) == Z_OK; }
    ~Deflater()
    {
        if (ok_) deflateEnd(&stream_);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    bool add(const unsigned char* bytes, std::size_t size, bool last)
    {
        if (!ok_) return false;
        stream_.next_in = const_cast<Bytef*>(bytes);
        stream_.avail_in = static_cast<uInt>(size);
        const int flush = last ? Z_FINISH : Z_NO_FLUSH;
        for (;;) {
            stream_.next_out = reinterpret_cast<Bytef*>(buffer_);
            stream_.avail_out = sizeof buffer_;
            const int result = deflate(&stream_, flush);
            if (result == Z_STREAM_ERROR) return ok_ = false;
            out_.append(buffer_, sizeof buffer_ - stream_.avail_out);
            if (last ? result == Z_STREAM_END : stream_.avail_out != 0) return true;
        }
    }

private:
    std::string& out_;
    z_stream stream_{};
    bool ok_ = false;
    char buffer_[32 * 1024];
};

} // namespace

bool writeFacePng(const QImage& image, QIODevice& device)
{
    if (image.isNull()) return false;
    // PNG holds colours apart from their alpha. Faces are drawn premultiplied:
    // a few rows at a time are copied and turned back by Qt (the same values
    // as converting the whole image), small enough to stay on this thread and
    // in memory already in use. Other formats are converted whole.
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
    const QImage source = premultiplied || image.format() == QImage::Format_ARGB32
        ? image
        : image.convertToFormat(QImage::Format_ARGB32);
    const int width = source.width();
    const int height = source.height();
    const auto rowBytes = 4 * static_cast<std::size_t>(width);
    constexpr int rowsAtOnce = 8;

    std::string idat;
    // Faces compress to about a fifth of their pixels' bytes.
    idat.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) + 1024);
    Deflater deflater(idat);
    std::vector<QRgb> copied(static_cast<std::size_t>(width) * rowsAtOnce);
    std::vector<QRgb> above(static_cast<std::size_t>(width), 0); // straight, the previous row
    std::vector<unsigned char> row(1 + rowBytes);
    row[0] = filterUp;
    for (int first = 0; first < height; first += rowsAtOnce) {
        const int rows = std::min(rowsAtOnce, height - first);
        QImage straight = source;
        int line = first;
        if (premultiplied) {
            for (int i = 0; i < rows; ++i)
                std::memcpy(copied.data() + static_cast<std::size_t>(i) * width, source.constScanLine(first + i), rowBytes);
            straight = QImage(reinterpret_cast<uchar*>(copied.data()), width, rows, static_cast<qsizetype>(rowBytes),
                              QImage::Format_ARGB32_Premultiplied);
            straight.convertTo(QImage::Format_ARGB32);
            line = 0;
        }
        for (int i = 0; i < rows; ++i) {
            const auto* pixels = reinterpret_cast<const QRgb*>(straight.constScanLine(line + i));
            unsigned char* at = row.data() + 1;
            for (int x = 0; x < width; ++x) {
                const QRgb pixel = pixels[x];
                const QRgb over = above[static_cast<std::size_t>(x)];
                *at++ = static_cast<unsigned char>(qRed(pixel) - qRed(over));
                *at++ = static_cast<unsigned char>(qGreen(pixel) - qGreen(over));
                *at++ = static_cast<unsigned char>(qBlue(pixel) - qBlue(over));
                *at++ = static_cast<unsigned char>(qAlpha(pixel) - qAlpha(over));
                above[static_cast<std::size_t>(x)] = pixel;
            }
            if (!deflater.add(row.data(), row.size(), first + i == height - 1)) return false;
        }
    }

    std::string header;
    putWord(header, static_cast<std::uint32_t>(width));
    putWord(header, static_cast<std::uint32_t>(height));
    header.append({'\x08', '\x06', '\x00', '\x00', '\x00'}); // 8 bits, RGBA, deflate, filtered, not interlaced

    if (device.write("\x89PNG\r\n\x1a\n", 8) != 8 || !writeChunk(device, "IHDR", header)) return false;
    if (source.dotsPerMeterX() > 0 && source.dotsPerMeterY() > 0) {
        std::string density;
        putWord(density, static_cast<std::uint32_t>(source.dotsPerMeterX()));
        putWord(density, static_cast<std::uint32_t>(source.dotsPerMeterY()));
        density.push_back('\x01'); // per metre
        if (!writeChunk(device, "pHYs", density)) return false;
    }
    return writeChunk(device, "IDAT", idat) && writeChunk(device, "IEND", {});
}

} // namespace tirak::widgets
