/*
 * Lists and parses the calendar files on disk, derives each calendar's identifier, title and
 * colour, and supplies what is needed to notice changes. parseFile drives libical a line at a
 * time: LineSource feeds it text, ReadLimits charges each line, and Nesting follows which
 * components are open, so that a parse cut short can still be closed into a usable tree. describe
 * then works on one VCALENDAR of that tree, which must still be alive. The watching functions are
 * separate: fingerprintOf compares states by stamp, while rewatch and drain act on an inotify
 * descriptor the caller owns.
 */
#include "TirakCore/platform/CalendarStoreFiles.h"

#include "TirakCore/platform/CalendarStoreColors.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tirak::calendarfiles {

namespace fs = std::filesystem;

namespace {

// Larger files are not calendars anyone keeps by hand; refusing them bounds a read.
constexpr std::uintmax_t maxCalendarBytes = 64u << 20;

// Works byte by byte. Taking each byte as unsigned char matters: a negative char passed to
// std::tolower is undefined behaviour.
std::string lowercase(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

// The result is a view into the caller's text, so it must not outlive it; text of nothing but
// spaces gives an empty view.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// --- Colours -----------------------------------------------------------------

// The CSS colour names that COLOR carries.
constexpr std::pair<std::string_view, std::uint32_t> cssColors[] = {
    {"aliceblue", 0xF0F8FF}, {"antiquewhite", 0xFAEBD7}, {"aqua", 0x00FFFF}, {"aquamarine", 0x7FFFD4},
    {"azure", 0xF0FFFF}, {"beige", 0xF5F5DC}, {"bisque", 0xFFE4C4}, {"black", 0x000000},
    {"blanchedalmond", 0xFFEBCD}, {"blue", 0x0000FF}, {"blueviolet", 0x8A2BE2}, {"brown", 0xA52A2A},
    {"burlywood", 0xDEB887}, {"cadetblue", 0x5F9EA0}, {"chartreuse", 0x7FFF00}, {"chocolate", 0xD2691E},
    {"coral", 0xFF7F50}, {"cornflowerblue", 0x6495ED}, {"cornsilk", 0xFFF8DC}, {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF}, {"darkblue", 0x00008B}, {"darkcyan", 0x008B8B}, {"darkgoldenrod", 0xB8860B},
    {"darkgray", 0xA9A9A9}, {"darkgreen", 0x006400}, {"darkgrey", 0xA9A9A9}, {"darkkhaki", 0xBDB76B},
    {"darkmagenta", 0x8B008B}, {"darkolivegreen", 0x556B2F}, {"darkorange", 0xFF8C00}, {"darkorchid", 0x9932CC},
    {"darkred", 0x8B0000}, {"darksalmon", 0xE9967A}, {"darkseagreen", 0x8FBC8F}, {"darkslateblue", 0x483D8B},
    {"darkslategray", 0x2F4F4F}, {"darkslategrey", 0x2F4F4F}, {"darkturquoise", 0x00CED1}, {"darkviolet", 0x9400D3},
    {"deeppink", 0xFF1493}, {"deepskyblue", 0x00BFFF}, {"dimgray", 0x696969}, {"dimgrey", 0x696969},
    {"dodgerblue", 0x1E90FF}, {"firebrick", 0xB22222}, {"floralwhite", 0xFFFAF0}, {"forestgreen", 0x228B22},
    {"fuchsia", 0xFF00FF}, {"gainsboro", 0xDCDCDC}, {"ghostwhite", 0xF8F8FF}, {"gold", 0xFFD700},
    {"goldenrod", 0xDAA520}, {"gray", 0x808080}, {"green", 0x008000}, {"greenyellow", 0xADFF2F},
    {"grey", 0x808080}, {"honeydew", 0xF0FFF0}, {"hotpink", 0xFF69B4}, {"indianred", 0xCD5C5C},
    {"indigo", 0x4B0082}, {"ivory", 0xFFFFF0}, {"khaki", 0xF0E68C}, {"lavender", 0xE6E6FA},
    {"lavenderblush", 0xFFF0F5}, {"lawngreen", 0x7CFC00}, {"lemonchiffon", 0xFFFACD}, {"lightblue", 0xADD8E6},
    {"lightcoral", 0xF08080}, {"lightcyan", 0xE0FFFF}, {"lightgoldenrodyellow", 0xFAFAD2}, {"lightgray", 0xD3D3D3},
    {"lightgreen", 0x90EE90}, {"lightgrey", 0xD3D3D3}, {"lightpink", 0xFFB6C1}, {"lightsalmon", 0xFFA07A},
    {"lightseagreen", 0x20B2AA}, {"lightskyblue", 0x87CEFA}, {"lightslategray", 0x778899}, {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xB0C4DE}, {"lightyellow", 0xFFFFE0}, {"lime", 0x00FF00}, {"limegreen", 0x32CD32},
    {"linen", 0xFAF0E6}, {"magenta", 0xFF00FF}, {"maroon", 0x800000}, {"mediumaquamarine", 0x66CDAA},
    {"mediumblue", 0x0000CD}, {"mediumorchid", 0xBA55D3}, {"mediumpurple", 0x9370DB}, {"mediumseagreen", 0x3CB371},
    {"mediumslateblue", 0x7B68EE}, {"mediumspringgreen", 0x00FA9A}, {"mediumturquoise", 0x48D1CC},
    {"mediumvioletred", 0xC71585}, {"midnightblue", 0x191970}, {"mintcream", 0xF5FFFA}, {"mistyrose", 0xFFE4E1},
    {"moccasin", 0xFFE4B5}, {"navajowhite", 0xFFDEAD}, {"navy", 0x000080}, {"oldlace", 0xFDF5E6},
    {"olive", 0x808000}, {"olivedrab", 0x6B8E23}, {"orange", 0xFFA500}, {"orangered", 0xFF4500},
    {"orchid", 0xDA70D6}, {"palegoldenrod", 0xEEE8AA}, {"palegreen", 0x98FB98}, {"paleturquoise", 0xAFEEEE},
    {"palevioletred", 0xDB7093}, {"papayawhip", 0xFFEFD5}, {"peachpuff", 0xFFDAB9}, {"peru", 0xCD853F},
    {"pink", 0xFFC0CB}, {"plum", 0xDDA0DD}, {"powderblue", 0xB0E0E6}, {"purple", 0x800080},
    {"rebeccapurple", 0x663399}, {"red", 0xFF0000}, {"rosybrown", 0xBC8F8F}, {"royalblue", 0x4169E1},
    {"saddlebrown", 0x8B4513}, {"salmon", 0xFA8072}, {"sandybrown", 0xF4A460}, {"seagreen", 0x2E8B57},
    {"seashell", 0xFFF5EE}, {"sienna", 0xA0522D}, {"silver", 0xC0C0C0}, {"skyblue", 0x87CEEB},
    {"slateblue", 0x6A5ACD}, {"slategray", 0x708090}, {"slategrey", 0x708090}, {"snow", 0xFFFAFA},
    {"springgreen", 0x00FF7F}, {"steelblue", 0x4682B4}, {"tan", 0xD2B48C}, {"teal", 0x008080},
    {"thistle", 0xD8BFD8}, {"tomato", 0xFF6347}, {"turquoise", 0x40E0D0}, {"violet", 0xEE82EE},
    {"wheat", 0xF5DEB3}, {"white", 0xFFFFFF}, {"whitesmoke", 0xF5F5F5}, {"yellow", 0xFFFF00},
    {"yellowgreen", 0x9ACD32},
};

// "#RGB", "#RRGGBB", "#RRGGBBAA" (alpha ignored) or a CSS colour name.
std::optional<calendarcolors::RGB> parseColor(std::string_view raw)
{
    // The colour table is in lowercase, so folding the text once lets "Navy" match by plain
    // comparison.
    const std::string text = lowercase(trimmed(raw));
    if (text.starts_with('#')) {
        const std::string_view digits = std::string_view(text).substr(1);
        // Checked before the conversion because strtoul would stop quietly at the first bad
        // character, or take a sign. A lone "#" passes here with no digits and is turned away by
        // the length tests below.
        if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isxdigit(c); }))
            return std::nullopt;
        const auto value = static_cast<std::uint32_t>(std::strtoul(std::string(digits).c_str(), nullptr, 16));
        // Each digit is doubled: "#1AF" is read as 0x1AF, its digits give 0x110000, 0xAA00 and
        // 0xFF, and the sum is 0x11AAFF.
        if (digits.size() == 3)
            return ((value >> 8) & 0xF) * 0x110000 + ((value >> 4) & 0xF) * 0x1100 + (value & 0xF) * 0x11;
        if (digits.size() == 6) return value;
        // The alpha is the lowest byte, so the shift drops it: "#11223380" gives 0x112233.
        if (digits.size() == 8) return value >> 8;
        return std::nullopt;
    }
    for (const auto& [name, rgb] : cssColors)
        if (name == text) return rgb;
    return std::nullopt;
}

