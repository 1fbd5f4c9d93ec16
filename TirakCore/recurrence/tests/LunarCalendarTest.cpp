// Our Chinese and Dangi calendars against ICU's own, each asked in a child process that asks ICU nothing
// else (ICU keeps both calendars' new years in one store, so a process that asked the other calendar
// first would be given some of its answers): random runs of what the scales ask, from the first
// century to the hundredth, the same answers.

#include "TirakCore/recurrence/DayNumbers.h"
#include "TirakCore/recurrence/LunarCalendar.h"
#include "TirakCore/recurrence/ScaleCalendar.h"
#include "TirakCore/testing/ChildProcess.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace tirak::recurrence {
namespace {

namespace fs = std::filesystem;

constexpr double millisPerDay = 86'400'000.0;

enum class Kind { setTime, set, get, time, add, actualMaximum, limits };

// One thing asked of a calendar.
struct Ask {
    Kind kind;
    UCalendarDateFields field = UCAL_ERA;
    std::int64_t value = 0;
};

std::string describe(const Ask& ask)
{
    switch (ask.kind) {
    case Kind::setTime: {
        const CalendarDate date = calendarDateOf(ask.value);
        return "setTime(" + std::to_string(date.year) + "-" + std::to_string(date.month) + "-" + std::to_string(date.day) + ")";
    }
    case Kind::set: return "set(" + std::to_string(ask.field) + ", " + std::to_string(ask.value) + ")";
    case Kind::get: return "get(" + std::to_string(ask.field) + ")";
    case Kind::time: return "getTime()";
    case Kind::add: return "add(" + std::to_string(ask.field) + ", " + std::to_string(ask.value) + ")";
    case Kind::actualMaximum: return "getActualMaximum(" + std::to_string(ask.field) + ")";
    case Kind::limits: return "getLeastMaximum/getMaximum(" + std::to_string(ask.field) + ")";
    }
    return {};
}

// Runs of what the scales ask, each from a day and a week start: days and fields set as a walk sets
// them (leap months its years lack and days past a month's end among them), every field read, days,
// months and years added, largest values. Drawn from `seed` alone, so that both processes ask the same.
struct Questions {
    int weekStart = 1;
    std::vector<Ask> asks;
};

std::vector<Questions> runsOf(unsigned seed, int count)
{
    std::mt19937_64 random(seed);
    const auto pick = [&](std::int64_t low, std::int64_t high) {
        return low + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(high - low + 1));
    };
    // Mostly the years rules are read in, now and then any year of the tables.
    const auto anyDay = [&] {
        const int year = pick(0, 4) == 0 ? static_cast<int>(pick(-5, 10005)) : static_cast<int>(pick(800, 2600));
        return dayNumberOf({year, 1, 1}) + pick(0, 364);
    };
    constexpr UCalendarDateFields read[] = {UCAL_ERA,         UCAL_YEAR,        UCAL_EXTENDED_YEAR,
                                            UCAL_MONTH,       UCAL_IS_LEAP_MONTH, UCAL_DATE,
                                            UCAL_DAY_OF_YEAR, UCAL_DAY_OF_WEEK, UCAL_WEEK_OF_YEAR};
    std::vector<Questions> runs(static_cast<std::size_t>(count));
    for (Questions& run : runs) {
        run.weekStart = static_cast<int>(pick(1, 7));
        run.asks.push_back({Kind::setTime, UCAL_ERA, anyDay()});
        for (int i = 0, asks = static_cast<int>(pick(4, 12)); i < asks; ++i) {
            switch (pick(0, 19)) {
            case 0: run.asks.push_back({Kind::setTime, UCAL_ERA, anyDay()}); break;
            case 1: case 2: run.asks.push_back({Kind::set, UCAL_YEAR, pick(1, 60)}); break;
            case 3: case 4: run.asks.push_back({Kind::set, UCAL_MONTH, pick(0, 11)}); break;
            case 5: run.asks.push_back({Kind::set, UCAL_IS_LEAP_MONTH, pick(0, 1)}); break;
            case 6: case 7: run.asks.push_back({Kind::set, UCAL_DATE, pick(0, 5) ? pick(1, 30) : pick(-2, 33)}); break;
            case 8: run.asks.push_back({Kind::set, UCAL_DAY_OF_YEAR, pick(1, 390)}); break;
            case 9: case 10: case 11: run.asks.push_back({Kind::get, read[pick(0, 8)]}); break;
            case 12: run.asks.push_back({Kind::time}); break;
            case 13: run.asks.push_back({Kind::add, UCAL_DATE, pick(0, 3) ? pick(-40, 40) : pick(-800, 800)}); break;
            case 14: case 15: run.asks.push_back({Kind::add, UCAL_MONTH, pick(0, 3) ? pick(-3, 3) : pick(-40, 40)}); break;
            case 16: run.asks.push_back({Kind::add, UCAL_YEAR, pick(0, 3) ? pick(-2, 2) : pick(-70, 70)}); break;
            case 17: case 18: {
                // A week of the year's largest value is ICU's costliest answer: asked now and then.
                constexpr UCalendarDateFields largest[] = {UCAL_DATE, UCAL_DAY_OF_YEAR, UCAL_MONTH, UCAL_DATE,
                                                           UCAL_DAY_OF_YEAR, UCAL_WEEK_OF_YEAR};
                run.asks.push_back({Kind::actualMaximum, largest[pick(0, pick(0, 3) ? 4 : 5)]});
                break;
            }
            default: run.asks.push_back({Kind::limits, read[pick(0, 8)]}); break;
            }
        }
        // Every run ends on the fields it reached.
        for (const UCalendarDateFields field : read) run.asks.push_back({Kind::get, field});
        run.asks.push_back({Kind::time});
    }
    return runs;
}

