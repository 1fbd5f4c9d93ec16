// What each calendar scale's answers are charged beside what they cost (`ScaleAnswers`).

#include "TirakCore/recurrence/DayNumbers.h"
#include "TirakCore/recurrence/Scale.h"
#include "TirakCore/recurrence/Work.h"

#include <benchmark/benchmark.h>
#include <libical/ical.h>

#include <time.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

using namespace tirak;

namespace {

// What a scale's answers are charged beside what they cost: the answers a walk of months, of years,
// of days and of weeks asks, from year 700 to 2500, each charged at the scale's costs (in steps of
// 250 ns) and timed in processor time, the least of five runs. `charged_us` and `measured_us` sum every
// walk; `least_ratio` and `most_ratio` are the smallest and largest charge over cost of one walk in one
// year (below 1, an answer costs more than it is charged), the clock's own cost taken off each time.
// Unprefixed, a scale that asks ICU everything; `first_`, a shared scale whose answers are not found yet
// (all forgotten before the walk); `again_`, one that finds those its walk asks (in every scale, though
// reads share answers only where ICU's cost well above finding them). `create_*_ns` are making a shared
// scale.
double threadNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// What reading the clock twice adds to a time taken: some microseconds on a virtual machine, as much as
// a walk whose answers are all found.
double clockNanoseconds()
{
    static const double least = [] {
        double found = 1e18;
        for (int i = 0; i < 1000; ++i) {
            const double begun = threadNanoseconds();
            found = std::min(found, threadNanoseconds() - begun);
        }
        return found;
    }();
    return least;
}

void scaleWalk(recurrence::Scale& scale, int kind, recurrence::DayNumber from)
{
    using recurrence::leapMonth;
    scale.moveTo(from);
    switch (kind) {
    case 0: // months, as a monthly rule's periods ask them
        for (int i = 0; i < 12; ++i) {
            const recurrence::ScaleDate at = scale.date();
            int weekday = 0;
            benchmark::DoNotOptimize(scale.dayOfYear(at.year, at.month, 1, &weekday));
            benchmark::DoNotOptimize(scale.daysInMonth(at.month, at.year));
            benchmark::DoNotOptimize(scale.dayOfYear(at.year, at.month, 10, nullptr));
            scale.addMonths(1);
        }
        break;
    case 1: // years, as a yearly rule's periods ask them
        for (int i = 0; i < 6; ++i) {
            const recurrence::ScaleDate at = scale.date();
            benchmark::DoNotOptimize(scale.daysInYear(at.year));
            const int month = scale.setMonth(at.month & ~leapMonth, ICAL_SKIP_FORWARD);
            benchmark::DoNotOptimize(scale.daysInMonth(month, at.year));
            scale.setDayOfYear(scale.dayOfYear(at.year, month, 20, nullptr));
            benchmark::DoNotOptimize(scale.day());
            scale.addYears(1);
        }
        break;
    case 2: // days, as a weekly rule asks the month and year they fall in
        for (int i = 0; i < 12; ++i) {
            scale.moveTo(from + 29 * i);
            benchmark::DoNotOptimize(scale.date());
            benchmark::DoNotOptimize(scale.dayOfYear());
            scale.setDayOfYear(1);
            benchmark::DoNotOptimize(scale.day());
        }
        break;
    default: // weeks of the year
        for (int i = 0; i < 12; ++i) {
            const recurrence::ScaleDate at = scale.date();
            benchmark::DoNotOptimize(scale.weekOfYear(at.year, 1 + 30 * i));
            benchmark::DoNotOptimize(scale.startOfWeek());
        }
        break;
    }
}

void ScaleAnswers(benchmark::State& state, const std::string& rscale)
{
    const char* name = rscale.empty() ? nullptr : rscale.c_str();
    const std::string lowered = [&] {
        std::string text = rscale;
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }();
    const int years[] = {700, 1300, 1600, 1900, 1950, 2000, 2026, 2100, 2500};
    constexpr double nanosecondsPerUnit =
        static_cast<double>(recurrence::nanosecondsPerStep) / static_cast<double>(recurrence::unitsPerStep);
    // Each walk three ways: asking ICU afresh, sharing answers not found yet, and sharing answers found.
    enum Way { afresh, notFound, found, ways };
    const char* const wayNames[ways] = {"", "first_", "again_"};
    double charged[ways] = {}, measured[ways] = {}, least[ways], most[ways] = {};
    std::fill(std::begin(least), std::end(least), 1e9);
    double createCharged = 0, createMeasured = 1e18;
    const auto make = [&](Way way) {
        if (!name) return recurrence::Scale::of(name, ICAL_MONDAY_WEEKDAY);
        return recurrence::Scale::icu(lowered, ICAL_MONDAY_WEEKDAY, way != afresh);
    };
    for (auto _ : state) {
        for (const int year : years) {
            const recurrence::DayNumber from = recurrence::dayNumberOf({year, 2, 10});
            for (int kind = 0; kind < 4; ++kind) {
                double best[ways];
                std::fill(std::begin(best), std::end(best), 1e18);
                std::int64_t units[ways] = {};
                for (int run = 0; run < 5; ++run) {
                    for (const Way way : {afresh, notFound, found}) {
                        const double made = threadNanoseconds();
                        auto scale = make(way);
                        const double making = threadNanoseconds() - made - clockNanoseconds();
                        if (way == notFound) {
                            createMeasured = std::min(createMeasured, making);
                            createCharged = static_cast<double>(scale->spent()) * nanosecondsPerUnit;
                        }
                        // Once to bring in what ICU keeps between calendars, as a read's many series do; the
                        // shared answers then forgotten where none are to be found.
                        scaleWalk(*scale, kind, from);
                        if (way == notFound) recurrence::Scale::forgetSharedAnswers();
                        scale = make(way);
                        scale->spent();
                        const double begun = threadNanoseconds();
                        scaleWalk(*scale, kind, from);
                        best[way] = std::min(best[way], threadNanoseconds() - begun - clockNanoseconds());
                        units[way] = scale->spent();
                    }
                }
                for (int way = 0; way < ways; ++way) {
                    const double charge = static_cast<double>(units[way]) * nanosecondsPerUnit;
                    charged[way] += charge;
                    measured[way] += best[way];
                    least[way] = std::min(least[way], charge / best[way]);
                    most[way] = std::max(most[way], charge / best[way]);
                    if (std::getenv("TIRAK_BENCH_VERBOSE"))
                        std::fprintf(stderr, "%-20s %5d kind %d %-7s charged %10.0f ns measured %10.0f ns ratio %5.2f\n",
                                     rscale.c_str(), year, kind, wayNames[way], charge, best[way], charge / best[way]);
                }
            }
        }
    }
    for (int way = 0; way < (name ? ways : 1); ++way) {
        const std::string prefix = wayNames[way];
        state.counters[prefix + "charged_us"] = charged[way] / 1e3;
        state.counters[prefix + "measured_us"] = measured[way] / 1e3;
        state.counters[prefix + "ratio"] = charged[way] / measured[way];
        state.counters[prefix + "least_ratio"] = least[way];
        state.counters[prefix + "most_ratio"] = most[way];
    }
    state.counters["create_charged_ns"] = createCharged;
    state.counters["create_measured_ns"] = createMeasured;
}

#define TIRAK_SCALE_ANSWERS(name, rscale)                                                                              \
    BENCHMARK_CAPTURE(ScaleAnswers, name, std::string(rscale))->Unit(benchmark::kMillisecond)->Iterations(1)
TIRAK_SCALE_ANSWERS(gregorian, "");
TIRAK_SCALE_ANSWERS(buddhist, "BUDDHIST");
TIRAK_SCALE_ANSWERS(chinese, "CHINESE");
TIRAK_SCALE_ANSWERS(coptic, "COPTIC");
TIRAK_SCALE_ANSWERS(dangi, "DANGI");
TIRAK_SCALE_ANSWERS(ethiopic, "ETHIOPIC");
TIRAK_SCALE_ANSWERS(ethiopicAmeteAlem, "ETHIOPIC-AMETE-ALEM");
TIRAK_SCALE_ANSWERS(hebrew, "HEBREW");
TIRAK_SCALE_ANSWERS(indian, "INDIAN");
TIRAK_SCALE_ANSWERS(islamic, "ISLAMIC");
TIRAK_SCALE_ANSWERS(islamicCivil, "ISLAMIC-CIVIL");
TIRAK_SCALE_ANSWERS(islamicRgsa, "ISLAMIC-RGSA");
TIRAK_SCALE_ANSWERS(islamicTbla, "ISLAMIC-TBLA");
TIRAK_SCALE_ANSWERS(islamicUmalqura, "ISLAMIC-UMALQURA");
TIRAK_SCALE_ANSWERS(iso8601, "ISO8601");
TIRAK_SCALE_ANSWERS(persian, "PERSIAN");
TIRAK_SCALE_ANSWERS(roc, "ROC");

} // namespace
