#include "TirakWidgets/host/FacePng.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tirak::widgets {

namespace {

// Rows a strip holds at least: below that a thread costs more than it saves.
constexpr int rowsPerStrip = 96;
constexpr int maximumStrips = 8;
constexpr unsigned char filterUp = 2;

void putWord(std::string& out, std::uint32_t value)
{
    for (const int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>((value >> shift) & 0xff));
}

void putChunk(std::string& out, std::string_view type, std::string_view data)
{
    putWord(out, static_cast<std::uint32_t>(data.size()));
    out.append(type);
    out.append(data);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), static_cast<uInt>(type.size()));
    // Never with a null buffer, for which zlib answers the initial value instead.
    if (!data.empty()) crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data.data()), data.size());
    putWord(out, static_cast<std::uint32_t>(crc));
}

struct Strip {
    int first = 0; // rows [first, last)
    int last = 0;
    bool final = false;
    std::string deflated;
    uLong adler = 1; // of the filtered rows
    std::size_t length = 0; // of the filtered rows
    bool ok = false;
};

// Filters the strip's rows ("Up": each byte minus the one above it) and
// deflates them raw; a strip before the last ends with a sync flush, which
// closes its blocks on a byte boundary so the next strip's can follow.
void compress(const QImage& image, Strip& strip)
{
    const int width = image.width();
    std::string rows;
    rows.resize(static_cast<std::size_t>(strip.last - strip.first) * (1 + 4 * static_cast<std::size_t>(width)));
    auto* at = reinterpret_cast<unsigned char*>(rows.data());
    for (int y = strip.first; y < strip.last; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const auto* above = y > 0 ? reinterpret_cast<const QRgb*>(image.constScanLine(y - 1)) : nullptr;
        *at++ = filterUp;
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = row[x];
            const QRgb over = above ? above[x] : 0;
            *at++ = static_cast<unsigned char>(qRed(pixel) - qRed(over));
            *at++ = static_cast<unsigned char>(qGreen(pixel) - qGreen(over));
            *at++ = static_cast<unsigned char>(qBlue(pixel) - qBlue(over));
            *at++ = static_cast<unsigned char>(qAlpha(pixel) - qAlpha(over));
        }
    }
    strip.length = rows.size();
    strip.adler = adler32_z(1, reinterpret_cast<const Bytef*>(rows.data()), rows.size());

    z_stream stream{};
    if (deflateInit2(&stream, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    // The bound holds for a finished stream; a sync flush adds at most a few bytes.
    strip.deflated.resize(deflateBound(&stream, static_cast<uLong>(rows.size())) + 16);
    stream.next_in = reinterpret_cast<Bytef*>(rows.data());
    stream.avail_in = static_cast<uInt>(rows.size());
    stream.next_out = reinterpret_cast<Bytef*>(strip.deflated.data());
    stream.avail_out = static_cast<uInt>(strip.deflated.size());
    const int result = deflate(&stream, strip.final ? Z_FINISH : Z_SYNC_FLUSH);
    strip.ok = (strip.final ? result == Z_STREAM_END : result == Z_OK) && stream.avail_in == 0;
    strip.deflated.resize(stream.total_out);
    deflateEnd(&stream);
}

} // namespace

bool writeFacePng(const QImage& image, QIODevice& device)
{
    if (image.isNull()) return false;
    // PNG holds colours apart from their alpha.
    const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    const int height = straight.height();

    const int strips = std::clamp(std::min(height / rowsPerStrip, static_cast<int>(std::thread::hardware_concurrency())),
                                  1, maximumStrips);
    std::vector<Strip> parts(static_cast<std::size_t>(strips));
    for (int i = 0; i < strips; ++i) {
        parts[i].first = height * i / strips;
        parts[i].last = height * (i + 1) / strips;
        parts[i].final = i == strips - 1;
    }
    {
        std::vector<std::jthread> helpers;
        for (int i = 1; i < strips; ++i) helpers.emplace_back([&, i] { compress(straight, parts[i]); });
        compress(straight, parts[0]);
    }

    std::string idat{'\x78', '\x01'}; // deflate, 32 KiB window, fastest level
    uLong adler = 1;
    for (const Strip& part : parts) {
        if (!part.ok) return false;
        idat.append(part.deflated);
        adler = adler32_combine(adler, part.adler, static_cast<z_off_t>(part.length));
    }
    putWord(idat, static_cast<std::uint32_t>(adler));

    std::string header;
    putWord(header, static_cast<std::uint32_t>(straight.width()));
    putWord(header, static_cast<std::uint32_t>(height));
    header.append({'\x08', '\x06', '\x00', '\x00', '\x00'}); // 8 bits, RGBA, deflate, filtered, not interlaced

    std::string file("\x89PNG\r\n\x1a\n", 8);
    putChunk(file, "IHDR", header);
    if (straight.dotsPerMeterX() > 0 && straight.dotsPerMeterY() > 0) {
        std::string density;
        putWord(density, static_cast<std::uint32_t>(straight.dotsPerMeterX()));
        putWord(density, static_cast<std::uint32_t>(straight.dotsPerMeterY()));
        density.push_back('\x01'); // per metre
        putChunk(file, "pHYs", density);
    }
    putChunk(file, "IDAT", idat);
    putChunk(file, "IEND", {});
    return device.write(file.data(), static_cast<qint64>(file.size())) == static_cast<qint64>(file.size());
}

} // namespace tirak::widgets