// The answers of `calendar` to each run in turn, one number for each question that has one, and ICU's
// status; where each run's answers end, when asked.
std::vector<std::int64_t> answersOf(icu::Calendar& calendar, const std::vector<Questions>& runs,
                                    std::vector<std::size_t>* ends = nullptr)
{
    std::vector<std::int64_t> answers;
    calendar.setMinimalDaysInFirstWeek(4);
    for (const Questions& run : runs) {
        calendar.setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(run.weekStart));
        UErrorCode status = U_ZERO_ERROR;
        for (const Ask& ask : run.asks) {
            const auto value = static_cast<int32_t>(ask.value);
            switch (ask.kind) {
            case Kind::setTime: calendar.setTime(static_cast<double>(ask.value) * millisPerDay, status); break;
            case Kind::set: calendar.set(ask.field, value); break;
            case Kind::get: answers.push_back(calendar.get(ask.field, status)); break;
            case Kind::time: answers.push_back(static_cast<std::int64_t>(calendar.getTime(status))); break;
            case Kind::add: calendar.add(ask.field, value, status); break;
            case Kind::actualMaximum: answers.push_back(calendar.getActualMaximum(ask.field, status)); break;
            case Kind::limits:
                answers.push_back(calendar.getLeastMaximum(ask.field));
                answers.push_back(calendar.getMaximum(ask.field));
                break;
            }
            if (ask.kind != Kind::get && ask.kind != Kind::time && ask.kind != Kind::actualMaximum
                && ask.kind != Kind::limits)
                continue;
            answers.push_back(status);
            status = U_ZERO_ERROR;
        }
        if (ends) ends->push_back(answers.size());
    }
    return answers;
}

constexpr int runsPerCalendar = 5000;

// ICU's own calendar of a type, in a process that asks it nothing else: its answers to the runs of a seed.
TIRAK_CHILD_ROLE("icu-lunar-answers")
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(
        icu::TimeZone::getUnknown().clone(), icu::Locale(("@calendar=" + args.at(0)).c_str()), status));
    if (U_FAILURE(status) || !calendar || args.at(0) != calendar->getType()) return 2;
    const std::vector<std::int64_t> answers =
        answersOf(*calendar, runsOf(static_cast<unsigned>(std::stoul(args.at(1))), runsPerCalendar));
    std::ofstream out(args.at(2), std::ios::binary);
    out.write(reinterpret_cast<const char*>(answers.data()), static_cast<std::streamsize>(answers.size() * sizeof answers[0]));
    return out ? 0 : 3;
}

