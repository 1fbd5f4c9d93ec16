// A catalog going away while a provider is still reading must wait for it:
// the provider's job uses the kind it belongs to.

#include "TirakWidgets/catalog/TirakWidgetCatalog.h"
#include "TirakWidgets/testing/WidgetTestWorld.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace tirak::widgets {
namespace {

using namespace std::chrono_literals;

TEST(CatalogLifetime, GoingAwayWaitsForTheProvidersStillRunning)
{
    testing::TestWorld test;
    test.setNow(testing::utc("2026-05-12T06:30:00"));
    std::atomic<bool> reading{false};
    test.world->tasks = [&] {
        reading = true;
        std::this_thread::sleep_for(300ms);
        return std::vector<BoardTask>{};
    };

    auto catalog = std::make_unique<TirakWidgetCatalog>(test.world);
    const WidgetKind* board = nullptr;
    for (const auto* kind : catalog->kinds())
        if (kind->description().kind == QLatin1String("app.tirak.widget.tasks")) board = kind;
    ASSERT_NE(board, nullptr);

    std::atomic<bool> answered{false};
    board->timeline({WidgetFamily::systemMedium, false, familySize(WidgetFamily::systemMedium)}, {},
                    [&](WidgetTimeline) { answered = true; });
    while (!reading)
        std::this_thread::sleep_for(1ms);
    catalog.reset();
    EXPECT_TRUE(answered) << "the catalog went before its provider had answered";
}

} // namespace
} // namespace tirak::widgets
