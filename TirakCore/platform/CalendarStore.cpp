#include "TirakCore/platform/CalendarStore.h"

#include "TirakCore/platform/UserFolders.h"

#include "TirakCore/platform/Configuration.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <libical/ical.h>
#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numeric>
#include <set>
#include <sstream>
#include <string_view>
#include <tuple>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tirak {

namespace fs = std::filesystem;
using std::chrono::microseconds;

namespace {

// Larger files are not calendars anyone keeps by hand; refusing them bounds a read.
constexpr std::uintmax_t maxCalendarBytes = 64u << 20;
// Rules that must be walked (those with COUNT) are walked at most this far;
// sub-daily rules without COUNT start from a whole number of periods after
// their start, close to the window.
constexpr int maxWalkSteps = 200'000;
// A read keeps at most this many occurrences, the earliest ones.
constexpr std::size_t maxOccurrencesPerRead = 10'000;
// An event longer than this (DURATION:P99999999W) is not one anyone keeps,
// and its end would not fit in a date.
constexpr std::int64_t maxEventDays = 3'660'000; // about 10,000 years

std::string lowercase(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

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

// Calendars that name no colour get one of these, chosen by identifier, so
// that a calendar keeps its colour from read to read.
constexpr std::uint32_t palette[] = {0x1E88E5, 0x43A047, 0xF4511E, 0x8E24AA, 0xE53935, 0x00897B, 0xF6BF26, 0x6D4C41};

CalendarColor colorFromRGB(std::uint32_t rgb)
{
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0};
}

// "#RGB", "#RRGGBB", "#RRGGBBAA" (alpha ignored) or a CSS colour name.
std::optional<CalendarColor> parseColor(std::string_view raw)
{
    const std::string text = lowercase(trimmed(raw));
    if (text.starts_with('#')) {
        const std::string_view digits = std::string_view(text).substr(1);
        if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isxdigit(c); }))
            return std::nullopt;
        const auto value = static_cast<std::uint32_t>(std::strtoul(std::string(digits).c_str(), nullptr, 16));
        if (digits.size() == 3)
            return colorFromRGB(((value >> 8) & 0xF) * 0x110000 + ((value >> 4) & 0xF) * 0x1100 + (value & 0xF) * 0x11);
        if (digits.size() == 6) return colorFromRGB(value);
        if (digits.size() == 8) return colorFromRGB(value >> 8);
        return std::nullopt;
    }
    for (const auto& [name, rgb] : cssColors)
        if (name == text) return colorFromRGB(rgb);
    return std::nullopt;
}

CalendarColor paletteColor(std::string_view identifier)
{
    std::uint32_t hash = 2166136261u; // FNV-1a: the same index on every machine
    for (const unsigned char c : identifier) hash = (hash ^ c) * 16777619u;
    return colorFromRGB(palette[hash % std::size(palette)]);
}

// --- Files ------------------------------------------------------------------

// The path as it was found, hashed into the shape of a UUID: stable while the
// file stays where it is, and free of the "|" that event ids use as separator.
std::string identifierFor(const fs::path& file)
{
    const std::string path = file.lexically_normal().string();
    const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
    const QByteArray hex = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).left(16).toHex().toUpper();
    const std::string digits(hex.constData(), static_cast<size_t>(hex.size()));
    return digits.substr(0, 8) + '-' + digits.substr(8, 4) + '-' + digits.substr(12, 4) + '-' + digits.substr(16, 4) +
           '-' + digits.substr(20, 12);
}

bool isCalendarFileName(const fs::path& file) { return lowercase(file.extension().string()) == ".ics"; }

bool isRegularFile(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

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
    std::sort(entries.begin(), entries.end());
    return entries;
}