// --- Files ------------------------------------------------------------------

// The path as it was found, hashed into the shape of a UUID: stable while the
// file stays where it is, and free of the "|" that event ids use as separator.
std::string identifierFor(const fs::path& file)
{
    // Normalising is purely textual, so "a/./b.ics" and "a/b.ics" get one identifier, but a
    // symbolic link and its target get two. Changing this step would change the identifiers of
    // existing calendars.
    const std::string path = file.lexically_normal().string();
    const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
    // The first 16 bytes of the digest make 32 hex digits, which are cut 8-4-4-4-12 below. No UUID
    // version or variant bits are set.
    const QByteArray hex = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).left(16).toHex().toUpper();
    const std::string digits(hex.constData(), static_cast<size_t>(hex.size()));
    return digits.substr(0, 8) + '-' + digits.substr(8, 4) + '-' + digits.substr(12, 4) + '-' + digits.substr(16, 4) +
           '-' + digits.substr(20, 12);
}

// The first property of that name with a value wins, compared without regard to case. The value is
// copied, so it may outlive the tree. The loop uses the iterator libical keeps inside the
// component, so the same component's properties must not be walked elsewhere at the same time.
std::optional<std::string> xProperty(icalcomponent* component, std::string_view name)
{
    for (icalproperty* property = icalcomponent_get_first_property(component, ICAL_X_PROPERTY); property;
         property = icalcomponent_get_next_property(component, ICAL_X_PROPERTY)) {
        const char* propertyName = icalproperty_get_x_name(property);
        const char* value = icalproperty_get_x(property);
        if (propertyName && value && lowercase(propertyName) == lowercase(name)) return std::string(value);
    }
    return std::nullopt;
}


} // namespace

