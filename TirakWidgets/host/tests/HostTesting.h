#pragma once

// Shared pieces of the host's tests: the application object, event draining,
// the built programs and plug-ins, and a kind whose provider answers only
// when the test says so.

#include "TirakCore/platform/Clock.h"
#include "TirakWidgets/host/HostServices.h"
#include "TirakWidgets/host/WidgetBundleInterface.h"

#include <QApplication>
#include <QString>

#include <chrono>
#include <functional>
#include <vector>

namespace tirak::widgets::testing {

// The process's QApplication (offscreen), made on first use.
QApplication& application();
// Runs posted events until `done` holds or `limit` passes; returns `done()`.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));
void drainEvents();

QString binFolder();
QString hostProgram();
QString pluginPath(const QString& name); // "TirakWidgetsTest" → bin/plugins/TirakWidgetsTest.so

inline Date at(std::int64_t secondsSince1970)
{
    return dateFromSecondsSince1970(static_cast<double>(secondsSince1970));
}

struct PlainEntry final : WidgetEntry {
    explicit PlainEntry(Date when, int index = 0) : when(when), index(index) {}
    Date when;
    int index;
    WidgetDate date() const override { return when; }
};

// A kind whose timeline calls wait until the test answers them.
class ManualKind final : public WidgetKind {
public:
    explicit ManualKind(QString kind = QStringLiteral("test.manual")) : kind_(std::move(kind)) {}

    WidgetKindDescription description() const override
    {
        return {kind_, kind_, {}, {WidgetFamily::systemSmall, WidgetFamily::systemMedium}};
    }
    WidgetEntryPtr placeholder(const TimelineContext&) const override
    {
        return std::make_shared<PlainEntry>(Date{}, -1);
    }
    void snapshot(const TimelineContext&, const WidgetConfiguration&, EntryCallback done) const override
    {
        done(std::make_shared<PlainEntry>(Date{}, -2));
    }
    void timeline(const TimelineContext&, const WidgetConfiguration&, TimelineCallback done) const override
    {
        calls.push_back(std::move(done));
    }
    FaceResult paint(QPainter&, const WidgetEntry&, const WidgetEnvironment&) const override { return {}; }

    // Answers the oldest open call.
    void answer(WidgetTimeline timeline) const
    {
        auto done = std::move(calls.front());
        calls.erase(calls.begin());
        done(std::move(timeline));
    }

    mutable std::vector<TimelineCallback> calls; // open calls, oldest first
    mutable int answeredLate = 0;

private:
    QString kind_;
};

// The test plug-in, loaded and initialised once per process with a manual clock.
struct TestPlugin {
    std::shared_ptr<ManualClock> clock;
    WidgetBundleInterface* bundle = nullptr;
    HostServices* services = nullptr;
    const WidgetKind& kind(const QString& name) const;
};
const TestPlugin& testPlugin();

// Entries at `start` + each offset in seconds, numbered from 0.
WidgetTimeline timelineOf(Date start, std::initializer_list<int> offsets, ReloadPolicy policy);

} // namespace tirak::widgets::testing
