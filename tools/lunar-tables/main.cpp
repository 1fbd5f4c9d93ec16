// tirak-lunar-tables asks ICU's Chinese or Dangi calendar for the first day, length, number and leap
// mark of every month over a span of years, and for each year's new year, and writes them as the table
// TirakCore answers that calendar from (TirakCore/recurrence/LunarTables.h).
//
//     tirak-lunar-tables chinese|dangi FIRST-YEAR LAST-YEAR OUTPUT.cpp
//
// ICU keeps the new years and winter solstices it works out in one store for both calendars, keyed by
// the year alone, so a process that had asked the other calendar first would be given some of its
// answers: each calendar is asked in processes that ask nothing else. Its new moons take ICU some
// 50 microseconds a day, so the years are shared among a few child processes, each walking its own
// span in order.
//
// Years are proleptic Gregorian, as ICU counts them for these calendars. The months are walked in order,
// each read off ICU's fields of its first day and of the day 29 days on (and of a winter month's last
// day, where ICU may count the days after the solstice in another year); each year's new year off the
// days of the year ICU gives those days.

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/uvernum.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr double millisPerDay = 86'400'000.0;

// Days since 1 January 1970 of a proleptic Gregorian date, and the year of such a day.
std::int64_t dayOf(std::int64_t year, int month, int day)
{
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    return era * 146097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear - 719468;
}

std::int64_t yearOf(std::int64_t day)
{
    day += 719468;
    const std::int64_t era = (day >= 0 ? day : day - 146096) / 146097;
    const std::int64_t dayOfEra = day - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    return yearOfEra + era * 400 + ((5 * dayOfYear + 2) / 153 >= 10);
}

[[noreturn]] void fail(const std::string& why)
{
    std::fprintf(stderr, "tirak-lunar-tables: %s\n", why.c_str());
    std::_Exit(1);
}

struct Fields {
    int month = 0; // from 0
    int leap = 0;
    int dayOfMonth = 0;
    int dayOfYear = 0;
};

// What one span of years gives: each month's first day and its byte, and the new years found.
struct Span {
    std::vector<std::pair<std::int64_t, std::uint8_t>> months;
    std::map<std::int64_t, std::int64_t> newYears;
};

Span walk(const std::string& type, int firstYear, int lastYear)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(
        icu::TimeZone::getUnknown().clone(), icu::Locale(("@calendar=" + type).c_str()), status));
    if (U_FAILURE(status) || !calendar || type != calendar->getType()) fail("ICU has no " + type + " calendar");
    const auto at = [&](std::int64_t day) {
        calendar->setTime(static_cast<double>(day) * millisPerDay, status);
        const Fields fields{calendar->get(UCAL_MONTH, status), calendar->get(UCAL_IS_LEAP_MONTH, status),
                            calendar->get(UCAL_DATE, status), calendar->get(UCAL_DAY_OF_YEAR, status)};
        if (U_FAILURE(status)) fail("ICU gave no fields for day " + std::to_string(day));
        return fields;
    };

    Span span;
    const auto keepNewYear = [&](std::int64_t day, const Fields& fields) {
        const std::int64_t newYear = day - fields.dayOfYear + 1;
        const auto [kept, added] = span.newYears.emplace(yearOf(newYear), newYear);
        if (!added && kept->second != newYear)
            fail("two new years for " + std::to_string(kept->first) + " near day " + std::to_string(day));
    };
    const auto sameMonth = [](const Fields& a, const Fields& b) { return a.month == b.month && a.leap == b.leap; };
    // From the month before the first year's new year through the one after the last year's.
    const std::int64_t from = dayOf(firstYear - 1, 11, 1);
    const std::int64_t through = dayOf(lastYear + 1, 6, 1);
    std::int64_t month = from - at(from).dayOfMonth + 1;
    Fields fields = at(month);
    while (month <= through) {
        if (fields.dayOfMonth != 1) fail("no month begins on day " + std::to_string(month));
        if (fields.month < 0 || fields.month > 11 || fields.leap < 0 || fields.leap > 1)
            fail("a month numbered " + std::to_string(fields.month) + " on day " + std::to_string(month));
        keepNewYear(month, fields);
        // The next month begins 29 or 30 days on. ICU's search for a new moon misses one from a few days
        // far past any rule's reach (in 4744, a day 60 of a month): such a day is passed over.
        Fields next = at(month + 29);
        int length = 29;
        if (next.dayOfMonth != 1) {
            if (next.dayOfMonth == 30) {
                if (!sameMonth(next, fields)) fail("a month's last day in another, day " + std::to_string(month + 29));
                keepNewYear(month + 29, next);
            }
            length = 30;
            next = at(month + 30);
        } else if (fields.month >= 10 && !sameMonth(at(month + 28), fields)) {
            fail("a winter month's last day in another, day " + std::to_string(month + 28));
        }
        span.months.emplace_back(month, static_cast<std::uint8_t>(fields.month | fields.leap << 4 | (length == 30) << 5));
        month += length;
        fields = next;
    }
    return span;
}