// "Work.ICS" counts; a file named just ".ics" does not, since std::filesystem sees a leading dot
// as part of the stem and finds no extension.
bool isCalendarFileName(const fs::path& file) { return lowercase(file.extension().string()) == ".ics"; }

bool isRegularFile(const fs::path& path)
{
    // The overload with an error code answers false for a missing or unreachable path instead of
    // throwing. Symbolic links are followed.
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// Returns folders as well as files, so callers must filter. An error ends the listing with what
// was found up to then, and a missing folder gives an empty list.
std::vector<fs::path> sortedEntries(const fs::path& folder, bool recursive)
{
    std::vector<fs::path> entries;
    std::error_code error;
    if (recursive) {
        for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
             !error && it != end; it.increment(error))
            entries.push_back(it->path());
    } else {
        for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
             !error && it != end; it.increment(error))
            entries.push_back(it->path());
    }
    // Directory order is unspecified; sorting gives the same sequence for the same files, which a
    // comparison of fingerprints depends on.
    std::sort(entries.begin(), entries.end());
    return entries;
}

namespace {

// Owns the descriptor for the length of a scope. Copying is deleted because two owners would close
// the same number twice, the second time perhaps closing a file opened since.
struct OpenFile {
    explicit OpenFile(const fs::path& file)
        // Not blocking: a FIFO put where a calendar was is no file to wait on.
        : fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK))
    {
    }
    ~OpenFile()
    {
        if (fd >= 0) ::close(fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    const int fd;
};

struct ParserDeleter {
    void operator()(icalparser* parser) const { icalparser_free(parser); }
};

// Hands libical a file's text a piece at a time, as its line generators do; the
// text ends at the first NUL byte, as a C string of the whole file would.
// A line longer than the read may still parse, or a stop, ends the text
// there: libical gathers a folded line whole before handing it over.
struct LineSource {
    int fd = -1;
    bool ended = false;
    bool cut = false; // ended by the limits, not by the file
    const calendarexpansion::ReadLimits* limits = nullptr;
    // Adds up over the pieces of a folded line, and parseFile sets it back to 0 after each whole
    // one.
    std::size_t lineBytes = 0; // of the line being gathered
    // The unread bytes are buffer[at] up to buffer[filled]; the two being equal means a refill is
    // due.
    std::size_t at = 0;
    std::size_t filled = 0;
    char buffer[64 * 1024];

    // Follows the contract of fgets: at most size - 1 characters up to and including a newline,
    // then a NUL, or null at the end. With a size of 5, "ABCDEFG\n" comes out as "ABCD" and then
    // "EFG\n".
    static char* next(char* out, std::size_t size, void* data)
    {
        auto& source = *static_cast<LineSource*>(data);
        std::size_t written = 0;
        // Asked before every piece rather than every line, so an endless folded line is stopped
        // while it is being gathered and not after it has filled memory.
        if (source.limits && !source.ended && !source.limits->mayTakeLine(source.lineBytes))
            source.ended = source.cut = true;
        while (written + 1 < size && !source.ended) {
            if (source.at == source.filled && !source.refill()) break;
            const char c = source.buffer[source.at];
            // What was written before the NUL is still handed over; the next call finds the source
            // ended and returns null.
            if (c == '\0') {
                source.ended = true;
                break;
            }
            out[written++] = c;
            ++source.at;
            if (c == '\n') break;
        }
        source.lineBytes += written;
        if (written == 0) return nullptr;
        out[written] = '\0';
        return out;
    }

    // Called only when the buffer is used up, as it overwrites it. An interrupted read is tried
    // again; the end of the file or any other failure sets ended, so the descriptor is not read
    // again.
    bool refill()
    {
        ssize_t got = 0;
        do got = ::read(fd, buffer, sizeof buffer);
        while (got < 0 && errno == EINTR);
        if (got <= 0) {
            ended = true;
            return false;
        }
        at = 0;
        filled = static_cast<std::size_t>(got);
        return true;
    }
};

// The components begun and not yet ended, as the parser counts them: a line
// named BEGIN or END (in any case, before its first ";" or ":") opens or closes one.
class Nesting {
public:
    // "BEGIN:VEVENT" inside a calendar takes the depth from 1 to 2 and remembers "VEVENT" for the
    // END line that may have to be made up. A line with neither separator has no name to compare
    // and changes nothing.
    void follow(std::string_view line)
    {
        const auto nameEnd = line.find_first_of(";:");
        if (nameEnd == std::string_view::npos) return;
        const std::string name = lowercase(line.substr(0, nameEnd));
        if (name == "begin") {
            ++depth_;
            // Searched from the end of the name, so parameters are skipped: "BEGIN;X=1:VEVENT"
            // still yields "VEVENT". A BEGIN without a value pushes an empty name, to keep the
            // names in step with the depth.
            const auto valueStart = line.find(':', nameEnd);
            names_.emplace_back(valueStart == std::string_view::npos ? "" : line.substr(valueStart + 1));
        } else if (name == "end") {
            --depth_;
            if (!names_.empty()) names_.pop_back();
        }
    }

    int depth() const { return depth_; }
    // The END line of the innermost open component.
    std::string closing() const { return "END:" + (names_.empty() ? std::string("X") : names_.back()); }
    // Records an END line that closeCutShort gave the parser directly, without passing it through
    // follow.
    void closed()
    {
        --depth_;
        if (!names_.empty()) names_.pop_back();
    }

private:
    int depth_ = 0;
    std::vector<std::string> names_;
};

// Several top-level components are gathered under one XROOT, as libical's parser does.
void adopt(IcalComponent& root, icalcomponent* component)
{
    // Takes ownership of the component. The first one becomes the root itself, the second causes
    // an XROOT to be made around both, and later ones are added to that XROOT.
    if (!root) {
        root.reset(component);
        return;
    }
    if (icalcomponent_isa(root.get()) != ICAL_XROOT_COMPONENT) {
        icalcomponent* gathered = icalcomponent_new(ICAL_XROOT_COMPONENT);
        // Released before the reset below, which would otherwise free the component that has just
        // become a child of the new root.
        icalcomponent_add_component(gathered, root.release());
        root.reset(gathered);
    }
    icalcomponent_add_component(root.get(), component);
}

// Ends the components left open by a parse cut short, without the part-read
// one inside the top-level component: only what was read whole is kept.
icalcomponent* closeCutShort(icalparser* parser, Nesting& nesting)
{
    // At depth 1 the cut fell between the calendar's children, so all of them are whole. At 2 or
    // more it fell inside one, however deep: cut in a VALARM of a VEVENT, the whole VEVENT goes.
    // This must be noted before the loop lowers the depth.
    const bool insideChild = nesting.depth() >= 2;
    icalcomponent* top = nullptr;
    // Closes from the innermost outwards, and stops once the parser hands over the finished
    // top-level component.
    while (nesting.depth() > 0 && !top) {
        std::string line = nesting.closing();
        top = icalparser_add_line(parser, line.data());
        nesting.closed();
    }
    if (top && insideChild) {
        // Children are kept in the order they were read, so the part-read one is the last. It is
        // removed after the walk, so the iterator inside the component is not disturbed midway.
        icalcomponent* last = nullptr;
        for (icalcomponent* child = icalcomponent_get_first_component(top, ICAL_ANY_COMPONENT); child;
             child = icalcomponent_get_next_component(top, ICAL_ANY_COMPONENT))
            last = child;
        if (last) {
            // Removing only detaches the child; it then belongs to this function, which has to
            // free it.
            icalcomponent_remove_component(top, last);
            icalcomponent_free(last);
        }
    }
    return top;
}

} // namespace

