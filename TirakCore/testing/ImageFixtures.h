#pragma once

// Small real PNG and GIF files built in memory, for the banner tests: the
// PNG is a valid file of any size and solid colour, optionally padded with an
// ancillary chunk to an exact byte length; the GIF holds 1 x 1 frames with
// chosen delays on a canvas of any declared size.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tirak::testing {

namespace detail {

inline std::uint32_t crc32(const std::string& bytes, std::size_t from, std::size_t count)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = from; i < from + count; ++i) {
        crc ^= static_cast<std::uint8_t>(bytes[i]);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void big32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

inline void little16(std::string& out, int value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

inline void chunk(std::string& out, const char* type, const std::string& data)
{
    big32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out += type;
    out += data;
    big32(out, crc32(out, start, out.size() - start));
}

} // namespace detail

// A solid RGBA picture; with `exactSize` an ancillary chunk pads the file to that length.
inline std::string pngBytes(std::uint32_t width, std::uint32_t height, std::uint32_t rgba = 0x3366CCFF,
                            std::optional<std::size_t> exactSize = std::nullopt)
{
    std::string header;
    detail::big32(header, width);
    detail::big32(header, height);
    header += std::string("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, deflate, no filter, no interlace

    std::string raw;
    for (std::uint32_t y = 0; y < height; ++y) {
        raw += '\0';
        for (std::uint32_t x = 0; x < width; ++x) detail::big32(raw, rgba);
    }
    // zlib with stored blocks, then Adler-32.
    std::string zlib("\x78\x01", 2);
    std::size_t offset = 0;
    do {
        const std::size_t size = std::min<std::size_t>(65535, raw.size() - offset);
        const bool last = offset + size == raw.size();
        zlib += static_cast<char>(last ? 1 : 0);
        detail::little16(zlib, static_cast<int>(size));
        detail::little16(zlib, static_cast<int>(~size & 0xFFFF));
        zlib += raw.substr(offset, size);
        offset += size;
    } while (offset < raw.size());
    std::uint32_t a = 1, b = 0;
    for (const char c : raw) {
        a = (a + static_cast<std::uint8_t>(c)) % 65521;
        b = (b + a) % 65521;
    }
    detail::big32(zlib, (b << 16) | a);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    detail::chunk(png, "IHDR", header);
    if (exactSize) {
        const std::size_t rest = png.size() + (12 + zlib.size()) + 12;
        if (*exactSize >= rest + 12) detail::chunk(png, "paDd", std::string(*exactSize - rest - 12, 'x'));
    }
    detail::chunk(png, "IDAT", zlib);
    detail::chunk(png, "IEND", "");
    return png;
}

// 1 x 1 frames (palette black and white), each with a delay in hundredths of
// a second or none (no graphic control block), on a canvas of the given size.
inline std::string gifBytes(const std::vector<std::optional<int>>& delays, int canvasWidth = 1, int canvasHeight = 1)
{
    std::string gif("GIF89a");
    detail::little16(gif, canvasWidth);
    detail::little16(gif, canvasHeight);
    gif += std::string("\x80\x00\x00", 3); // global table of 2 colours
    gif += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);
    // Loop forever, as animated banners do.
    gif += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (std::size_t i = 0; i < delays.size(); ++i) {
        if (delays[i]) {
            gif += std::string("\x21\xF9\x04\x00", 4);
            detail::little16(gif, *delays[i]);
            gif += std::string("\x00\x00", 2);
        }
        gif += std::string("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
        // LZW of one pixel of colour i % 2.
        gif += (i % 2 == 0) ? std::string("\x02\x02\x44\x01\x00", 5) : std::string("\x02\x02\x4C\x01\x00", 5);
    }
    gif += '\x3B';
    return gif;
}

} // namespace tirak::testing