struct IcalDeleter {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using IcalComponent = std::unique_ptr<icalcomponent, IcalDeleter>;

struct ParsedFile {
    IcalComponent root;
    std::vector<icalcomponent*> calendars; // the VCALENDARs, owned by root
};

std::optional<ParsedFile> parseFile(const fs::path& file)
{
    std::error_code error;
    const auto size = fs::file_size(file, error);
    if (error || size > maxCalendarBytes) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    ParsedFile parsed{IcalComponent(icalparser_parse_string(bytes.str().c_str())), {}};
    if (!parsed.root) return std::nullopt;
    const icalcomponent_kind kind = icalcomponent_isa(parsed.root.get());
    if (kind == ICAL_VCALENDAR_COMPONENT) {
        parsed.calendars.push_back(parsed.root.get());
    } else if (kind == ICAL_XROOT_COMPONENT) {
        for (icalcomponent* calendar = icalcomponent_get_first_component(parsed.root.get(), ICAL_VCALENDAR_COMPONENT);
             calendar; calendar = icalcomponent_get_next_component(parsed.root.get(), ICAL_VCALENDAR_COMPONENT))
            parsed.calendars.push_back(calendar);
    }
    if (parsed.calendars.empty()) return std::nullopt;
    return parsed;
}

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

PersonalCalendar describe(const fs::path& file, icalcomponent* calendar)
{
    PersonalCalendar described;
    described.file = file;
    described.identifier = identifierFor(file);
    const auto name = xProperty(calendar, "X-WR-CALNAME");
    if (name && !trimmed(*name).empty())
        described.title = std::string(trimmed(*name));
    else if (lowercase(file.filename().string()) == "calendar.ics" && file.has_parent_path())
        described.title = file.parent_path().filename().string();
    else
        described.title = file.stem().string();

    std::optional<CalendarColor> color;
    if (icalproperty* property = icalcomponent_get_first_property(calendar, ICAL_COLOR_PROPERTY))
        if (const char* value = icalproperty_get_color(property)) color = parseColor(value);
    if (!color)
        if (const auto apple = xProperty(calendar, "X-APPLE-CALENDAR-COLOR")) color = parseColor(*apple);
    described.color = color.value_or(paletteColor(described.identifier));
    return described;
}

// --- Time -------------------------------------------------------------------

std::int64_t secondsAsUTC(const icaltimetype& wall)
{
    using namespace std::chrono;
    const sys_days date =
        year{wall.year} / month{static_cast<unsigned>(wall.month)} / day{static_cast<unsigned>(wall.day)};
    const std::int64_t clock = wall.is_date ? 0 : std::int64_t{wall.hour} * 3600 + wall.minute * 60 + wall.second;
    return date.time_since_epoch().count() * std::int64_t{86400} + clock;
}

icaltimetype wallFromSecondsAsUTC(std::int64_t seconds)
{
    using namespace std::chrono;
    const sys_seconds instant{std::chrono::seconds(seconds)};
    const sys_days date = floor<days>(instant);
    const year_month_day ymd(date);
    const hh_mm_ss clock(instant - date);
    icaltimetype wall = icaltime_null_time();
    wall.year = static_cast<int>(ymd.year());
    wall.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    wall.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    wall.hour = static_cast<int>(clock.hours().count());
    wall.minute = static_cast<int>(clock.minutes().count());
    wall.second = static_cast<int>(clock.seconds().count());
    return wall;
}

Date dateFromSeconds(std::int64_t seconds) { return Date(microseconds(seconds * 1'000'000)); }

std::int64_t floorSeconds(Date instant)
{
    const auto count = instant.time_since_epoch().count();
    return count >= 0 ? count / 1'000'000 : -((-count + 999'999) / 1'000'000);
}

// The same wall time `count` days later, in constant time.
icaltimetype addingDays(icaltimetype wall, std::int64_t count)
{
    using namespace std::chrono;
    const sys_days date =
        year{wall.year} / month{static_cast<unsigned>(wall.month)} / day{static_cast<unsigned>(wall.day)};
    const year_month_day later(date + days(count));
    wall.year = static_cast<int>(later.year());
    wall.month = static_cast<int>(static_cast<unsigned>(later.month()));
    wall.day = static_cast<int>(static_cast<unsigned>(later.day()));
    return wall;
}

icaltimetype withoutZone(icaltimetype wall)
{
    wall.zone = nullptr;
    wall.is_daylight = 0;
    return wall;
}

icaltimetype asDate(icaltimetype wall)
{
    wall.is_date = 1;
    wall.hour = wall.minute = wall.second = 0;
    return withoutZone(wall);
}

bool isUsable(const icaltimetype& time)
{
    return !icaltime_is_null_time(time) && time.year >= 1 && time.year <= 9999 && time.month >= 1 && time.month <= 12 &&
           time.day >= 1 && time.day <= 31;
}

// How the wall times of one property map to instants: through an ICU zone
// (also for UTC and floating times), or through a file's own VTIMEZONE.
class WallClock {
public:
    static WallClock icu(const TimeZoneID& zone, bool reportsZone)
    {
        WallClock clock;
        UErrorCode status = U_ZERO_ERROR;
        auto calendar = std::make_shared<icu::GregorianCalendar>(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.id)), status);
        // The same choice as a civil day's interval: a skipped wall time starts
        // at the change, a repeated one takes its first occurrence.
        calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
        calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
        clock.calendar_ = std::move(calendar);
        if (reportsZone) clock.zone_ = zone;
        return clock;
    }

    static WallClock embedded(icaltimezone* zone)
    {
        WallClock clock;
        clock.embedded_ = zone;
        return clock;
    }

    // Date values count from their first instant.
    Date toInstant(const icaltimetype& wall) const
    {
        if (embedded_) {
            icaltimetype local = withoutZone(wall);
            if (local.is_date) {
                local = asDate(local);
                local.is_date = 0;
            }
            int daylight = 0;
            const int offset = icaltimezone_get_utc_offset(embedded_, &local, &daylight);
            return dateFromSeconds(secondsAsUTC(local) - offset);
        }
        UErrorCode status = U_ZERO_ERROR;
        calendar_->clear();
        if (wall.is_date)
            calendar_->set(wall.year, wall.month - 1, wall.day, 0, 0, 0);
        else
            calendar_->set(wall.year, wall.month - 1, wall.day, wall.hour, wall.minute, wall.second);
        const UDate milliseconds = calendar_->getTime(status);
        return Date(microseconds(static_cast<std::int64_t>(milliseconds) * 1000));
    }

    // A date-time without zone.
    icaltimetype toWall(Date instant) const
    {
        const std::int64_t seconds = floorSeconds(instant);
        if (embedded_) {
            icaltimetype utc = wallFromSecondsAsUTC(seconds);
            int daylight = 0;
            const int offset = icaltimezone_get_utc_offset_of_utc_time(embedded_, &utc, &daylight);
            return wallFromSecondsAsUTC(seconds + offset);
        }
        UErrorCode status = U_ZERO_ERROR;
        calendar_->setTime(static_cast<UDate>(seconds) * 1000.0, status);
        icaltimetype wall = icaltime_null_time();
        wall.year = calendar_->get(UCAL_EXTENDED_YEAR, status);
        wall.month = calendar_->get(UCAL_MONTH, status) + 1;
        wall.day = calendar_->get(UCAL_DATE, status);
        wall.hour = calendar_->get(UCAL_HOUR_OF_DAY, status);
        wall.minute = calendar_->get(UCAL_MINUTE, status);
        wall.second = calendar_->get(UCAL_SECOND, status);
        return wall;
    }

    // The zone an event in this clock reports: ICU zones only, not floating ones.
    const std::optional<TimeZoneID>& zone() const { return zone_; }

private:
    std::shared_ptr<icu::Calendar> calendar_;
    icaltimezone* embedded_ = nullptr;
    std::optional<TimeZoneID> zone_;
};

bool isICUZone(const std::string& id)
{
    if (id.empty()) return false;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString canonical;
    UBool system = false;
    icu::TimeZone::getCanonicalID(icu::UnicodeString::fromUTF8(id), canonical, system, status);
    return U_SUCCESS(status) && system;
}

// The ICU zone a TZID means: the name itself, a Windows zone name, the
// location a VTIMEZONE states, or the tail of a prefixed name such as
// "/freeassociation.sourceforge.net/Tzfile/Europe/London".
std::optional<TimeZoneID> icuZoneFor(const std::string& tzid, icaltimezone* embedded)
{
    if (isICUZone(tzid)) return TimeZoneID{tzid};
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString windows;
    icu::TimeZone::getIDForWindowsID(icu::UnicodeString::fromUTF8(tzid), nullptr, windows, status);
    if (U_SUCCESS(status) && !windows.isEmpty()) {
        std::string id;
        windows.toUTF8String(id);
        if (isICUZone(id)) return TimeZoneID{id};
    }
    if (embedded)
        if (const char* location = icaltimezone_get_location(embedded); location && isICUZone(location))
            return TimeZoneID{location};
    for (auto slash = tzid.find('/'); slash != std::string::npos; slash = tzid.find('/', slash + 1)) {
        const std::string tail = tzid.substr(slash + 1);
        if (tail.find('/') != std::string::npos && isICUZone(tail)) return TimeZoneID{tail};
    }
    return std::nullopt;
}

// The clocks of one calendar object, each TZID resolved once.
class ZoneBook {
public:
    ZoneBook(icalcomponent* calendar, const TimeZoneID& floatingZone)
        : calendar_(calendar)
        , floating_(WallClock::icu(floatingZone, false))
        , utc_(WallClock::icu(TimeZoneID::utc(), true))
    {
    }

