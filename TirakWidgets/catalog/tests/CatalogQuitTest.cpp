// A quitting widget host writes the actions clicked before the quit, even
// when every thread of the pool is held by a provider whose calendar read
// does not end; those reads are then left at the quit's bound.

#include "TirakCore/platform/NetworkExecutor.h"
#include "TirakCore/testing/ChildProcess.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakWidgets/catalog/TirakWidgetCatalog.h"
#include "TirakWidgets/catalog/tests/CatalogTestApplication.h"
#include "TirakWidgets/intents/WidgetIntents.h"
#include "TirakWidgets/testing/WidgetTestWorld.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace tirak::widgets {
namespace {

using namespace std::chrono_literals;

// args: a folder. Fills the pool with calendar widgets reading, clicks a
// task's advance, and ends as the host does. Comes back here only when the
// quit waited for the reads.
TIRAK_CHILD_ROLE("host-quit-while-providers-read")
{
    testing::catalogApplication();
    const std::filesystem::path folder(args.at(0));
    testing::TestWorld test;
    test.setNow(testing::utc("2026-05-12T06:30:00"));
    std::atomic<int> reading{0};
    test.world->events = [&reading](const CivilDay&) -> std::vector<SharedEvent> {
        ++reading;
        std::this_thread::sleep_for(60s);
        std::_Exit(4); // the quit waited for the read
    };
    test.world->advanceTask = [folder](const Uuid&, TaskColumn) {
        // Longer than the quit's bound for the rest.
        std::this_thread::sleep_for(NetworkExecutor::quitWait + 500ms);
        std::ofstream(folder / "advanced") << "advanced";
    };

    TirakWidgetCatalog catalog(test.world);
    const WidgetKind* calendar = nullptr;
    for (const auto* kind : catalog.kinds())
        if (kind->description().kind == QLatin1String("app.tirak.widget.calendar")) calendar = kind;
    if (!calendar) return 2;
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    for (int i = 0; i < threads; ++i)
        calendar->timeline({WidgetFamily::systemMedium, false, familySize(WidgetFamily::systemMedium)}, {},
                           [](WidgetTimeline) {});
    for (int waited = 0; reading < threads; ++waited) {
        if (waited > 30'000) return 3;
        std::this_thread::sleep_for(1ms);
    }

    AdvanceTask advance;
    advance.task = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    advance.currentStage = QStringLiteral("todo");
    catalog.perform(advance.intent(), [](IntentResult) {});
    NetworkExecutor::shutDownOrLeave(0);
    return 5;
}

TEST(CatalogQuit, AnActionClickedBeforeTheQuitIsWrittenWhileEveryProviderReadsOn)
{
    tirak::testing::TempDir folder;
    // The child's own temporary folders go in this one, which outlives it.
    auto child = tirak::testing::ChildProcess::start("host-quit-while-providers-read", {folder.path().string()},
                                                     {"TMPDIR=" + folder.path().string()});
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(tirak::testing::readFile(folder / "advanced"), "advanced") << "the action was not written";
}

} // namespace
} // namespace tirak::widgets