TEST(LunarCalendarTest, AnswersAsIcusOwnCalendarAskedAlone)
{
    const fs::path folder = fs::temp_directory_path() / ("tirak-lunar-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const unsigned seed = std::getenv("TIRAK_RECURRENCE_SEED") ? std::stoul(std::getenv("TIRAK_RECURRENCE_SEED")) : 2092;
    const char* const types[] = {"chinese", "dangi"};
    // Both children at once: ICU's astronomy takes them some seconds.
    std::vector<testing::ChildProcess> children;
    for (const char* type : types)
        children.push_back(testing::ChildProcess::start("icu-lunar-answers", {type, std::to_string(seed), (folder / type).string()}));
    for (std::size_t t = 0; t < children.size(); ++t) {
        const std::string type = types[t];
        SCOPED_TRACE(type);
        ASSERT_EQ(children[t].wait(), 0);
        std::ifstream in(folder / type, std::ios::binary);
        std::vector<std::int64_t> icu(fs::file_size(folder / type) / sizeof(std::int64_t));
        in.read(reinterpret_cast<char*>(icu.data()), static_cast<std::streamsize>(icu.size() * sizeof icu[0]));

        const auto ours = calendarOfType(type);
        ASSERT_NE(dynamic_cast<LunarCalendar*>(ours.get()), nullptr);
        EXPECT_STREQ(ours->getType(), type.c_str());
        const std::vector<Questions> runs = runsOf(seed, runsPerCalendar);
        std::vector<std::size_t> ends;
        const std::vector<std::int64_t> answers = answersOf(*ours, runs, &ends);
        ASSERT_EQ(answers.size(), icu.size());
        // The first run that differs, question by question.
        for (std::size_t r = 0, from = 0; r < runs.size(); from = ends[r++]) {
            if (std::equal(answers.begin() + from, answers.begin() + ends[r], icu.begin() + from)) continue;
            std::string asked, numbers;
            for (const Ask& ask : runs[r].asks) asked += " " + describe(ask);
            for (std::size_t i = from; i < ends[r]; ++i)
                numbers += " " + std::to_string(answers[i]) + (answers[i] == icu[i] ? "" : "/ICU " + std::to_string(icu[i]));
            ADD_FAILURE() << "run " << r << ", week start " << runs[r].weekStart << ":" << asked << "\nanswers:" << numbers;
            break;
        }
        std::printf("%s: %zu answers to %d runs compared\n", type.c_str(), answers.size(), runsPerCalendar);
    }
    fs::remove_all(folder);
}

// A month rolled stays within its year, new year to new year, its leap month counted: the Chinese year
// 4720 (22 January 2023 to 9 February 2024) has a second leap month, 22 March to 19 April 2023.
TEST(LunarCalendarTest, AMonthRolledStaysInItsYearCountingItsLeapMonth)
{
    const auto calendar = calendarOfType("chinese");
    UErrorCode status = U_ZERO_ERROR;
    const auto dayOf = [&] { return static_cast<DayNumber>(std::floor(calendar->getTime(status) / millisPerDay)); };
    const auto rolled = [&](CalendarDate from, int months) {
        calendar->setTime(static_cast<double>(dayNumberOf(from)) * millisPerDay, status);
        calendar->roll(UCAL_MONTH, months, status);
        const CalendarDate reached = calendarDateOf(dayOf());
        return std::to_string(reached.year) + "-" + std::to_string(reached.month) + "-" + std::to_string(reached.day)
               + (calendar->get(UCAL_IS_LEAP_MONTH, status) ? " leap " : " ") + std::to_string(calendar->get(UCAL_MONTH, status) + 1);
    };
    EXPECT_EQ(rolled({2023, 3, 1}, 1), "2023-3-31 leap 2");  // the 10th of the second month, to the leap one's
    EXPECT_EQ(rolled({2023, 3, 1}, 13), "2023-3-1 2");       // thirteen months: round the year
    EXPECT_EQ(rolled({2024, 2, 1}, 1), "2023-2-12 1");       // the twelfth month's 22nd, to the first's
    EXPECT_EQ(rolled({2023, 2, 1}, -1), "2024-1-21 12");     // the first month's 11th, to the twelfth's
    EXPECT_TRUE(U_SUCCESS(status));
}

} // namespace
} // namespace tirak::recurrence