std::optional<ParsedFile> parseFile(const fs::path& file, calendarexpansion::ReadLimits& limits)
{
    const OpenFile opened(file);
    struct stat status {};
    // The status is asked of the open descriptor, not the path, so the file checked is the one
    // read even if the path is replaced meanwhile. This is also where a FIFO or folder is turned
    // away.
    if (opened.fd < 0 || ::fstat(opened.fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    if (static_cast<std::uintmax_t>(status.st_size) > maxCalendarBytes) return std::nullopt;

    ParsedFile parsed;
    // Taken from the status read before any of the text, so the stamp does not vouch for a change
    // made during the parse.
    parsed.stamp = fileStamp(status);
    // On the heap because it carries a 64 KB buffer. Declared before the parser, which points to
    // it, so it is destroyed after the parser.
    auto source = std::make_unique<LineSource>();
    source->fd = opened.fd;
    source->limits = &limits;
    const std::unique_ptr<icalparser, ParserDeleter> parser(icalparser_new());
    icalparser_set_gen_data(parser.get(), source.get());
    // Malformed lines become error properties, as when libical parses a whole text.
    const icalerrorstate errors = icalerror_get_error_state(ICAL_MALFORMEDDATA_ERROR);
    // This is the library's own setting, not the parser's, so it is put back after the loop. A
    // return added in between would leave it changed.
    icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, ICAL_ERROR_NONFATAL);
    Nesting nesting;
    // The parser's first line is an empty one, read while it fills its look-ahead.
    for (bool first = true;; first = false) {
        // Returns one unfolded line in a buffer this loop must free on each way out, or null at
        // the end of the text.
        char* line = icalparser_get_line(parser.get(), LineSource::next);
        source->lineBytes = 0;
        const bool counts = line && !(first && *line == '\0');
        // Two ways to be cut short: the source stopped in the middle of a line, whose text is then
        // incomplete, or the whole line costs more than is left. Either way the line is dropped
        // without reaching the parser.
        if (source->cut || (counts && !limits.takeLine(std::strlen(line)))) {
            // Charging 0 steps costs nothing but makes the limits notice a requested stop. When
            // only the length or number of lines was the cause, the steps stay available.
            if (source->cut) limits.take(0); // a stop spends the read's work
            if (line) icalmemory_free_buffer(line);
            parsed.complete = false;
            break;
        }
        if (counts) {
            nesting.follow(line);
            ++parsed.lines;
        }
        // The parser gives a component back only with the END line that closes a top-level one;
        // for the lines before that it returns null and goes on building.
        if (icalcomponent* component = icalparser_add_line(parser.get(), line)) adopt(parsed.root, component);
        if (!line) break;
        icalmemory_free_buffer(line);
    }
    if (!parsed.complete)
        if (icalcomponent* top = closeCutShort(parser.get(), nesting)) adopt(parsed.root, top);
    icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, errors);

    if (parsed.root) {
        // Other top-level kinds, such as a VEVENT outside any calendar, leave the list empty. The
        // pointers gathered here stay valid when the ParsedFile is moved, because the tree itself
        // does not move.
        const icalcomponent_kind kind = icalcomponent_isa(parsed.root.get());
        if (kind == ICAL_VCALENDAR_COMPONENT) {
            parsed.calendars.push_back(parsed.root.get());
        } else if (kind == ICAL_XROOT_COMPONENT) {
            for (icalcomponent* calendar = icalcomponent_get_first_component(parsed.root.get(), ICAL_VCALENDAR_COMPONENT);
                 calendar; calendar = icalcomponent_get_next_component(parsed.root.get(), ICAL_VCALENDAR_COMPONENT))
                parsed.calendars.push_back(calendar);
        }
    }
    // A file read to its end without a calendar is none, while a cut one is returned even when
    // empty, so the caller can tell "not a calendar" from "not read far enough".
    if (parsed.calendars.empty() && parsed.complete) return std::nullopt;
    return parsed;
}