    const WallClock& floating() const { return floating_; }

    // The clock of a property's value: UTC, its TZID, or floating.
    const WallClock& clockFor(icalproperty* property, const icaltimetype& value)
    {
        if (icaltime_is_utc(value)) return utc_;
        icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
        const char* tzid = parameter ? icalparameter_get_tzid(parameter) : nullptr;
        if (!tzid || !*tzid) return floating_;
        const auto known = byTZID_.find(tzid);
        if (known != byTZID_.end()) return known->second;
        icaltimezone* embedded = icalcomponent_get_timezone(calendar_, tzid);
        WallClock clock = floating_;
        if (const auto zone = icuZoneFor(tzid, embedded))
            clock = WallClock::icu(*zone, true);
        else if (embedded)
            clock = WallClock::embedded(embedded);
        return byTZID_.emplace(tzid, std::move(clock)).first->second;
    }

private:
    icalcomponent* calendar_;
    WallClock floating_;
    WallClock utc_;
    std::map<std::string, WallClock> byTZID_;
};

// --- Events -----------------------------------------------------------------

struct Occurrence {
    icaltimetype wall; // in the series' clock; a date for all-day events
    Date start;
    Date end;
};

// One VEVENT: a single event, a series, or an override of one occurrence.
struct EventRecord {
    std::optional<std::string> uid;
    std::string identifier;
    std::optional<std::string> title;
    bool cancelled = false;
    bool allDay = false;
    icaltimetype startWall{};
    WallClock clock;
    // end = (lengthDays ? the wall time lengthDays later : start) + extra.
    int lengthDays = 0;
    microseconds extra{0};
    std::optional<Date> recurrenceID;

