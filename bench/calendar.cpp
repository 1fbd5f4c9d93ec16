// The calendar core on the drawing path (grids, agendas, widgets), beside a
// plain ICU Gregorian-to-Persian conversion on reused calendar objects. Every
// date the benchmarks convert is first checked to give ICU's own answer.

#include "TirakCore/calendar/CivilDay.h"

#include <benchmark/benchmark.h>

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

using tirak::CivilDay;

namespace {

// Times ICU and CivilDay converting the same Gregorian dates, then day offsets and month grids on
// CivilDay alone. The CivilDay conversion first compares the whole shared list with ICU and ends
// with an error instead of a time on a mismatch. Inputs are made before each timed loop, which
// cycles through them however long it runs.
struct GregorianTriple {
    int year, month, day;
};

// Days spread over two centuries, the same every run.
const std::vector<GregorianTriple>& sampleDates()
{
    static const auto dates = [] {
        std::mt19937 random(1405);
        // Days stop at 28 so that each month and year drawn makes a real date, February included,
        // with no leap-year test.
        std::uniform_int_distribution<int> year(1921, 2121), month(1, 12), day(1, 28);
        std::vector<GregorianTriple> result(4096);
        for (auto& date : result)
            date = {year(random), month(random), day(random)};
        return result;
    }();
    return dates;
}

class PlainIcu {
public:
    PlainIcu()
    {
        UErrorCode status = U_ZERO_ERROR;
        gregorian_ = std::make_unique<icu::GregorianCalendar>(*icu::TimeZone::getGMT(), status);
        persian_.reset(icu::Calendar::createInstance(*icu::TimeZone::getGMT(), icu::Locale("fa_IR@calendar=persian"),
                                                     status));
    }

    std::array<int, 3> toPersian(const GregorianTriple& date)
    {
        UErrorCode status = U_ZERO_ERROR;
        // Drops what the last date left behind, milliseconds among it, which the six-field set
        // below doesn't touch.
        gregorian_->clear();
        // ICU counts months from 0, hence the 1 taken off here and put back on the Persian side:
        // 21 March 2026 goes in as month 2, comes out as month 0 of 1405 and is returned as {1405,
        // 1, 1}.
        gregorian_->set(date.year, date.month - 1, date.day, 12, 0, 0);
        persian_->setTime(gregorian_->getTime(status), status);
        return {persian_->get(UCAL_YEAR, status), persian_->get(UCAL_MONTH, status) + 1,
                persian_->get(UCAL_DATE, status)};
    }

private:
    std::unique_ptr<icu::Calendar> gregorian_;
    std::unique_ptr<icu::Calendar> persian_;
};

bool sameAsIcu()
{
    PlainIcu icu;
    for (const auto& date : sampleDates()) {
        const auto day = CivilDay::fromGregorian(date.year, date.month, date.day);
        const auto expected = icu.toPersian(date);
        // An empty result counts as a difference, and is tested first because the other terms
        // dereference it.
        if (!day || day->year() != expected[0] || day->month() != expected[1] || day->day() != expected[2])
            return false;
    }
    return true;
}

void BM_PlainIcuGregorianToPersian(benchmark::State& state)
{
    PlainIcu icu;
    const auto& dates = sampleDates();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(icu.toPersian(dates[i]));
        i = (i + 1) % dates.size();
    }
}
BENCHMARK(BM_PlainIcuGregorianToPersian);

void BM_FromGregorian(benchmark::State& state)
{
    // Checked before the loop, so it isn't timed. SkipWithError doesn't leave the function, hence
    // the return.
    if (!sameAsIcu()) {
        state.SkipWithError("fromGregorian differs from ICU");
        return;
    }
    const auto& dates = sampleDates();
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& date = dates[i];
        benchmark::DoNotOptimize(CivilDay::fromGregorian(date.year, date.month, date.day));
        i = (i + 1) % dates.size();
    }
}
BENCHMARK(BM_FromGregorian);

void BM_AddingDays(benchmark::State& state)
{
    const CivilDay start = *CivilDay::validated(1405, 1, 1);
    std::int64_t offset = -400;
    for (auto _ : state) {
        benchmark::DoNotOptimize(start.addingDays(offset));
        // Sweeps the 801 offsets from -400 to 400 and starts over, reaching more than a year
        // either side of the start.
        offset = offset == 400 ? -400 : offset + 1;
    }
}
BENCHMARK(BM_AddingDays);

void BM_MonthGrid(benchmark::State& state)
{
    // Holds 132 month starts; successive ones fall on different weekdays.
    std::vector<CivilDay> months;
    for (int year = 1400; year <= 1410; ++year)
        for (int month = 1; month <= 12; ++month)
            months.push_back(*CivilDay::validated(year, month, 1));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(months[i].monthGrid());
        i = (i + 1) % months.size();
    }
}
BENCHMARK(BM_MonthGrid);

} // namespace

BENCHMARK_MAIN();
