#include "TirakCore/storage/SetAsideFiles.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

TEST(SetAsideFiles, HandsOutOneFilesRecordsAndKeepsTheOthers)
{
    SetAsideFiles::take();
    const SetAsideFile holdings{"/data/portfolio-holdings.json", "/data/portfolio-holdings.json.unreadable-1", "bad"};
    const SetAsideFile tasks{"/data/tasks.sqlite", "/data/tasks.sqlite.unreadable-1", "bad"};
    const SetAsideFile holdingsAgain{"/data/portfolio-holdings.json", "/data/portfolio-holdings.json.unreadable-2", "x"};
    SetAsideFiles::report(holdings);
    SetAsideFiles::report(tasks);
    SetAsideFiles::report(holdingsAgain);

    EXPECT_EQ(SetAsideFiles::take("/data/portfolio-holdings.json"), (std::vector{holdings, holdingsAgain}));
    EXPECT_TRUE(SetAsideFiles::take("/data/portfolio-holdings.json").empty()) << "told once";
    EXPECT_EQ(SetAsideFiles::take(), std::vector{tasks}) << "the others stay for their own views";
}

} // namespace
} // namespace tirak