    Occurrence at(icaltimetype wall) const
    {
        wall = allDay ? asDate(wall) : withoutZone(wall);
        const Date start = clock.toInstant(wall);
        Date end = start;
        if (lengthDays != 0) end = clock.toInstant(addingDays(wall, lengthDays));
        return {wall, start, end + extra};
    }

    // The longest an occurrence lasts, to know how far back one can start and still reach a window.
    microseconds span() const
    {
        using namespace std::chrono;
        // A day of wall-clock time may last longer than 24 h: one more covers it.
        const microseconds nominal = lengthDays == 0 ? microseconds(0) : duration_cast<microseconds>(days(lengthDays + 1));
        return std::max(microseconds(0), nominal + extra);
    }
};

std::optional<EventRecord> readEvent(icalcomponent* event, int position, ZoneBook& zones)
{
    icalproperty* startProperty = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (!startProperty) return std::nullopt;
    const icaltimetype start = icalproperty_get_dtstart(startProperty);
    if (!isUsable(start)) return std::nullopt;

    EventRecord record;
    if (const char* uid = icalcomponent_get_uid(event); uid && *uid) record.uid = uid;
    record.identifier = record.uid.value_or("#" + std::to_string(position));
    if (const char* summary = icalcomponent_get_summary(event); summary && *summary) record.title = summary;
    record.cancelled = icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED;
    record.allDay = start.is_date != 0;
    record.clock = record.allDay ? zones.floating() : zones.clockFor(startProperty, start);
    record.startWall = record.allDay ? asDate(start) : withoutZone(start);

    if (icalproperty* endProperty = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
        const icaltimetype end = icalproperty_get_dtend(endProperty);
        if (!isUsable(end)) {
            record.lengthDays = record.allDay ? 1 : 0;
        } else if (record.allDay) {
            record.lengthDays = static_cast<int>((secondsAsUTC(asDate(end)) - secondsAsUTC(record.startWall)) / 86400);
        } else {
            const Date endInstant = end.is_date ? record.clock.toInstant(end)
                                                : zones.clockFor(endProperty, end).toInstant(withoutZone(end));
            record.extra = endInstant - record.clock.toInstant(record.startWall);
        }
    } else if (icalproperty* durationProperty = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
        const icaldurationtype duration = icalproperty_get_duration(durationProperty);
        const int sign = duration.is_neg ? -1 : 1;
        // Days and weeks are nominal (wall-clock days); hours and less are exact.
        const std::int64_t days = sign * (std::int64_t{duration.weeks} * 7 + std::int64_t{duration.days});
        const std::int64_t seconds =
            sign * (std::int64_t{duration.hours} * 3600 + std::int64_t{duration.minutes} * 60 + duration.seconds);
        if (std::abs(days) > maxEventDays || std::abs(seconds) / 86400 > maxEventDays) return std::nullopt;
        if (record.allDay) {
            record.lengthDays = static_cast<int>(days + seconds / 86400);
        } else {
            record.lengthDays = static_cast<int>(days);
            record.extra = std::chrono::seconds(seconds);
        }
    } else {
        record.lengthDays = record.allDay ? 1 : 0;
    }

    if (icalproperty* idProperty = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY)) {
        const icaltimetype original = icalproperty_get_recurrenceid(idProperty);
        if (isUsable(original) && original.is_date)
            record.recurrenceID = zones.floating().toInstant(asDate(original));
        else if (isUsable(original))
            record.recurrenceID = zones.clockFor(idProperty, original).toInstant(withoutZone(original));
    }
    return record;
}

using DateKey = std::tuple<int, int, int>;

DateKey dateKey(const icaltimetype& time) { return {time.year, time.month, time.day}; }

class SeriesExpander {
public:
    SeriesExpander(const EventRecord& record, icalcomponent* event, ZoneBook& zones, Date windowStart, Date windowEnd)
        : record_(record)
        , event_(event)
        , zones_(zones)
        , windowStart_(windowStart)
        , windowEnd_(windowEnd)
    {
    }