// The span's months and new years as bytes on a pipe, and back.
template <class Value>
void put(std::vector<char>& out, const Value& value)
{
    const char* bytes = reinterpret_cast<const char*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

template <class Value>
Value take(const std::vector<char>& in, std::size_t& at)
{
    Value value;
    if (at + sizeof value > in.size()) fail("a child's answers cut short");
    std::copy_n(in.data() + at, sizeof value, reinterpret_cast<char*>(&value));
    at += sizeof value;
    return value;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) fail("usage: tirak-lunar-tables chinese|dangi FIRST-YEAR LAST-YEAR OUTPUT.cpp");
    const std::string type = argv[1];
    if (type != "chinese" && type != "dangi") fail("no table for " + type);
    const int firstYear = std::atoi(argv[2]);
    const int lastYear = std::atoi(argv[3]);
    if (lastYear < firstYear) fail("no years");

    // Spans of years, each walked in a child that writes what it found to a pipe.
    const int children = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    const int years = lastYear - firstYear + 1;
    struct Child {
        pid_t pid;
        int pipe;
    };
    std::vector<Child> running;
    for (int i = 0; i < children; ++i) {
        const int spanFirst = firstYear + years * i / children;
        const int spanLast = firstYear + years * (i + 1) / children - 1;
        if (spanLast < spanFirst) continue;
        int ends[2];
        if (::pipe(ends) != 0) fail("no pipe");
        const pid_t pid = ::fork();
        if (pid < 0) fail("no child");
        if (pid == 0) {
            ::close(ends[0]);
            const Span span = walk(type, spanFirst, spanLast);
            std::vector<char> out;
            put(out, span.months.size());
            for (const auto& [day, byte] : span.months) {
                put(out, day);
                put(out, byte);
            }
            put(out, span.newYears.size());
            for (const auto& [year, day] : span.newYears) {
                put(out, year);
                put(out, day);
            }
            for (std::size_t written = 0; written < out.size();) {
                const ssize_t n = ::write(ends[1], out.data() + written, out.size() - written);
                if (n <= 0) std::_Exit(1);
                written += static_cast<std::size_t>(n);
            }
            std::_Exit(0);
        }
        ::close(ends[1]);
        running.push_back({pid, ends[0]});
    }

    std::map<std::int64_t, std::uint8_t> months;
    std::map<std::int64_t, std::int64_t> newYears;
    for (const Child& child : running) {
        std::vector<char> in;
        char buffer[1 << 16];
        for (ssize_t n; (n = ::read(child.pipe, buffer, sizeof buffer)) > 0;) in.insert(in.end(), buffer, buffer + n);
        ::close(child.pipe);
        int status = 0;
        if (::waitpid(child.pid, &status, 0) != child.pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            fail("a child walking the months failed");
        std::size_t at = 0;
        for (auto count = take<std::size_t>(in, at); count > 0; --count) {
            const auto day = take<std::int64_t>(in, at);
            const auto byte = take<std::uint8_t>(in, at);
            if (!months.emplace(day, byte).second && months[day] != byte) fail("two answers for the month of day " + std::to_string(day));
        }
        for (auto count = take<std::size_t>(in, at); count > 0; --count) {
            const auto year = take<std::int64_t>(in, at);
            const auto day = take<std::int64_t>(in, at);
            if (!newYears.emplace(year, day).second && newYears[year] != day) fail("two new years for " + std::to_string(year));
        }
    }

    // The spans' months meet: each begins where the one before ends.
    std::vector<std::uint8_t> monthBytes;
    for (auto month = months.begin(); month != months.end(); ++month) {
        const auto next = std::next(month);
        if (next != months.end() && next->first != month->first + 29 + (month->second >> 5 & 1))
            fail("the months do not meet after day " + std::to_string(month->first));
        monthBytes.push_back(month->second);
    }
    // The year before the first, which the first year's January is in.
    std::vector<std::uint8_t> newYearDays;
    for (int year = firstYear - 1; year <= lastYear; ++year) {
        const auto found = newYears.find(year);
        if (found == newYears.end()) fail("no new year found for " + std::to_string(year));
        const std::int64_t offset = found->second - dayOf(year, 1, 1);
        if (offset < 0 || offset > 255) fail("a new year far from January in " + std::to_string(year));
        newYearDays.push_back(static_cast<std::uint8_t>(offset));
    }

    std::ofstream out(argv[4]);
    const auto bytes = [&](const char* name, const std::vector<std::uint8_t>& values) {
        out << "const std::uint8_t " << name << "[] = {";
        for (std::size_t i = 0; i < values.size(); ++i) out << (i ? "," : "") << (i % 32 ? "" : "\n") << int(values[i]);
        out << "};\n";
    };
    out << "// Made by tirak-lunar-tables from ICU " << U_ICU_VERSION << "'s " << type << " calendar.\n"
        << "#include \"TirakCore/recurrence/LunarTables.h\"\n\nnamespace tirak::recurrence {\nnamespace {\n";
    bytes("newYears", newYearDays);
    bytes("months", monthBytes);
    out << "} // namespace\n\nconst LunarTable " << type << "Months{" << firstYear - 1 << ", " << lastYear
        << ", newYears, " << months.begin()->first << ", " << monthBytes.size() << ", months};\n\n"
        << "} // namespace tirak::recurrence\n";
    out.close();
    if (!out) fail(std::string("cannot write ") + argv[4]);
    return 0;
}