// The title is the calendar's own name if it has more than spaces, else the folder's name for a
// "calendar.ics", else the file name without its extension: "Work/calendar.ics" becomes "Work" and
// "home.ics" becomes "home".
CalendarDescription describe(const fs::path& file, icalcomponent* calendar)
{
    CalendarDescription described;
    PersonalCalendar& named = described.calendar;
    named.file = file;
    named.identifier = identifierFor(file);
    const auto name = xProperty(calendar, "X-WR-CALNAME");
    if (name && !trimmed(*name).empty())
        named.title = std::string(trimmed(*name));
    else if (lowercase(file.filename().string()) == "calendar.ics" && file.has_parent_path())
        named.title = file.parent_path().filename().string();
    else
        named.title = file.stem().string();

    if (icalproperty* property = icalcomponent_get_first_property(calendar, ICAL_COLOR_PROPERTY))
        if (const char* value = icalproperty_get_color(property)) described.ownColor = parseColor(value);
    // Also reached when COLOR is present but unreadable, so a bad value there does not hide a good
    // one here. With neither, ownColor stays empty.
    if (!described.ownColor)
        if (const auto apple = xProperty(calendar, "X-APPLE-CALENDAR-COLOR")) described.ownColor = parseColor(*apple);
    return described;
}
// --- Watching ---------------------------------------------------------------

