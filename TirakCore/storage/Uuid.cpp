/*
 * Makes identifiers and converts them to and from text, with the bytes kept in the order in which
 * their digits are written, so that parsing and printing undo each other apart from letter case.
 */
#include "TirakCore/storage/Uuid.h"

#include <QUuid>

#include <ostream>

namespace tirak {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Positions in the 36-character text; toString() reaches the same places by counting bytes.
bool isHyphenPlace(size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

} // namespace

Uuid Uuid::random()
{
    const QByteArray raw = QUuid::createUuid().toRfc4122();
    Uuid uuid;
    for (size_t i = 0; i < uuid.bytes.size(); ++i) uuid.bytes[i] = static_cast<std::uint8_t>(raw[int(i)]);
    return uuid;
}

std::optional<Uuid> Uuid::fromString(std::string_view text)
{
    // With the length fixed and four places held by hyphens, exactly 32 digits remain, so nibble /
    // 2 below never passes 15.
    if (text.size() != 36) return std::nullopt;
    Uuid uuid;
    size_t nibble = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (isHyphenPlace(i)) {
            if (text[i] != '-') return std::nullopt;
            continue;
        }
        const int value = hexValue(text[i]);
        if (value < 0) return std::nullopt;
        auto& byte = uuid.bytes[nibble / 2];
        // The high digit comes first and overwrites the byte: "E6" gives 0xE0, then 0xE0 | 6 =
        // 0xE6.
        byte = static_cast<std::uint8_t>(nibble % 2 == 0 ? value << 4 : byte | value);
        ++nibble;
    }
    return uuid;
}

std::string Uuid::toString() const
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0xF]);
    }
    return text;
}

std::ostream& operator<<(std::ostream& out, const Uuid& uuid) { return out << uuid.toString(); }

} // namespace tirak