    // The occurrences that overlap the window, by original start, without the excluded ones.
    std::map<Date, Occurrence> occurrences()
    {
        // The start is always the first occurrence, even when the rule would skip it.
        add(record_.at(record_.startWall));
        for (icalproperty* property = icalcomponent_get_first_property(event_, ICAL_RRULE_PROPERTY); property;
             property = icalcomponent_get_next_property(event_, ICAL_RRULE_PROPERTY))
            expandRule(icalproperty_get_rrule(property));
        for (icalproperty* property = icalcomponent_get_first_property(event_, ICAL_RDATE_PROPERTY); property;
             property = icalcomponent_get_next_property(event_, ICAL_RDATE_PROPERTY))
            addExtraDate(property);
        for (icalproperty* property = icalcomponent_get_first_property(event_, ICAL_EXDATE_PROPERTY); property;
             property = icalcomponent_get_next_property(event_, ICAL_EXDATE_PROPERTY))
            exclude(property);
        return std::move(found_);
    }

private:
    bool overlapsWindow(const Occurrence& occurrence) const
    {
        return occurrence.start <= windowEnd_ && occurrence.end >= windowStart_;
    }

    // Whether the occurrence reaches the window.
    bool add(const Occurrence& occurrence)
    {
        if (!overlapsWindow(occurrence)) return false;
        found_.emplace(occurrence.start, occurrence);
        return true;
    }

    void expandRule(icalrecurrencetype rule)
    {
        if (rule.freq == ICAL_NO_RECURRENCE) return;
        if (!icaltime_is_null_time(rule.until)) {
            // The iterator compares wall times; an UNTIL in UTC is moved onto the series' clock.
            icaltimetype until = rule.until;
            if (icaltime_is_utc(until) && !until.is_date)
                until = record_.clock.toWall(dateFromSeconds(secondsAsUTC(withoutZone(until))));
            until = withoutZone(until);
            if (record_.allDay) {
                until = asDate(until);
            } else if (until.is_date) {
                until.is_date = 0; // the whole last day
                until.hour = 23, until.minute = 59, until.second = 59;
            }
            rule.until = until;
        }

        icaltimetype seriesStart = record_.startWall;
        const std::int64_t period = subDailyPeriod(rule);
        if (period > 0 && rule.count == 0) {
            // Start a whole number of periods later, at least one period before anything that can reach
            // the window: the phase stays, and a start that the rule itself would skip ends too early to show.
            const std::int64_t first = secondsAsUTC(record_.startWall);
            const Date earliest = windowStart_ - record_.span();
            const std::int64_t target = secondsAsUTC(record_.clock.toWall(earliest));
            const std::int64_t periods = target > first ? (target - first) / period - 1 : 0;
            if (periods > 0) seriesStart = wallFromSecondsAsUTC(first + periods * period);
        }
        std::unique_ptr<icalrecur_iterator, decltype(&icalrecur_iterator_free)> iterator(
            icalrecur_iterator_new(rule, seriesStart), icalrecur_iterator_free);
        if (!iterator) return;
        // Jumping ahead is reliable for daily and longer rules without COUNT.
        const bool canJump =
            rule.count == 0 && (rule.freq == ICAL_DAILY_RECURRENCE || rule.freq == ICAL_WEEKLY_RECURRENCE ||
                                rule.freq == ICAL_MONTHLY_RECURRENCE || rule.freq == ICAL_YEARLY_RECURRENCE);
        if (canJump) {
            icaltimetype from = record_.clock.toWall(windowStart_ - record_.span());
            if (record_.allDay) from = asDate(from);
            if (icaltime_compare(from, record_.startWall) > 0 && !icalrecur_iterator_set_start(iterator.get(), from))
                iterator.reset(icalrecur_iterator_new(rule, record_.startWall));
            if (!iterator) return;
        }
        // The walk ends past the window, at the cap, or after too many steps that show nothing.
        for (int idle = 0; idle < maxWalkSteps && found_.size() < maxOccurrencesPerRead;) {
            const icaltimetype next = icalrecur_iterator_next(iterator.get());
            if (icaltime_is_null_time(next) || !isUsable(next)) return;
            const Occurrence occurrence = record_.at(next);
            if (occurrence.start > windowEnd_) return;
            if (!add(occurrence)) ++idle;
        }
    }

    // For an hourly, minutely or secondly rule without COUNT: how far its start may move at once and
    // keep every occurrence, in seconds. Whole periods for a plain rule; whole days, or weeks, when
    // its parts pick times of day, or weekdays, since the iterator must start on an occurrence.
    // 0 for every other rule.
    static std::int64_t subDailyPeriod(const icalrecurrencetype& rule)
    {
        const std::int64_t interval = std::max<std::int64_t>(1, rule.interval);
        std::int64_t period = 0;
        switch (rule.freq) {
        case ICAL_HOURLY_RECURRENCE: period = interval * 3600; break;
        case ICAL_MINUTELY_RECURRENCE: period = interval * 60; break;
        case ICAL_SECONDLY_RECURRENCE: period = interval; break;
        default: return 0;
        }
        const auto has = [](const auto& parts) { return parts[0] != ICAL_RECURRENCE_ARRAY_MAX; };
        if (has(rule.by_month_day) || has(rule.by_year_day) || has(rule.by_week_no) || has(rule.by_month)
            || has(rule.by_set_pos))
            return 0;
        if (has(rule.by_day)) return std::lcm(period, std::int64_t{7 * 86400});
        if (has(rule.by_second) || has(rule.by_minute) || has(rule.by_hour)) return std::lcm(period, std::int64_t{86400});
        return period;
    }

