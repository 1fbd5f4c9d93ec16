// The worst iCalendar files a month's read meets: many sub-daily series, one
// counted series of a hundred million occurrences, a counted series that began
// years before the window, hourly series from year 1 and 1013, all-day ones
// among them, a minutely all-day series libical finds no first minute for (the
// slow fuzz seeds under fuzz/seeds/icalendar), all-day series of seconds whose
// cycles last centuries, alone and two hundred in a file, and a file at the
// size limit full of series, rules whose parts refuse libical's steps for
// centuries or forever, and weekly and monthly ones whose parts never meet.
// Each must be read within about a second, and a stop must end the read at
// once: every benchmark prints stop_ms, how long a read goes on after a stop.
//
// The two "AgainstWholeParse" benchmarks print the agenda's read of a file
// (its calendars, then the month's events) as project_ms, libical parsing the
// same file whole (what every read once did) as anchor_ms, and their ratio.

#include "TirakCore/platform/CalendarStore.h"
#include "TirakCore/platform/CalendarStoreCache.h"
#include "TirakCore/platform/CalendarStoreExpansion.h"
#include "TirakCore/platform/CalendarStoreFiles.h"
#include "TirakCore/platform/CalendarStoreLimits.h"
#include "TirakCore/recurrence/Recurrence.h"
#include "TirakCore/recurrence/Scale.h"
#include "TirakCore/testing/TempDir.h"
#include "Measuring.h"
#include "calendar_read/FreshRead.h"

#include <benchmark/benchmark.h>
#include <libical/ical.h>

#include <time.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace tirak;

