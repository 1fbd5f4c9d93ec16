/*
 * Reads a link in stages: length and byte checks on the whole text, then the scheme, then the
 * authority cut down to a host, which picks the page. For prices and dates the last path segment
 * is percent-decoded and turned into an instrument or a day. A failure up to the scheme gives no
 * route at all, while an unreadable segment after it only leaves the route's optional field empty.
 */
#include "TirakApp/state/UrlRoute.h"

#include <array>
#include <cstdint>

namespace tirak {

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// Gives -1 for a character that is not a hex digit, which percentDecoded must test before it
// combines two digits.
int hexValue(char c)
{
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent escapes decoded; none for a broken escape.
std::optional<std::string> percentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two characters must follow the percent sign. In "21%" i is 2 and the size 3, so the test
        // stops here before anything past the end is read.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // "%2D" gives 2 * 16 + 13 = 45, which is "-". The result can be any byte, even NUL,
        // because routeForURL checks the link before it is decoded.
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// The last segment of a path, trailing slashes ignored; empty when there is none.
std::string lastPathComponent(std::string_view path)
{
    if (path.size() > maximumPathLength) return {};
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    // The segment is cut out before decoding, so an escaped slash (%2F) stays part of it and does
    // not split the path.
    const std::size_t slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return percentDecoded(last).value_or(std::string());
}

// A run of 1 ... 9 ASCII digits: no sign, no overflow.
std::optional<std::int64_t> digitRun(std::string_view text)
{
    // Leading zeros count towards the nine digits: "000002025" is read as 2025, "0000000002025" is
    // refused.
    if (text.empty() || text.size() > 9) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

std::optional<CivilDay> dayFromDateComponent(std::string_view text)
{
    std::array<std::int64_t, 3> parts{};
    std::size_t count = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dash = text.find('-', start);
        const std::string_view piece =
            text.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start);
        const auto value = digitRun(piece);
        // The count is tested before the write below: in "2025-03-21-7" the fourth piece finds
        // count at 3 and never reaches parts[3].
        if (!value || count == parts.size()) return std::nullopt;
        parts[count++] = *value;
        if (dash == std::string_view::npos) break;
        // After a trailing dash start equals the text's size, so the next piece is empty and
        // digitRun refuses it.
        start = dash + 1;
    }
    if (count != parts.size()) return std::nullopt;
    return CivilDay::fromGregorian(parts[0], parts[1], parts[2]);
}

std::optional<UrlRoute> routeForURL(std::string_view url)
{
    if (url.size() > maximumURLLength) return std::nullopt;
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f) return std::nullopt;
    }

    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    const std::string_view scheme = url.substr(0, colon);
    if (!isAlpha(scheme.front())) return std::nullopt;
    for (const char c : scheme)
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    if (!equalsIgnoringCase(scheme, "lomarin") && !equalsIgnoringCase(scheme, "tirak")) return std::nullopt;

    std::string_view rest = url.substr(colon + 1);
    // Query and fragment go first, so a slash or "@" inside them cannot be taken for part of the
    // path or host.
    rest = rest.substr(0, rest.find_first_of("?#"));

    std::string_view host;
    std::string_view path = rest;
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        // "user@board:80" loses its user part here and its port below, which leaves "board".
        if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
            authority.remove_prefix(at + 1);
        host = authority.substr(0, authority.find(':'));
    }

    // The kind starts as calendar, so a link with an accepted scheme but no host, or an unknown
    // one, opens the calendar.
    UrlRoute route;
    if (host == "board") {
        route.kind = UrlRoute::Kind::board;
    } else if (host == "new-task") {
        route.kind = UrlRoute::Kind::newTask;
    } else if (host == "prices") {
        route.kind = UrlRoute::Kind::prices;
        const std::string id = lastPathComponent(path);
        if (!id.empty()) route.instrument = MarketInstrument::fromID(id);
    } else if (host == "date") {
        route.kind = UrlRoute::Kind::date;
        route.day = dayFromDateComponent(lastPathComponent(path));
    }
    return route;
}

} // namespace tirak