    void addExtraDate(icalproperty* property)
    {
        const icaldatetimeperiodtype value = icalproperty_get_rdate(property);
        if (!icaltime_is_null_time(value.time)) {
            if (!isUsable(value.time)) return;
            if (record_.allDay || value.time.is_date) {
                icaltimetype wall = record_.startWall;
                wall.year = value.time.year, wall.month = value.time.month, wall.day = value.time.day;
                add(record_.at(wall));
            } else {
                const Date start = zones_.clockFor(property, value.time).toInstant(withoutZone(value.time));
                add(record_.at(record_.clock.toWall(start)));
            }
            return;
        }
        const icalperiodtype period = value.period;
        if (!isUsable(period.start)) return;
        const WallClock& clock = zones_.clockFor(property, period.start);
        Occurrence occurrence;
        occurrence.start = clock.toInstant(withoutZone(period.start));
        occurrence.wall = record_.clock.toWall(occurrence.start);
        if (!icaltime_is_null_time(period.end) && isUsable(period.end))
            occurrence.end = zones_.clockFor(property, period.end).toInstant(withoutZone(period.end));
        else
            occurrence.end = occurrence.start + std::chrono::seconds(icaldurationtype_as_int(period.duration));
        add(occurrence);
    }

    void exclude(icalproperty* property)
    {
        const icaltimetype value = icalproperty_get_exdate(property);
        if (!isUsable(value)) return;
        if (record_.allDay || value.is_date) {
            // A date excludes whatever occurs on it in the series' own clock.
            const DateKey excluded = dateKey(value);
            std::erase_if(found_, [&](const auto& entry) { return dateKey(entry.second.wall) == excluded; });
            return;
        }
        found_.erase(zones_.clockFor(property, value).toInstant(withoutZone(value)));
    }

    const EventRecord& record_;
    icalcomponent* event_;
    ZoneBook& zones_;
    Date windowStart_;
    Date windowEnd_;
    std::map<Date, Occurrence> found_;
};

// Keeps the `limit` earliest occurrences (the first found among equal starts), in their order.
void keepEarliest(std::vector<CalendarEvent>& events, std::size_t limit)
{
    if (events.size() <= limit) return;
    std::vector<std::size_t> order(events.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(limit), order.end(),
                     [&](std::size_t a, std::size_t b) { return std::tie(events[a].start, a) < std::tie(events[b].start, b); });
    std::vector<bool> kept(events.size(), false);
    for (std::size_t i = 0; i < limit; ++i) kept[order[i]] = true;
    std::size_t next = 0;
    for (std::size_t i = 0; i < events.size(); ++i)
        if (kept[i]) {
            if (next != i) events[next] = std::move(events[i]);
            ++next;
        }
    events.resize(next);
}

void collectEvents(icalcomponent* calendar, const std::string& calendarIdentifier, const TimeZoneID& floatingZone,
                   Date windowStart, Date windowEnd, std::vector<CalendarEvent>& out)
{
    ZoneBook zones(calendar, floatingZone);
    std::vector<std::pair<icalcomponent*, EventRecord>> records;
    int position = 0;
    for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event;
         event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        if (auto record = readEvent(event, position++, zones)) records.emplace_back(event, std::move(*record));
    }

    std::map<std::string, std::set<Date>> overridden; // uid → original starts that overrides replace
    std::set<std::string> cancelledSeries;
    for (const auto& [event, record] : records) {
        if (!record.uid) continue;
        if (record.recurrenceID)
            overridden[*record.uid].insert(*record.recurrenceID);
        else if (record.cancelled)
            cancelledSeries.insert(*record.uid);
    }

    const auto emit = [&](const EventRecord& record, const Occurrence& occurrence, Date originalStart) {
        CalendarEvent result;
        result.calendarIdentifier = calendarIdentifier;
        result.eventIdentifier = record.identifier;
        result.title = record.title;
        result.start = occurrence.start;
        result.end = occurrence.end;
        result.allDay = record.allDay;
        result.timeZone = record.allDay ? std::optional<TimeZoneID>(floatingZone) : record.clock.zone();
        result.occurrenceDate = originalStart;
        out.push_back(std::move(result));
    };

    for (const auto& [event, record] : records) {
        if (record.cancelled) continue;
        if (record.recurrenceID) {
            if (record.uid && cancelledSeries.contains(*record.uid)) continue;
            const Occurrence occurrence = record.at(record.startWall);
            if (occurrence.start <= windowEnd && occurrence.end >= windowStart)
                emit(record, occurrence, *record.recurrenceID);
            continue;
        }
        const std::set<Date>* moved = nullptr;
        if (record.uid)
            if (const auto found = overridden.find(*record.uid); found != overridden.end()) moved = &found->second;
        for (const auto& [originalStart, occurrence] :
             SeriesExpander(record, event, zones, windowStart, windowEnd).occurrences()) {
            if (moved && moved->contains(originalStart)) continue;
            emit(record, occurrence, originalStart);
        }
        // Bounds what many long series hold at once; the read trims to the cap at its end.
        if (out.size() > 2 * maxOccurrencesPerRead) keepEarliest(out, maxOccurrencesPerRead);
    }
}