namespace {

using tirak::bench::millisecondsSince;
using tirak::bench::heapInUse;
using tirak::bench::median;
using tirak::bench::residentKilobytes;

using tirak::bench::Clock;

const Date march2026 = dateFromSecondsSince1970(1'772'323'200); // 2026-03-01T00:00:00Z
const TimeZoneID tehran{"Asia/Tehran"};

// A start of eight digits is a date: an all-day series.
std::string series(int index, const std::string& start, const std::string& rule)
{
    return "BEGIN:VEVENT\r\nUID:s" + std::to_string(index) + "\r\nSUMMARY:S\r\nDTSTART"
           + (start.size() == 8 ? ";VALUE=DATE:" : ":") + start + "\r\nRRULE:" + rule + "\r\nEND:VEVENT\r\n";
}

std::string calendarOf(int count, const std::string& start, const std::string& rule)
{
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    for (int i = 0; i < count; ++i) text += series(i, start, rule);
    return text + "END:VCALENDAR\r\n";
}

// A calendar people keep: a few years of meetings with notes, some weekly series among them.
std::string busyCalendar(int count)
{
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:Busy\r\n";
    for (int i = 0; i < count; ++i) {
        const int day = i % 28 + 1, month = i / 28 % 12 + 1, year = 2023 + i / 336 % 4;
        char start[32];
        std::snprintf(start, sizeof start, "%04d%02d%02dT%02d0000Z", year, month, day, 8 + i % 9);
        text += "BEGIN:VEVENT\r\nUID:busy-" + std::to_string(i) + "@example.org\r\nDTSTAMP:20230101T000000Z\r\n"
                "DTSTART:" + std::string(start) + "\r\nDURATION:PT1H\r\nSUMMARY:Meeting " + std::to_string(i)
                + "\r\nLOCATION:Room " + std::to_string(i % 20) + "\r\nDESCRIPTION:Notes for the meeting\\, with "
                  "the points to go through and the people to ask.\r\n"
                + (i % 40 == 0 ? "RRULE:FREQ=WEEKLY;BYDAY=MO,WE\r\n" : "")
                + "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT10M\r\nEND:VALARM\r\nEND:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

// One calendar file in a folder of its own, and a store over it.
struct OneFile {
    explicit OneFile(const std::string& text)
    {
        std::filesystem::create_directories(folder / "calendars");
        std::ofstream(folder / "calendars" / "c.ics", std::ios::binary) << text;
    }

    std::filesystem::path file() const { return folder / "calendars" / "c.ics"; }

    testing::TempDir folder;
    Preferences preferences{folder / "preferences.json"};
    CalendarStore store{{folder / "data", {folder / "calendars"}}, preferences};
};

// A stop asked for `after` a read began: how long the read goes on.
double stopMilliseconds(OneFile& one, std::chrono::microseconds after)
{
    std::stop_source stop;
    const auto begun = Clock::now();
    std::jthread reader([&] {
        const auto calendars = one.store.calendars(stop.get_token());
        (void)one.store.read(march2026, march2026 + std::chrono::days(31), calendars, tehran, stop.get_token());
    });
    std::this_thread::sleep_until(begun + after);
    const auto asked = Clock::now();
    stop.request_stop();
    reader.join();
    return millisecondsSince(asked);
}

// The month read as the agenda reads it, with the calendars listed once,
// and a stop asked for halfway through a read.
void readMonth(benchmark::State& state, const std::string& text)
{
    OneFile one(text);
    const auto calendars = one.store.calendars();
    std::size_t found = 0;
    bool cutShort = false;
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto read = one.store.read(march2026, march2026 + std::chrono::days(31), calendars, tehran);
        times.push_back(millisecondsSince(start));
        found = read.events.size();
        cutShort = !read.cutShort.empty();
        benchmark::DoNotOptimize(found);
    }
    std::sort(times.begin(), times.end());
    const auto half = std::chrono::duration<double, std::milli>(times[times.size() / 2] / 2);
    state.counters["stop_ms"] = stopMilliseconds(one, std::chrono::duration_cast<std::chrono::microseconds>(half));
    state.counters["events"] = static_cast<double>(found);
    state.counters["cut_short"] = cutShort ? 1 : 0;
    state.counters["bytes"] = static_cast<double>(text.size());
}

// libical parsing the whole text, and freeing it.
double wholeParseMilliseconds(const std::string& text)
{
    const auto start = Clock::now();
    icalcomponent* parsed = icalparser_parse_string(text.c_str());
    benchmark::DoNotOptimize(parsed);
    if (parsed) icalcomponent_free(parsed);
    return millisecondsSince(start);
}

// The agenda's read (calendars, then the month) against the whole parse,
// alternately; `settled` waits until the store may keep what it parsed.
void agendaReadAgainstWholeParse(benchmark::State& state, const std::string& text, bool settled)
{
    OneFile one(text);
    if (settled) std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    std::vector<double> project;
    std::vector<double> anchor;
    std::size_t found = 0;
    bool cutShort = false;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto calendars = one.store.calendars();
        const auto read = one.store.read(march2026, march2026 + std::chrono::days(31), calendars, tehran);
        project.push_back(millisecondsSince(start));
        found = read.events.size();
        cutShort = !read.cutShort.empty();
        anchor.push_back(wholeParseMilliseconds(text));
    }

    const double stopped = stopMilliseconds(one, std::chrono::milliseconds(100));

    state.counters["project_ms"] = median(project);
    state.counters["anchor_ms"] = median(anchor);
    state.counters["ratio"] = median(anchor) > 0 ? median(project) / median(anchor) : 0;
    state.counters["stop_ms"] = stopped;
    state.counters["events"] = static_cast<double>(found);
    state.counters["cut_short"] = cutShort ? 1 : 0;
    state.counters["bytes"] = static_cast<double>(text.size());
}

void ThousandSecondlySeries(benchmark::State& state)
{
    readMonth(state, calendarOf(1'000, "20260301T000000Z", "FREQ=SECONDLY"));
}

void SecondlySeriesCountedToAHundredMillion(benchmark::State& state)
{
    readMonth(state, calendarOf(1, "20250101T000000Z", "FREQ=SECONDLY;COUNT=100000000"));
}

void QuarterHoursCountedSince2019(benchmark::State& state)
{
    readMonth(state, calendarOf(1, "20190101T000000Z", "FREQ=MINUTELY;INTERVAL=15;COUNT=1000000"));
}

std::string seed(const char* name)
{
    std::ifstream in(std::string(TIRAK_ICALENDAR_SEEDS) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One all-day event of two months, hourly from year 1: every hour to the window's end may show.
void HourlyLongAllDaySinceYearOne(benchmark::State& state) { readMonth(state, seed("ics-hourly-long-allday.ics")); }

// One hourly event from year 1 until 9999.
void HourlyFromYearOneTo9999(benchmark::State& state) { readMonth(state, seed("ics-hourly-year1-to-9999.ics")); }

// One all-day event every hour from year 1, a hundred million of them: the month's days.
void HourlyAllDayCountedFromYearOne(benchmark::State& state)
{
    readMonth(state, seed("allday-hourly-year1-counted.ics"));
}

// One all-day event lasting two millennia, every hour from 1013: the first 10,000 days, from 1013.
void HourlyAllDayLastingMillenniaFrom1013(benchmark::State& state)
{
    readMonth(state, seed("allday-hourly-1013-millennia.ics"));
}

// One all-day event every minute at a quarter past: libical finds no first minute of a date.
void MinutelyAllDayAtAQuarterPast(benchmark::State& state) { readMonth(state, seed("allday-minutely-quarter-past.ics")); }

// All-day series of seconds whose steps meet a week's (a day's) start only after centuries: the
// month's Mondays (days) from the series' start and step, not from a walk of whole cycles.
void AllDayEvery7919SecondsOnMondays(benchmark::State& state)
{
    readMonth(state, calendarOf(1, "20240101", "FREQ=SECONDLY;INTERVAL=7919;BYDAY=MO"));
}

void AllDayEveryDayLessASecondAtMidnight(benchmark::State& state)
{
    readMonth(state, calendarOf(1, "20240101", "FREQ=SECONDLY;INTERVAL=86399;BYHOUR=0"));
}

void TwoHundredAllDaySeriesOfLongCycles(benchmark::State& state)
{
    readMonth(state, calendarOf(200, "20240101", "FREQ=SECONDLY;INTERVAL=86399;BYDAY=MO"));
}

// Rules whose parts refuse libical's steps for centuries, or forever, one call of its walk long: the
// two that once held a read and the quit, dates that never come, a date of some decades, and three
// hundred series counted from year 1. `events` and `cut_short` tell what the read found.
void HostileRule(benchmark::State& state, const std::string& text)
{
    readMonth(state, text);
}

BENCHMARK_CAPTURE(HostileRule, allDaySecondsOnSetPositionsFrom1920,
                  calendarOf(1, "19200604", "FREQ=SECONDLY;INTERVAL=14;BYDAY=MO,FR,TU;BYMONTHDAY=-17,-25,-19;"
                                            "BYMONTH=1,4,11,8;BYSETPOS=3;COUNT=1768708"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileRule, secondsOf30FebruaryFrom1950,
                  calendarOf(1, "19500101T000000Z", "FREQ=SECONDLY;BYMONTHDAY=30;BYMONTH=2"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileRule, secondsOfOneMinuteAYearCountedFrom1950,
                  calendarOf(1, "19500101T000000Z", "FREQ=SECONDLY;BYMONTH=3;BYMONTHDAY=10;BYHOUR=9;BYMINUTE=30;"
                                                    "COUNT=100000000"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileRule, daysOf31April, calendarOf(1, "20200101T100000Z", "FREQ=DAILY;BYMONTHDAY=31;BYMONTH=4"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileRule, allDay29FebruaryOnMondays,
                  calendarOf(1, "20160229", "FREQ=DAILY;BYMONTHDAY=29;BYMONTH=2;BYDAY=MO"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileRule, monthsOf30February,
                  calendarOf(1, "20200101T100000Z", "FREQ=MONTHLY;BYMONTHDAY=30;BYMONTH=2"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileRule, monthsOfASixthMonday, calendarOf(1, "20200101T100000Z", "FREQ=MONTHLY;BYDAY=MO;BYSETPOS=6"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileRule, threeHundredAllDayCountedFromYearOne,
                  calendarOf(300, "00010101", "FREQ=HOURLY;INTERVAL=25;BYYEARDAY=60;COUNT=100000000"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileRule, threeHundredMinutelyCountedFromYearOne,
                  calendarOf(300, "00010101T000000Z", "FREQ=MINUTELY;BYYEARDAY=60;BYHOUR=0;COUNT=100000000"))
    ->Unit(benchmark::kMillisecond);

// Weekly, monthly and yearly rules whose parts never meet: libical looked for their first date up to
// the year 20000 inside one call (1 to 15 s each); a read walks their periods up to the window.
BENCHMARK_CAPTURE(HostileRule, firstMondayOnThe8th,
                  calendarOf(1, "20200101T100000Z", "FREQ=MONTHLY;BYDAY=1MO;BYMONTHDAY=8"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileRule, fifthFridayOnThe13th,
                  calendarOf(1, "20200101T100000Z", "FREQ=MONTHLY;BYDAY=5FR;BYMONTHDAY=13"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileRule, eightFifthFridaysOnThe13th,
                  calendarOf(8, "20200101T100000Z", "FREQ=MONTHLY;BYDAY=5FR;BYMONTHDAY=13"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileRule, fifthFridayOnThe13thUntil2030,
                  calendarOf(1, "20200101T100000Z", "FREQ=MONTHLY;BYDAY=5FR;BYMONTHDAY=13;UNTIL=20300101T000000Z"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileRule, persian31Mehr,
                  calendarOf(1, "20200101T100000Z", "RSCALE=PERSIAN;FREQ=MONTHLY;BYMONTH=7;BYMONTHDAY=31"))
    ->Unit(benchmark::kMillisecond);

// Rules that once held a read for seconds to a minute, said complete: a leap month the scale never
// has, a count walked in the Chinese calendar since 826 and weekly since 1900, a leap month that
// comes once in centuries, a Gregorian leap month, an interval of 32,378 years, and a count that ran
// out in 1583.
BENCHMARK_CAPTURE(HostileRule, ummAlQuraFourthLeapMonth,
                  calendarOf(1, "19760127", "RSCALE=ISLAMIC-UMALQURA;FREQ=MONTHLY;BYMONTH=4L"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileRule, chineseMonthsCountedSince826,
                  calendarOf(1, "08261205T090558", "RSCALE=CHINESE;FREQ=MONTHLY;BYDAY=TH,-47MO,SU;COUNT=285035"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileRule, chineseEveryDayWeeklySince1900,
                  calendarOf(1, "19000101T090000",
                             "RSCALE=CHINESE;FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR,SA,SU;COUNT=2000000000"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileRule, chineseTwelfthLeapMonthEverySeven,
                  calendarOf(1, "20240315T090000", "RSCALE=CHINESE;FREQ=MONTHLY;INTERVAL=7;BYMONTH=12L"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileRule, gregorianSecondLeapMonth, calendarOf(1, "20240315T090000", "FREQ=MONTHLY;BYMONTH=2L"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileRule, yearlyInterval32378,
                  calendarOf(1, "19690512", "FREQ=YEARLY;INTERVAL=32378;BYDAY=MO;BYWEEKNO=39"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileRule, secondsCountedOutIn1583,
                  calendarOf(1, "15820101T000000Z", "FREQ=SECONDLY;INTERVAL=599;BYMINUTE=0,17,29,36,43;COUNT=8507"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileRule, secondsCountedFrom1582,
                  calendarOf(1, "15820101T000000Z",
                             "FREQ=SECONDLY;INTERVAL=599;BYMINUTE=0,17,29,36,43;COUNT=2000000000"))
    ->Unit(benchmark::kMillisecond);

// One row a calendar scale: a month's read of a file holding any one of these rules in it, the
// slowest read that completed and the slowest cut short; and what a step of the read's work really
// took in the engine's walk of each rule of 20,000 steps or more, the worst and the least of them,
// beside the 250 ns a step is charged at.
struct KinRule {
    const char* start;
    const char* rule;
};
const KinRule kinRules[] = {
    {"19760127", "FREQ=MONTHLY;BYMONTH=4L"},
    {"08261205T090558", "FREQ=MONTHLY;BYDAY=TH,-47MO,SU;COUNT=285035"},
    {"19000101T090000", "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR,SA,SU;COUNT=2000000000"},
    {"20240315T090000", "FREQ=MONTHLY;INTERVAL=7;BYMONTH=12L"},
    {"20240315T090000", "FREQ=MONTHLY;BYMONTH=2L"},
    {"19690512", "FREQ=YEARLY;INTERVAL=32378;BYDAY=MO;BYWEEKNO=39"},
    {"08261205T090558", "FREQ=YEARLY;BYWEEKNO=1,-1;BYDAY=MO,TH,SU;BYSETPOS=1,-1,2;COUNT=2000000000"},
    {"08261205", "FREQ=MONTHLY;INTERVAL=5;BYMONTHDAY=-1,1,15;BYSETPOS=-2;COUNT=2000000000"},
    {"09000101T080000", "FREQ=YEARLY;BYMONTH=1,5,9;BYDAY=1MO,-1FR;COUNT=2000000000"},
    {"09000101T080000", "FREQ=WEEKLY;INTERVAL=3;BYDAY=SU,TH;BYMONTH=2,3;COUNT=2000000000"},
    {"20200101T100000", "FREQ=MONTHLY;BYDAY=5FR;BYMONTHDAY=13"},
    {"20200101T100000", "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30"},
    {"20200105T090000", "FREQ=WEEKLY;BYDAY=MO,WE;BYMONTH=3"},
    {"20000101", "FREQ=MONTHLY;BYMONTHDAY=-1;BYHOUR=9,17"},
    {"08261205", "FREQ=DAILY;BYMONTHDAY=1,15;COUNT=2000000000"},
    {"19500101T080000", "FREQ=HOURLY;INTERVAL=5;BYMONTH=3;BYMONTHDAY=1,2,3"},
};

void CalendarScale(benchmark::State& state, const std::string& scale)
{
    const std::string rscale = scale.empty() ? std::string() : "RSCALE=" + scale + ";";
    double completeMs = 0, cutShortMs = 0, worstNsPerStep = 0, leastNsPerStep = 0;
    int cutShort = 0;
    for (auto _ : state) {
        for (const KinRule& kin : kinRules) {
            const std::string rule = rscale + kin.rule;
            OneFile one(calendarOf(1, kin.start, rule));
            const auto calendars = one.store.calendars();
            const auto begun = Clock::now();
            const auto read = one.store.read(march2026, march2026 + std::chrono::days(31), calendars, tehran);
            const double ms = millisecondsSince(begun);
            if (read.cutShort.empty()) {
                completeMs = std::max(completeMs, ms);
            } else {
                cutShortMs = std::max(cutShortMs, ms);
                ++cutShort;
            }

            // The engine alone, its work counted.
            icalrecurrencetype parsed = icalrecurrencetype_from_string(rule.c_str());
            std::int64_t left = calendarexpansion::stepsPerRead;
            const recurrence::Take take = [&](std::int64_t count) { return (left -= count) >= 0; };
            const auto walked = Clock::now();
            recurrence::forEachTime(parsed, icaltime_from_string(kin.start),
                                    recurrence::wallSecondsOf(icaltime_from_string("20260301T000000")),
                                    recurrence::wallSecondsOf(icaltime_from_string("20260331T235959")), take,
                                    [](recurrence::WallSeconds, int) { return true; });
            const double nanoseconds = millisecondsSince(walked) * 1e6;
            const std::int64_t steps = calendarexpansion::stepsPerRead - std::max<std::int64_t>(left, 0);
            icalmemory_free_buffer(parsed.rscale);
            // A walk of a few thousand steps is mostly the rule's parse and the scale's making.
            if (std::getenv("TIRAK_BENCH_VERBOSE"))
                std::fprintf(stderr, "%-60s %8.2f ms %8ld steps %7.1f ns/step read %7.2f ms %s\n", rule.c_str(), nanoseconds / 1e6,
                             static_cast<long>(steps), nanoseconds / std::max<double>(1, steps), ms, read.cutShort.empty() ? "" : "cut");
            if (steps >= 20'000) {
                const double perStep = nanoseconds / static_cast<double>(steps);
                worstNsPerStep = std::max(worstNsPerStep, perStep);
                leastNsPerStep = leastNsPerStep == 0 ? perStep : std::min(leastNsPerStep, perStep);
            }
        }
    }
    state.counters["complete_ms"] = completeMs;
    state.counters["cut_short_ms"] = cutShortMs;
    state.counters["cut_short"] = cutShort / static_cast<double>(state.iterations());
    state.counters["ns_per_step"] = worstNsPerStep;
    state.counters["least_ns_per_step"] = leastNsPerStep;
    state.counters["charged_ns_per_step"] = static_cast<double>(recurrence::nanosecondsPerStep);
}

BENCHMARK_CAPTURE(CalendarScale, none, std::string())->Unit(benchmark::kMillisecond)->Iterations(1);
#define TIRAK_SCALE_ROW(name, rscale)                                                                                  \
    BENCHMARK_CAPTURE(CalendarScale, name, std::string(rscale))->Unit(benchmark::kMillisecond)->Iterations(1)
TIRAK_SCALE_ROW(gregorian, "GREGORIAN");
TIRAK_SCALE_ROW(buddhist, "BUDDHIST");
TIRAK_SCALE_ROW(chinese, "CHINESE");
TIRAK_SCALE_ROW(coptic, "COPTIC");
TIRAK_SCALE_ROW(dangi, "DANGI");
TIRAK_SCALE_ROW(ethiopic, "ETHIOPIC");
TIRAK_SCALE_ROW(ethiopicAmeteAlem, "ETHIOPIC-AMETE-ALEM");
TIRAK_SCALE_ROW(hebrew, "HEBREW");
TIRAK_SCALE_ROW(indian, "INDIAN");
TIRAK_SCALE_ROW(islamic, "ISLAMIC");
TIRAK_SCALE_ROW(islamicCivil, "ISLAMIC-CIVIL");
TIRAK_SCALE_ROW(islamicRgsa, "ISLAMIC-RGSA");
TIRAK_SCALE_ROW(islamicTbla, "ISLAMIC-TBLA");
TIRAK_SCALE_ROW(islamicUmalqura, "ISLAMIC-UMALQURA");
TIRAK_SCALE_ROW(iso8601, "ISO8601");
TIRAK_SCALE_ROW(japanese, "JAPANESE");
TIRAK_SCALE_ROW(persian, "PERSIAN");
TIRAK_SCALE_ROW(roc, "ROC");

// Rules of every ICU scale and week start read one after another in one process, as a user trying
// calendars might: all-day monthly weekdays and yearly weeks of the year counted from 1200, read over
// January and February 2050, so that each walks some 850 years of the scale: `cut_short` of the 224
// reads, the slowest (`slowest_ms`), the process's resident memory after the last (`resident_mib`) and
// what it grew by over the run (`resident_growth_mib`), most of it what the scales keep of their
// answers. `TIRAK_BENCH_VERBOSE=1` prints each read.
void RulesOfEveryScaleAndWeekStartFrom1200(benchmark::State& state)
{
    const char* const scales[] = {"BUDDHIST", "CHINESE", "COPTIC", "DANGI", "ETHIOPIC", "ETHIOPIC-AMETE-ALEM",
                                  "HEBREW", "INDIAN", "ISLAMIC", "ISLAMIC-CIVIL", "ISLAMIC-RGSA", "ISLAMIC-TBLA",
                                  "ISLAMIC-UMALQURA", "ISO8601", "PERSIAN", "ROC"};
    const char* const weekStarts[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
    const std::string weeksOfTheYear = "BYWEEKNO=1,5,9,13,17,21,25,29,33,37,41,45,49";
    const Date from = dateFromSecondsSince1970(2'524'608'000), through = dateFromSecondsSince1970(2'529'705'600);
    double slowest = 0, residentBefore = 0, residentAfter = 0;
    int cutShort = 0, reads = 0;
    for (auto _ : state) {
        residentBefore = static_cast<double>(residentKilobytes()) / 1024;
        for (const char* scale : scales)
            for (const char* weekStart : weekStarts)
                for (const std::string& rule :
                     {std::string("FREQ=MONTHLY;BYDAY=MO,WE,FR;COUNT=200000"),
                      "FREQ=YEARLY;" + weeksOfTheYear + ";BYDAY=MO,TH;COUNT=200000"}) {
                    OneFile one(calendarOf(1, "12000101", std::string("RSCALE=") + scale + ";" + rule + ";WKST=" + weekStart));
                    const auto calendars = one.store.calendars();
                    const auto begun = Clock::now();
                    const auto read = one.store.read(from, through, calendars, tehran);
                    const double ms = millisecondsSince(begun);
                    slowest = std::max(slowest, ms);
                    cutShort += read.cutShort.empty() ? 0 : 1;
                    ++reads;
                    if (std::getenv("TIRAK_BENCH_VERBOSE"))
                        std::fprintf(stderr, "%-22s WKST=%s %-7s %8.1f ms %zu shown%s\n", scale, weekStart,
                                     rule.substr(5, 7).c_str(), ms, read.events.size(),
                                     read.cutShort.empty() ? "" : ", cut short");
                }
        residentAfter = static_cast<double>(residentKilobytes()) / 1024;
    }
    state.counters["reads"] = reads;
    state.counters["cut_short"] = cutShort;
    state.counters["slowest_ms"] = slowest;
    state.counters["resident_mib"] = residentAfter;
    state.counters["resident_growth_mib"] = residentAfter - residentBefore;
}
BENCHMARK(RulesOfEveryScaleAndWeekStartFrom1200)->Unit(benchmark::kMillisecond)->Iterations(1);


// Every second of every day listed, 400 times, over before the window: 86,400 times a day each.
std::string everySecondListed()
{
    std::string rule = "FREQ=DAILY;UNTIL=20250101T000000Z;BYHOUR=";
    for (int hour = 0; hour < 24; ++hour) rule += (hour ? "," : "") + std::to_string(hour);
    for (const char* part : {";BYMINUTE=", ";BYSECOND="}) {
        rule += part;
        for (int value = 0; value < 60; ++value) rule += (value ? "," : "") + std::to_string(value);
    }
    return rule;
}
BENCHMARK_CAPTURE(HostileRule, fourHundredDailyEverySecondListed, calendarOf(400, "20240101T000000Z", everySecondListed()))
    ->Unit(benchmark::kMillisecond);

// Two hundred weekly meetings kept for twenty years: the weeks near the window, not those since 2006.
BENCHMARK_CAPTURE(HostileRule, twoHundredWeeklyMeetingsSince2006,
                  calendarOf(200, "20060102T090000Z", "FREQ=WEEKLY;BYDAY=MO,WE"))
    ->Unit(benchmark::kMillisecond);

// About 64 MB: the largest file the store reads, parsed anew by every read.
// Loads of costly series beside an ordinary calendar holding one event every Monday: lunar birthdays
// and yearly events of other calendars, first dates decades before the window, and counts that would
// take all of a read's work. A first read (nothing parsed yet) of March 2026 in Tehran: `mondays` shown
// of the five, `load_cut_short` and `weekly_cut_short` whether each calendar was said cut short.
std::string loadEvents(int count, int from, int to, bool timed, const std::function<std::string(int)>& ruleOf)
{
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    for (int i = 0; i < count; ++i) {
        char start[32];
        std::snprintf(start, sizeof start, timed ? "%04d%02d%02dT090000" : "%04d%02d%02d",
                      from + (to - from) * i / std::max(1, count - 1), 1 + i % 12, 1 + (i * 7) % 28);
        text += series(i, start, ruleOf(i));
    }
    return text + "END:VCALENDAR\r\n";
}

std::string lunarBirthday(const char* scale, int i)
{
    return std::string("RSCALE=") + scale + ";FREQ=YEARLY;BYMONTH=" + std::to_string(1 + i % 12)
           + ";BYMONTHDAY=30;SKIP=FORWARD";
}

// The load read over `from` … `through` (March 2026 unless given).
void LoadBesideWeeklyOver(benchmark::State& state, const std::string& load, Date from, Date through)
{
    testing::TempDir folder;
    std::filesystem::create_directories(folder / "calendars");
    std::ofstream(folder / "calendars" / "load.ics", std::ios::binary) << load;
    std::ofstream(folder / "calendars" / "weekly.ics", std::ios::binary)
        << calendarOf(1, "20260105T090000", "FREQ=WEEKLY");
    Preferences preferences{folder / "preferences.json"};
    int mondays = 0;
    std::size_t shown = 0;
    bool loadCut = false, weeklyCut = false;
    std::vector<double> times, again;
    for (auto _ : state) {
        calendarfiles::ParseCache cache;
        const CalendarStore store{{folder / "data", {folder / "calendars"}}, preferences, &cache};
        const auto calendars = store.calendars();
        const auto start = Clock::now();
        const auto read = store.read(from, through, calendars, tehran);
        times.push_back(millisecondsSince(start));
        const auto second = Clock::now();
        (void)store.read(from, through, calendars, tehran);
        again.push_back(millisecondsSince(second));
        shown = read.events.size();
        const auto isWeekly = [&](const std::string& identifier) {
            return std::any_of(calendars.begin(), calendars.end(),
                               [&](const auto& c) { return c.identifier == identifier && c.title == "weekly"; });
        };
        mondays = static_cast<int>(std::count_if(read.events.begin(), read.events.end(),
                                                 [&](const auto& event) { return isWeekly(event.calendarIdentifier); }));
        loadCut = weeklyCut = false;
        for (const auto& cut : read.cutShort) (isWeekly(cut) ? weeklyCut : loadCut) = true;
    }
    state.counters["first_read_ms"] = median(times);
    state.counters["again_ms"] = median(again);
    state.counters["shown"] = static_cast<double>(shown);
    state.counters["mondays"] = mondays;
    state.counters["load_cut_short"] = loadCut ? 1 : 0;
    state.counters["weekly_cut_short"] = weeklyCut ? 1 : 0;
}

void LoadBesideWeekly(benchmark::State& state, const std::string& load)
{
    LoadBesideWeeklyOver(state, load, march2026, march2026 + std::chrono::days(31));
}

BENCHMARK_CAPTURE(LoadBesideWeekly, threeHundredAllDayUmmAlQuraYearly,
                  loadEvents(300, 1950, 2020, false, [](int) { return "RSCALE=ISLAMIC-UMALQURA;FREQ=YEARLY"; }))
    ->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(LoadBesideWeekly, hundredChineseYearly,
                  loadEvents(100, 1950, 2020, true, [](int) { return "RSCALE=CHINESE;FREQ=YEARLY"; }))
    ->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(LoadBesideWeekly, fiftyUmmAlQuraLunarBirthdays,
                  loadEvents(50, 1940, 1995, false, [](int i) { return lunarBirthday("ISLAMIC-UMALQURA", i); }))
    ->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(LoadBesideWeekly, twentyChineseLunarBirthdays,
                  loadEvents(20, 1940, 1995, false, [](int i) { return lunarBirthday("CHINESE", i); }))
    ->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(LoadBesideWeekly, chineseThirtiethMonthlyFrom1990,
                  calendarOf(1, "19900301", "RSCALE=CHINESE;FREQ=MONTHLY;BYMONTHDAY=30;SKIP=FORWARD"))
    ->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(LoadBesideWeekly, threeChineseCountsSince826,
                  calendarOf(3, "08261205T090558", "RSCALE=CHINESE;FREQ=MONTHLY;BYDAY=TH,-47MO,SU;COUNT=285035"))
    ->Unit(benchmark::kMillisecond)->Iterations(5);

// Loads whose work or occurrences are many, each series cheap: none is cut short but a flood.
BENCHMARK_CAPTURE(LoadBesideWeekly, eighteenThousandAllDayYearly,
                  loadEvents(18'000, 1950, 2019, false, [](int) { return "FREQ=YEARLY"; }))
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(LoadBesideWeekly, twentyThousandAllDayYearly,
                  loadEvents(20'000, 1950, 2019, false, [](int) { return "FREQ=YEARLY"; }))
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(LoadBesideWeekly, oneMinutelyFrom2019, calendarOf(1, "20190101T000000Z", "FREQ=MINUTELY"))
    ->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(LoadBesideWeekly, twoHundredSecondly, calendarOf(200, "20260101T000000Z", "FREQ=SECONDLY"))
    ->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(LoadBesideWeekly, threeThousandSecondly, calendarOf(3'000, "20260101T000000Z", "FREQ=SECONDLY"))
    ->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(LoadBesideWeekly, fiveThousandMinutely, calendarOf(5'000, "20190101T000000Z", "FREQ=MINUTELY"))
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(LoadBesideWeekly, sixDangiFirstLeapMonthBirthdays,
                  calendarOf(6, "19500223", "RSCALE=DANGI;FREQ=YEARLY;BYMONTH=1L;BYMONTHDAY=5;SKIP=FORWARD"))
    ->Unit(benchmark::kMillisecond)->Iterations(5);

// Twenty thousand weekly events, one day of them.
void TwentyThousandWeeklyOneDay(benchmark::State& state)
{
    const Date day = march2026 + std::chrono::days(15);
    LoadBesideWeeklyOver(state, loadEvents(20'000, 2000, 2025, true, [](int) { return "FREQ=WEEKLY"; }), day,
                         day + std::chrono::hours(24));
}

// Several such calendars at once beside the weekly one, read over a window of the month grid or a year:
// `load_events` the occurrences of the loads shown, `load_cut_short` whether any load was said cut short.
// The scales' answers are kept between reads: `answers_found_ms` is the first read, which finds them
// (where no row before it asked them), `first_read_ms` the reads after it, of files not yet parsed.
void LoadsBesideWeekly(benchmark::State& state, const std::vector<std::string>& loads, std::int64_t from,
                       std::int64_t to)
{
    testing::TempDir folder;
    std::filesystem::create_directories(folder / "calendars");
    for (std::size_t i = 0; i < loads.size(); ++i)
        std::ofstream(folder / "calendars" / ("load" + std::to_string(i) + ".ics"), std::ios::binary) << loads[i];
    std::ofstream(folder / "calendars" / "weekly.ics", std::ios::binary)
        << calendarOf(1, "20260105T090000", "FREQ=WEEKLY");
    Preferences preferences{folder / "preferences.json"};
    int mondays = 0, loadEvents = 0;
    bool loadCut = false, weeklyCut = false;
    std::vector<double> times;
    for (auto _ : state) {
        calendarfiles::ParseCache cache;
        const CalendarStore store{{folder / "data", {folder / "calendars"}}, preferences, &cache};
        const auto calendars = store.calendars();
        const auto start = Clock::now();
        const auto read = store.read(dateFromSecondsSince1970(from), dateFromSecondsSince1970(to), calendars, tehran);
        times.push_back(millisecondsSince(start));
        const auto isWeekly = [&](const std::string& identifier) {
            return std::any_of(calendars.begin(), calendars.end(),
                               [&](const auto& c) { return c.identifier == identifier && c.title == "weekly"; });
        };
        mondays = static_cast<int>(std::count_if(read.events.begin(), read.events.end(),
                                                 [&](const auto& event) { return isWeekly(event.calendarIdentifier); }));
        loadEvents = static_cast<int>(read.events.size()) - mondays;
        loadCut = weeklyCut = false;
        for (const auto& cut : read.cutShort) (isWeekly(cut) ? weeklyCut : loadCut) = true;
    }
    state.counters["first_read_ms"] = median(times);
    // The first of the reads finds every answer of the scales afresh, where the row runs first.
    state.counters["answers_found_ms"] = times.front();
    state.counters["mondays"] = mondays;
    state.counters["load_events"] = loadEvents;
    state.counters["load_cut_short"] = loadCut ? 1 : 0;
    state.counters["weekly_cut_short"] = weeklyCut ? 1 : 0;
}

constexpr std::int64_t february15th2026 = 1'771'113'600, april12th2026 = 1'775'952'000;
constexpr std::int64_t january2026 = 1'767'225'600, january2027 = 1'798'761'600;

// The month grid of March 2026 (15 February to 11 April) over every lunar calendar at once.
BENCHMARK_CAPTURE(
    LoadsBesideWeekly, lunarCalendarsOverTheMonthGrid,
    std::vector<std::string>{
        loadEvents(300, 1950, 2020, false, [](int) { return "RSCALE=ISLAMIC-UMALQURA;FREQ=YEARLY"; }),
        loadEvents(100, 1950, 2020, true, [](int) { return "RSCALE=CHINESE;FREQ=YEARLY"; }),
        loadEvents(50, 1940, 1995, false, [](int i) { return lunarBirthday("ISLAMIC-UMALQURA", i); }),
        loadEvents(50, 1940, 1995, false, [](int i) { return lunarBirthday("DANGI", i); }),
        calendarOf(1, "20000101", "RSCALE=PERSIAN;FREQ=DAILY;BYMONTHDAY=1,15"),
        loadEvents(300, 1950, 2020, false, [](int) { return "RSCALE=HEBREW;FREQ=YEARLY"; })},
    february15th2026, april12th2026)
    ->Unit(benchmark::kMillisecond)->Iterations(5);
// Leap-month birthdays: the years before the window passed over rather than walked.
BENCHMARK_CAPTURE(LoadsBesideWeekly, twentyDangiLeapMonthBirthdaysInMarch,
                  std::vector<std::string>{loadEvents(20, 1950, 2020, false,
                                                      [](int i) {
                                                          return "RSCALE=DANGI;FREQ=YEARLY;BYMONTH=" + std::to_string(1 + i % 12)
                                                                 + "L;BYMONTHDAY=5;SKIP=FORWARD";
                                                      })},
                  1'772'323'200, 1'772'323'200 + 31 * 86'400)
    ->Unit(benchmark::kMillisecond)->Iterations(5);
// Each month's last day, every month of 2026: 600 occurrences.
BENCHMARK_CAPTURE(LoadsBesideWeekly, fiftyChineseMonthEndsOver2026,
                  std::vector<std::string>{loadEvents(50, 1950, 2020, true,
                                                      [](int) { return "RSCALE=CHINESE;FREQ=MONTHLY;BYMONTHDAY=-1"; })},
                  january2026, january2027)
    ->Unit(benchmark::kMillisecond)->Iterations(5);

// Twelve thousand all-day yearly series, first dates spread over 1950-2019, then twelve thousand
// single events of an hour, one a day from 1995: 2.2 MB, 144,000 lines in one calendar.
std::string yearlySeriesThenSingleEvents(int count)
{
    std::string text = loadEvents(count, 1950, 2019, false, [](int) { return "FREQ=YEARLY"; });
    text.resize(text.size() - std::string_view("END:VCALENDAR\r\n").size());
    for (int i = 0; i < count; ++i) {
        const std::chrono::year_month_day day{std::chrono::sys_days{std::chrono::year(1995) / 1 / 1}
                                              + std::chrono::days(i)};
        char start[32];
        std::snprintf(start, sizeof start, "%04d%02u%02uT090000Z", static_cast<int>(day.year()),
                      static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
        text += "BEGIN:VEVENT\r\nUID:e" + std::to_string(i) + "\r\nSUMMARY:E\r\nDTSTART:" + start
                + "\r\nDURATION:PT1H\r\nEND:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

// That file read as the agenda reads March 2026 in Tehran, by a process that has kept nothing yet:
// the first read and one after it (`first_read_ms`, `again_ms`), the first read also from a heap
// that holds what earlier reads freed (`warm_first_read_ms`, the shortest of three); the file's
// parse and the filing of its events alone (`parse_ms`, `filing_ms`; libical parsing the text
// whole, `anchor_ms`), so that a first read less these is the walk of the series; what the process
// holds once it keeps the file (`kept_heap_mib`, `kept_resident_mib`); and a first read stopped at
// tenths of its time, the longest from a stop's request to the read's return (`stop_ms`;
// `TIRAK_BENCH_VERBOSE=1` prints each).
void YearlySeriesThenSingleEvents(benchmark::State& state)
{
    testing::TempDir folder;
    std::filesystem::create_directories(folder / "calendars");
    const auto file = folder / "calendars" / "c.ics";
    const std::string text = yearlySeriesThenSingleEvents(12'000);
    std::ofstream(file, std::ios::binary) << text;
    // Settled, as a file kept for years is: the store keeps it once read.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    Preferences preferences{folder / "preferences.json"};
    const CalendarStore::Folders folders{folder / "data", {folder / "calendars"}};
    const Date end = march2026 + std::chrono::days(31);
    std::vector<double> first, again, parse, filing, wholeParse;
    double keptHeap = 0, keptResident = 0;
    std::size_t found = 0;
    bool cutShort = false;
    for (auto _ : state) {
        {
            const double heapBefore = static_cast<double>(heapInUse());
            const double residentBefore = static_cast<double>(residentKilobytes());
            calendarfiles::ParseCache cache;
            const CalendarStore store{folders, preferences, &cache};
            const auto calendars = store.calendars();
            auto start = Clock::now();
            auto read = store.read(march2026, end, calendars, tehran);
            first.push_back(millisecondsSince(start));
            keptHeap = (static_cast<double>(heapInUse()) - heapBefore) / (1024 * 1024);
            keptResident = (static_cast<double>(residentKilobytes()) - residentBefore) / 1024;
            start = Clock::now();
            read = store.read(march2026, end, calendars, tehran);
            again.push_back(millisecondsSince(start));
            found = read.events.size();
            cutShort = !read.cutShort.empty();
        }
        calendarexpansion::ReadLimits limits;
        auto start = Clock::now();
        auto parsed = calendarfiles::parseFile(file, limits);
        parse.push_back(millisecondsSince(start));
        start = Clock::now();
        const calendarexpansion::FileEvents events(parsed->calendars, tehran, limits);
        filing.push_back(millisecondsSince(start));
        benchmark::DoNotOptimize(events.complete());
        wholeParse.push_back(wholeParseMilliseconds(text));
    }

    // Stops at tenths of the shortest of three first reads made as those stopped are: from a heap that
    // holds what the reads before them freed.
    double whole = 1e9, longestStop = 0;
    for (int tenth = -2; tenth < 10; ++tenth) {
        calendarfiles::ParseCache cache;
        const CalendarStore store{folders, preferences, &cache};
        const auto calendars = store.calendars();
        std::stop_source stop;
        const auto begun = Clock::now();
        std::jthread reader([&] { (void)store.read(march2026, end, calendars, tehran, stop.get_token()); });
        if (tenth <= 0) {
            reader.join();
            whole = std::min(whole, millisecondsSince(begun));
            continue;
        }
        std::this_thread::sleep_until(begun + std::chrono::duration<double, std::milli>(whole * tenth / 10));
        const auto asked = Clock::now();
        stop.request_stop();
        reader.join();
        longestStop = std::max(longestStop, millisecondsSince(asked));
        if (std::getenv("TIRAK_BENCH_VERBOSE"))
            std::fprintf(stderr, "stop at %.0f of %.0f ms: %.1f ms\n", whole * tenth / 10, whole,
                         millisecondsSince(asked));
    }

    state.counters["first_read_ms"] = median(first);
    state.counters["warm_first_read_ms"] = whole;
    state.counters["again_ms"] = median(again);
    state.counters["parse_ms"] = median(parse);
    state.counters["filing_ms"] = median(filing);
    state.counters["anchor_ms"] = median(wholeParse);
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["stop_ms"] = longestStop;
    state.counters["kept_heap_mib"] = keptHeap;
    state.counters["kept_resident_mib"] = keptResident;
    state.counters["events"] = static_cast<double>(found);
    state.counters["cut_short"] = cutShort ? 1 : 0;
}

void FileAtTheSizeLimitAgainstWholeParse(benchmark::State& state)
{
    agendaReadAgainstWholeParse(state, calendarOf(680'000, "20260301T000000Z", "FREQ=SECONDLY"), false);
}

// About 64 MB in one folded line, a DESCRIPTION no one writes.
void OneFoldedLineAtTheSizeLimitAgainstWholeParse(benchmark::State& state)
{
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:x\r\nDTSTART:20260302T100000Z\r\n"
                       "DESCRIPTION:";
    const std::string piece = " folded" + std::string(64, 'x') + "\r\n";
    while (text.size() < (63u << 20)) text += piece;
    agendaReadAgainstWholeParse(state, text + "END:VEVENT\r\nEND:VCALENDAR\r\n", false);
}

// About 0.9 MB, 3,000 events: read again unchanged, from what the process keeps.
void BusyCalendarReadAgainAgainstWholeParse(benchmark::State& state)
{
    agendaReadAgainstWholeParse(state, busyCalendar(3'000), true);
}

} // namespace

BENCHMARK(ThousandSecondlySeries)->Unit(benchmark::kMillisecond);
BENCHMARK(SecondlySeriesCountedToAHundredMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(QuarterHoursCountedSince2019)->Unit(benchmark::kMillisecond);
BENCHMARK(HourlyLongAllDaySinceYearOne)->Unit(benchmark::kMillisecond);
BENCHMARK(HourlyFromYearOneTo9999)->Unit(benchmark::kMillisecond);
BENCHMARK(HourlyAllDayCountedFromYearOne)->Unit(benchmark::kMillisecond);
BENCHMARK(HourlyAllDayLastingMillenniaFrom1013)->Unit(benchmark::kMillisecond);
BENCHMARK(MinutelyAllDayAtAQuarterPast)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(AllDayEvery7919SecondsOnMondays)->Unit(benchmark::kMillisecond);
BENCHMARK(AllDayEveryDayLessASecondAtMidnight)->Unit(benchmark::kMillisecond);
BENCHMARK(TwoHundredAllDaySeriesOfLongCycles)->Unit(benchmark::kMillisecond);
BENCHMARK(FileAtTheSizeLimitAgainstWholeParse)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OneFoldedLineAtTheSizeLimitAgainstWholeParse)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BusyCalendarReadAgainAgainstWholeParse)->Unit(benchmark::kMillisecond)->Iterations(11);
BENCHMARK(TwentyThousandWeeklyOneDay)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(YearlySeriesThenSingleEvents)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    if (argc == 2)
        if (const int status = tirak::bench::readInFreshProcess(argv[1]); status >= 0) return status;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