Fingerprint fingerprintOf(const std::vector<fs::path>& files)
{
    // A file without a stamp is left out, so its disappearance changes the result. Order counts in
    // the comparison, so the files must come in a stable one.
    Fingerprint fingerprint;
    for (const auto& file : files)
        if (const auto stamp = fileStamp(file)) fingerprint.emplace_back(file.string(), *stamp);
    return fingerprint;
}

bool isDirectory(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

// The folder itself when it exists, else its nearest existing ancestor, so
// that its creation is noticed.
fs::path existingFolderOrAncestor(fs::path folder)
{
    // With only "/a" present, "/a/b/c" climbs to "/a". The last test ends the climb at the root,
    // which is its own parent; a relative path can run out of parents and come back without
    // existing.
    while (!isDirectory(folder) && folder.has_parent_path() && folder.parent_path() != folder)
        folder = folder.parent_path();
    return folder;
}

namespace {

// IN_ONLYDIR is a condition, not an event: adding a watch on anything but a folder fails. Watches
// do not reach into subfolders, so each of those must be wanted by itself.
constexpr std::uint32_t watchedEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                        IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;


} // namespace

// The map is updated to mirror the kernel's watches and must be passed again with the same
// descriptor. A new folder that cannot be watched is not entered, so a later call tries it again.
void rewatch(int inotify, std::map<fs::path, int>& watches, const std::vector<fs::path>& wanted)
{
    if (inotify < 0) return;
    const std::set<fs::path> keep(wanted.begin(), wanted.end());
    for (auto it = watches.begin(); it != watches.end();) {
        if (keep.contains(it->first)) {
            ++it;
            continue;
        }
        ::inotify_rm_watch(inotify, it->second);
        it = watches.erase(it);
    }
    // Adding again is harmless, and a folder that was replaced gets its new watch.
    for (const auto& folder : wanted)
        if (const int watch = ::inotify_add_watch(inotify, folder.c_str(), watchedEvents); watch >= 0)
            watches[folder] = watch;
}

// The descriptor must be non-blocking: the loop ends when a read finds nothing left, where a
// blocking one would wait for the next event.
bool drain(int inotify)
{
    // Aligned as the kernel's event records require, and large enough for one with the longest
    // file name, since a read into too small a buffer fails. The contents are ignored.
    alignas(inotify_event) char buffer[16 * 1024];
    bool any = false;
    while (::read(inotify, buffer, sizeof buffer) > 0) any = true;
    return any;
}

} // namespace tirak::calendarfiles