// --- Watching ---------------------------------------------------------------

// What identifies the state of every calendar file; a change of it is a change of the calendars.
using Fingerprint = std::vector<std::tuple<std::string, std::int64_t, std::int64_t, std::int64_t, std::int64_t>>;

Fingerprint fingerprintOf(const std::vector<fs::path>& files)
{
    Fingerprint fingerprint;
    for (const auto& file : files) {
        struct stat status {};
        if (::stat(file.c_str(), &status) != 0) continue;
        fingerprint.emplace_back(file.string(), static_cast<std::int64_t>(status.st_size),
                                 static_cast<std::int64_t>(status.st_ino),
                                 std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec,
                                 std::int64_t{status.st_ctim.tv_sec} * 1'000'000'000 + status.st_ctim.tv_nsec);
    }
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
    while (!isDirectory(folder) && folder.has_parent_path() && folder.parent_path() != folder)
        folder = folder.parent_path();
    return folder;
}

constexpr std::uint32_t watchedEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                        IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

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

bool drain(int inotify)
{
    alignas(inotify_event) char buffer[16 * 1024];
    bool any = false;
    while (::read(inotify, buffer, sizeof buffer) > 0) any = true;
    return any;
}

} // namespace

// --- CalendarStore ------------------------------------------------------------

CalendarStore::Folders CalendarStore::Folders::ofThisProcess()
{
    Folders folders;
    folders.dataHome = tirak::dataHome();
    for (const auto& configured : Configuration::current().infoStringList(foldersConfigurationKey)) {
        const fs::path folder(configured);
        if (folder.is_absolute()) folders.added.push_back(folder.lexically_normal());
    }
    return folders;
}

CalendarStore::CalendarStore(Folders folders, Preferences& preferences)
    : folders_(std::move(folders))
    , preferences_(preferences)
{
}

CalendarStore::~CalendarStore()
{
    if (watcher_.joinable()) {
        stopping_ = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
        watcher_.join();
    }
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

bool CalendarStore::hasReadAccess() const { return preferences_.boolValue(readAccessKey).value_or(false); }

bool CalendarStore::connect() { return !preferences_.set(readAccessKey, true); }

std::vector<fs::path> CalendarStore::chosenSources() const
{
    std::vector<fs::path> sources;
    for (const auto& text : preferences_.stringList(sourcesKey).value_or(PreferenceValue::StringList{})) {
        const fs::path path(text);
        if (path.is_absolute() && sources.size() < mostSources) sources.push_back(path.lexically_normal());
    }
    return sources;
}

bool CalendarStore::addSources(const std::vector<fs::path>& paths)
{
    std::vector<fs::path> sources = chosenSources();
    for (const auto& path : paths) {
        const fs::path normal = path.lexically_normal();
        if (!normal.is_absolute() || sources.size() >= mostSources) continue;
        if (std::find(sources.begin(), sources.end(), normal) == sources.end()) sources.push_back(normal);
    }
    PreferenceValue::StringList texts;
    for (const auto& source : sources) texts.push_back(source.string());
    if (preferences_.set(sourcesKey, texts)) return false;
    // The watch takes the new places in at once.
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
    }
    return true;
}

std::vector<fs::path> CalendarStore::calendarFiles() const
{
    std::vector<fs::path> files;
    const fs::path evolution = folders_.dataHome / "evolution" / "calendar";
    for (const auto& source : sortedEntries(evolution, false))
        if (isRegularFile(source / "calendar.ics")) files.push_back(source / "calendar.ics");
    for (const auto& file : sortedEntries(folders_.dataHome / "korganizer", false))
        if (isCalendarFileName(file) && isRegularFile(file)) files.push_back(file);
    for (const auto& folder : folders_.added)
        for (const auto& file : sortedEntries(folder, true))
            if (isCalendarFileName(file) && isRegularFile(file)) files.push_back(file);
    for (const auto& source : chosenSources()) {
        if (isCalendarFileName(source) && isRegularFile(source)) {
            files.push_back(source);
            continue;
        }
        for (const auto& file : sortedEntries(source, true))
            if (isCalendarFileName(file) && isRegularFile(file)) files.push_back(file);
    }

    // A file reached through two folders is one calendar, known by its first path.
    std::set<fs::path> seen;
    std::erase_if(files, [&](const fs::path& file) {
        std::error_code error;
        const fs::path canonical = fs::canonical(file, error);
        return !seen.insert(error ? file : canonical).second;
    });
    return files;
}

std::vector<PersonalCalendar> CalendarStore::calendars() const
{
    std::vector<PersonalCalendar> found;
    for (const auto& file : calendarFiles())
        if (const auto parsed = parseFile(file)) found.push_back(describe(file, parsed->calendars.front()));
    return found;
}

std::vector<CalendarEvent> CalendarStore::events(Date start, Date end, const std::vector<PersonalCalendar>& calendars,
                                                 const TimeZoneID& floatingZone) const
{
    std::vector<CalendarEvent> found;
    if (end < start) return found;
    for (const auto& calendar : calendars) {
        const auto parsed = parseFile(calendar.file);
        if (!parsed) continue;
        for (icalcomponent* object : parsed->calendars)
            collectEvents(object, calendar.identifier, floatingZone, start, end, found);
    }
    keepEarliest(found, maxOccurrencesPerRead);
    return found;
}

CalendarStore::SubscriptionToken CalendarStore::subscribe(ChangeCallback callback)
{
    SubscriptionToken token = 0;
    {
        std::lock_guard lock(mutex_);
        token = nextToken_++;
        subscribers_.emplace(token, std::move(callback));
    }
    std::call_once(watchStarted_, [this] { startWatching(); });
    return token;
}

void CalendarStore::unsubscribe(SubscriptionToken token)
{
    std::lock_guard dispatch(dispatchMutex_);
    std::lock_guard lock(mutex_);
    subscribers_.erase(token);
}

void CalendarStore::notifySubscribers()
{
    std::lock_guard dispatch(dispatchMutex_);
    std::vector<SubscriptionToken> tokens;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [token, callback] : subscribers_) tokens.push_back(token);
    }
    for (const SubscriptionToken token : tokens) {
        ChangeCallback callback;
        {
            std::lock_guard lock(mutex_);
            const auto found = subscribers_.find(token);
            if (found == subscribers_.end()) continue; // unsubscribed by an earlier callback
            callback = found->second;
        }
        callback();
    }
}

struct CalendarStore::WatchState {
    int inotify = -1;
    std::map<fs::path, int> watches;
    Fingerprint known;
};

std::vector<fs::path> CalendarStore::watchedFolders() const
{
    std::set<fs::path> wanted;
    const fs::path evolution = folders_.dataHome / "evolution" / "calendar";
    wanted.insert(existingFolderOrAncestor(evolution));
    for (const auto& source : sortedEntries(evolution, false))
        if (isDirectory(source)) wanted.insert(source);
    wanted.insert(existingFolderOrAncestor(folders_.dataHome / "korganizer"));
    std::vector<fs::path> folders = folders_.added;
    for (const auto& source : chosenSources())
        folders.push_back(isCalendarFileName(source) && !isDirectory(source) ? source.parent_path() : source);
    for (const auto& folder : folders) {
        wanted.insert(existingFolderOrAncestor(folder));
        for (const auto& entry : sortedEntries(folder, true))
            if (isDirectory(entry)) wanted.insert(entry);
    }
    return {wanted.begin(), wanted.end()};
}

void CalendarStore::startWatching()
{
    WatchState state;
    state.inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    rewatch(state.inotify, state.watches, watchedFolders());
    state.known = fingerprintOf(calendarFiles());
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
    watcher_ = std::thread([this, state = std::move(state)]() mutable { watch(std::move(state)); });
}

void CalendarStore::watch(WatchState state)
{
    while (!stopping_) {
        // Without inotify the files are compared every two seconds.
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {state.inotify, POLLIN, 0}};
        const int ready = ::poll(fds, state.inotify >= 0 ? 2 : 1, state.inotify >= 0 ? -1 : 2000);
        if (stopping_) break;
        if (ready < 0) continue;
        const bool woken = fds[0].revents & POLLIN;
        if (woken) {
            // New chosen sources: watch them, then compare.
            std::uint64_t count = 0;
            [[maybe_unused]] const auto read = ::read(wakeFd_, &count, sizeof count);
            if (state.inotify >= 0) rewatch(state.inotify, state.watches, watchedFolders());
        }
        if (state.inotify >= 0 && !woken) {
            if (!(fds[1].revents & POLLIN)) continue;
            // A save is often several events (temporary file, rename); let them settle into one check.
            drain(state.inotify);
            for (int quiet = 0; quiet < 10 && !stopping_; ++quiet) {
                pollfd more{state.inotify, POLLIN, 0};
                if (::poll(&more, 1, 100) <= 0) break;
                drain(state.inotify);
            }
            rewatch(state.inotify, state.watches, watchedFolders());
        }
        Fingerprint now = fingerprintOf(calendarFiles());
        if (now == state.known) continue;
        state.known = std::move(now);
        notifySubscribers();
    }
    if (state.inotify >= 0) ::close(state.inotify);
}

} // namespace tirak
