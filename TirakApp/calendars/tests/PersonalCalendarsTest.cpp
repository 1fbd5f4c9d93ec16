/*
 * Runs PersonalCalendars against a fake store, a clock set by hand, recorded widget reloads and a
 * preferences file in a temporary folder. A test prepares the store, calls make(), whose
 * constructor already does the first refresh, and then lets built() run the event loop until the
 * result is taken. Gates hold a read on its pool thread, so that a test can look at the state
 * meanwhile or let a newer read overtake it. A widget reload is recorded as "*", so the list of
 * calls also tells how many there were.
 */
#include "TirakApp/calendars/PersonalCalendars.h"
#include "TirakApp/state/MainThread.h"
#include "TirakApp/testing/AppFakes.h"
#include "TirakCore/platform/SharedFile.h"
#include "TirakCore/testing/Gate.h"
#include "TirakCore/testing/TempDir.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <atomic>

namespace tirak {
namespace {

using namespace std::chrono;
using testing::FakeEventStore;
using testing::Gate;
using testing::processEventsUntil;

// Sets just the two fields the tests depend on: the identifier, which choices and reads use, and
// the title, which decides the order.
PersonalCalendar calendar(const std::string& id, const std::string& title)
{
    PersonalCalendar result;
    result.identifier = id;
    result.title = title;
    return result;
}

// The fakes are members so that a test can change them after make() and the model sees the change
// at its next call.
class PersonalCalendarsTest : public ::testing::Test {
protected:
    void SetUp() override { testing::testApplication(); }
    void TearDown() override
    {
        // The model goes first, so that no new read begins; then the pool is drained, because work
        // still running there may use the fakes or count in givenBack, which die with the fixture.
        model.reset();
        waitForBackgroundWork();
    }

    // Builds the model from the fixture's present state, so access, calendars and events for the
    // first read must be set before. A second call replaces the model but keeps the store,
    // preferences and widgets with what they have recorded.
    PersonalCalendars& make()
    {
        PersonalCalendars::Dependencies dependencies;
        dependencies.store = store;
        dependencies.preferences = preferences.get();
        dependencies.widgets = widgets;
        dependencies.clock = clock;
        dependencies.sharedDirectory = folder.path();
        // Short delays keep the tests quick, yet leave a burst of notices time to fall into one
        // refresh.
        dependencies.noticeDelay = milliseconds(20);
        dependencies.giveBackDelay = giveBackDelay;
        // Runs on the pool, hence the atomic counter.
        dependencies.giveBack = [this] { ++givenBack; };
        model = std::make_unique<PersonalCalendars>(std::move(dependencies));
        return *model;
    }

    // An event of one hour, told apart in the tests by its id. One that starts at the clock's
    // time, 23:30 in Tehran, ends at 00:30 on the next day.
    SharedEvent event(const std::string& id, Date start) const
    {
        return SharedEvent(id, id, start, start + hours(1), false, "347760", std::string("work"), clock->zone());
    }

    // The result is handed over on the GUI thread, so waiting has to process events, not just
    // sleep. It is true at once when no build of events is under way, so call it after the step
    // that starts one.
    bool built() { return processEventsUntil([&] { return !model->isBuilding(); }); }

    testing::TempDir folder;
    std::shared_ptr<Preferences> preferences = std::make_shared<Preferences>(folder / "shared.json");
    std::shared_ptr<FakeEventStore> store = std::make_shared<FakeEventStore>();
    std::shared_ptr<testing::RecordingWidgetReloads> widgets = std::make_shared<testing::RecordingWidgetReloads>();
    // 2025-03-20 20:00 UTC: 30 Esfand 1403 in Tehran.
    std::shared_ptr<ManualAppClock> clock =
        std::make_shared<ManualAppClock>(dateFromSecondsSince1970(1742500800), TimeZoneID{"Asia/Tehran"});
    std::unique_ptr<PersonalCalendars> model;
    milliseconds giveBackDelay{30};
    std::atomic<int> givenBack{0};
};

TEST_F(PersonalCalendarsTest, FirstStartWithoutAccessShowsNothingAndReloadsNothing)
{
    store->calendarList = {calendar("work", "Work")};
    PersonalCalendars& calendars = make();
    EXPECT_EQ(calendars.status(), CalendarAccess::notDetermined);
    EXPECT_TRUE(calendars.calendars().empty());
    EXPECT_TRUE(calendars.selected().empty());
    EXPECT_FALSE(calendars.dayIndex());
    // The access state did not change and there was no choice to lose, so the widgets have nothing
    // new to show.
    EXPECT_TRUE(widgets->calls.empty());
    EXPECT_EQ(store->readCount(), 0u);
}

TEST_F(PersonalCalendarsTest, LegacyAgendaFileIsRemovedAndTheWidgetsReload)
{
    // The file must lie there before make(), as the removal happens during construction. It
    // reloads the widgets even without access to calendars.
    testing::writeFile(folder / "agenda.json", "[]");
    make();
    EXPECT_FALSE(std::filesystem::exists(folder / "agenda.json"));
    EXPECT_EQ(widgets->calls, (std::vector<std::string>{"*"}));
}

TEST_F(PersonalCalendarsTest, StartWithAccessSortsTheCalendarsChoosesAllAndBuildsTheGrid)
{
    store->accessState = CalendarAccess::fullAccess;
    // Listed out of order on purpose: "work 2" must come before "Work 10", which holds only if
    // case is ignored and 2 < 10 is compared as numbers, since as text "1" sorts before "2". The
    // two "Home" entries come out as c, d.
    store->calendarList = {calendar("b", "Work 10"), calendar("a", "work 2"), calendar("c", "Home"),
                           calendar("d", "Home")};
    // One hour before the clock's time is 22:30 to 23:30 in Tehran, wholly within 30 Esfand.
    store->events = {event("meeting", clock->now() - hours(1))};
    PersonalCalendars& calendars = make();
    // The list is read off the GUI thread, with the events.
    EXPECT_TRUE(calendars.isBuilding());
    ASSERT_TRUE(built());
    std::vector<std::string> order;
    for (const auto& entry : calendars.calendars()) order.push_back(entry.identifier);
    EXPECT_EQ(order, (std::vector<std::string>{"c", "d", "a", "b"}));
    EXPECT_EQ(calendars.selected(), (std::set<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(widgets->calls, (std::vector<std::string>{"*"})); // the choice went from empty to all

    ASSERT_TRUE(calendars.dayIndex());
    const CivilDay esfand30 = *CivilDay::validated(1403, 12, 30);
    ASSERT_EQ(calendars.events(esfand30).size(), 1u);
    // One build reads the list and the events, and choosing all calendars on arrival must not
    // cause a second event read.
    ASSERT_EQ(store->reads.size(), 1u);
    // The read covers the whole grid of the month, from its first day to its last, not just the
    // days of Esfand.
    EXPECT_EQ(store->reads[0].from, esfand30.monthGrid().front());
    EXPECT_EQ(store->reads[0].through, esfand30.monthGrid().back());
    EXPECT_EQ(store->reads[0].zone, TimeZoneID{"Asia/Tehran"});
}

TEST_F(PersonalCalendarsTest, BurstOfStoreNoticesRebuildsOnceWhileTheOldIndexStays)
{
    store->accessState = CalendarAccess::fullAccess;
    store->calendarList = {calendar("work", "Work")};
    store->events = {event("first", clock->now())};
    PersonalCalendars& calendars = make();
    ASSERT_TRUE(built());
    widgets->calls.clear();
    // A copy, not a reference, so that the comparisons below are with the index as it was before
    // the notices.
    const auto before = calendars.dayIndex();

    // Holds the second read open, which gives the test time to see that the old index is still
    // published.
    Gate reading;
    store->onRead = [&](const FakeEventStore::Read&, std::stop_token) {
        reading.wait();
        return std::optional<std::vector<SharedEvent>>(std::vector<SharedEvent>{event("second", clock->now())});
    };
    // Five notices from outside the GUI thread, all within the notice delay, must end in one
    // refresh. The count of 2 below is the read at the start plus this one.
    for (int i = 0; i < 5; ++i) store->notifyFromAnotherThread();
    ASSERT_TRUE(processEventsUntil([&] { return store->readCount() == 2; }));
    ASSERT_TRUE(reading.waitForWaiters(1));
    EXPECT_TRUE(calendars.dayIndex() == before) << "the index was cleared while nothing it depends on changed";
    reading.open();
    ASSERT_TRUE(processEventsUntil([&] { return calendars.dayIndex() != before; }));
    // Let any wrongly queued second refresh run.
    waitForBackgroundWork();
    QCoreApplication::processEvents();
    ASSERT_TRUE(built());
    EXPECT_EQ(store->readCount(), 2u);
    EXPECT_EQ(widgets->calls, (std::vector<std::string>{"*"}));
}

TEST_F(PersonalCalendarsTest, NewerBuildWinsOverAnOlderOneThatEndsLater)
{
    store->accessState = CalendarAccess::fullAccess;
    store->calendarList = {calendar("work", "Work")};
    Gate older;
    std::atomic<int> reads{0};
    store->onRead = [&](const FakeEventStore::Read&, std::stop_token) {
        // The first read waits at the gate while later ones answer at once, so the older build
        // ends last. The counter is atomic because both reads may run at the same time on
        // different pool threads.
        if (++reads == 1) {
            older.wait();
            return std::optional<std::vector<SharedEvent>>(std::vector<SharedEvent>{event("old", clock->now())});
        }
        return std::optional<std::vector<SharedEvent>>(std::vector<SharedEvent>{event("new", clock->now())});
    };
    PersonalCalendars& calendars = make();
    ASSERT_TRUE(older.waitForWaiters(1));
    calendars.refresh(false);
    // Ends with the newer build, while the older read is still held.
    ASSERT_TRUE(built());
    // Now the older read ends. Draining the pool and then processing events gives its late result
    // every chance to arrive, and it must not replace "new".
    older.open();
    waitForBackgroundWork();
    QCoreApplication::processEvents();
    const CivilDay today = CivilDay::from(clock->now(), clock->zone());
    ASSERT_EQ(calendars.events(today).size(), 1u);
    EXPECT_EQ(calendars.events(today).front().id, "new");
}

TEST_F(PersonalCalendarsTest, ADaysEventsArePendingUntilTheReadOfItsGridEnds)
{
    store->accessState = CalendarAccess::fullAccess;
    store->calendarList = {calendar("work", "Work")};
    // The hook captures this pointer by reference, so putting a new gate in it later makes the
    // next read wait again. That is done only after built(), when no read is using the old gate.
    auto reading = std::make_shared<Gate>();
    store->onRead = [&](const FakeEventStore::Read&, std::stop_token) {
        reading->wait();
        return std::optional<std::vector<SharedEvent>>(std::vector<SharedEvent>{});
    };
    PersonalCalendars& calendars = make();
    const CivilDay today = CivilDay::from(clock->now(), clock->zone());
    EXPECT_TRUE(calendars.eventsPending(today)) << "no index yet";
    reading->open();
    ASSERT_TRUE(built());
    EXPECT_FALSE(calendars.eventsPending(today)) << "an empty index is an answer";

    // Another month's days wait for its read; the days of the index held do not.
    const CivilDay later = *CivilDay::validated(1404, 3, 15);
    // Notes what a listener would see at the moment of each signal. Were the signal sent before
    // the index was published, the second entry would be true.
    std::vector<bool> told;
    QObject::connect(&calendars, &PersonalCalendars::buildingChanged,
                     [&] { told.push_back(calendars.eventsPending(later)); });
    reading = std::make_shared<Gate>();
    calendars.setAnchor(later);
    calendars.refresh(false);
    EXPECT_TRUE(calendars.eventsPending(later));
    // The old index stays during the read, so a day it covers is not pending though a build is
    // under way.
    EXPECT_FALSE(calendars.eventsPending(today));
    reading->open();
    ASSERT_TRUE(built());
    EXPECT_FALSE(calendars.eventsPending(later));
    // Told as the read began and once it ended, with its index in place.
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

TEST_F(PersonalCalendarsTest, FailedReadKeepsThePreviousIndexAndSaysSo)
{
    store->accessState = CalendarAccess::fullAccess;
    store->calendarList = {calendar("work", "Work")};
    store->events = {event("kept", clock->now())};
    PersonalCalendars& calendars = make();
    ASSERT_TRUE(built());
    const auto before = calendars.dayIndex();
    ASSERT_TRUE(before);

    // None means the read failed; an empty list would be a valid answer and would replace the
    // index.
    store->onRead = [](const FakeEventStore::Read&, std::stop_token) {
        return std::optional<std::vector<SharedEvent>>();
    };
    // Even a refresh that reloads the widgets must leave the index alone when neither choice, zone
    // nor access has changed.
    calendars.refresh(true);
    ASSERT_TRUE(built());
    EXPECT_TRUE(calendars.readFailed());
    EXPECT_TRUE(calendars.dayIndex() == before);

    store->onRead = nullptr;
    calendars.refresh(false);
    ASSERT_TRUE(built());
    EXPECT_FALSE(calendars.readFailed());
}

TEST_F(PersonalCalendarsTest, TheFreedHeapIsGivenBackOnceReadsHaveRested)
{
    store->accessState = CalendarAccess::fullAccess;
    store->calendarList = {calendar("work", "Work")};
    store->events = {event("one", clock->now())};
    PersonalCalendars& calendars = make();
    ASSERT_TRUE(built());
    ASSERT_TRUE(processEventsUntil([&] { return givenBack == 1; }));

    // Not while a read is on its way, however long it takes.
    Gate reading;
    store->onRead = [&](const FakeEventStore::Read&, std::stop_token) {
        reading.wait();
        return std::optional<std::vector<SharedEvent>>(std::vector<SharedEvent>{event("two", clock->now())});
    };
    calendars.refresh(false);
    ASSERT_TRUE(reading.waitForWaiters(1));
    // The pool has threads to spare for a give-back wrongly asked for meanwhile.
    const auto rested = [&](milliseconds span) {
        const auto until = steady_clock::now() + span;
        while (steady_clock::now() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    rested(giveBackDelay * 4);
    EXPECT_EQ(givenBack, 1);
    reading.open();
    ASSERT_TRUE(built());
    ASSERT_TRUE(processEventsUntil([&] { return givenBack == 2; }));

    // Reads in quick succession (months stepped through) give back once, after the last.
    store->onRead = nullptr;
    // Each read starts the wait anew, so three reads close together add one to the count, from 2
    // to 3.
    for (int i = 0; i < 3; ++i) {
        calendars.refresh(false);
        ASSERT_TRUE(built());
    }
    ASSERT_TRUE(processEventsUntil([&] { return givenBack == 3; }));
    rested(giveBackDelay * 4);
    waitForBackgroundWork();
    EXPECT_EQ(givenBack, 3);
}

TEST_F(PersonalCalendarsTest, CalendarsCutShortAreNamedInBothLanguagesUntilAReadIsWhole)
{
    store->accessState = CalendarAccess::fullAccess;
    store->calendarList = {calendar("work", "Work"), calendar("home", "Home"), calendar("trips", "Trips")};
    // Deliberately in another order than the titles: cutShort() keeps the store's order, while the
    // notice follows the sorted list, Home before Work. Trips was read whole and is not named.
    store->cutShort = {"work", "home"};
    PersonalCalendars& calendars = make();
    ASSERT_TRUE(built());
    EXPECT_EQ(calendars.cutShort(), (std::vector<std::string>{"work", "home"}));
    // Named in the order the calendars are listed.
    EXPECT_EQ(calendars.cutShortNotice(false),
              QString::fromUtf8("Too many events to read: some events of “Home”, “Work” are not shown."));

    store->cutShort.clear();
    calendars.refresh(false);
    ASSERT_TRUE(built());
    EXPECT_TRUE(calendars.cutShort().empty());
    EXPECT_TRUE(calendars.cutShortNotice(false).isEmpty());
}

// Covers both scripts in the Persian sentence, and the English one, which carries no isolates.
// U+2068 opens an isolate whose direction follows its first strong character and U+2069 closes it;
// both sit inside the quotes, so the quotes keep the direction of the sentence.
TEST_F(PersonalCalendarsTest, PersianCutShortNoticeIsolatesEachNameWithinItsQuotes)
{
    // Unisolated, "Home»، «Work" would make one left-to-right run inside the
    // right-to-left sentence, the quotes between the names carried into it.
    struct Case {
        const char* name;
        std::vector<PersonalCalendar> calendars;
        bool persian;
        const char* notice;
    };
    const Case cases[] = {
        {"Persian, Latin names",
         {calendar("work", "Work"), calendar("home", "Home")},
         true,
         "تعداد رویدادها بیش از حد است؛ برخی رویدادهای «\u2068Home\u2069»، «\u2068Work\u2069» نشان داده "
         "نمی\u200cشوند."},
        {"Persian, Persian names",
         {calendar("work", "کار"), calendar("home", "خانه")},
         true,
         "تعداد رویدادها بیش از حد است؛ برخی رویدادهای «\u2068خانه\u2069»، «\u2068کار\u2069» نشان داده "
         "نمی\u200cشوند."},
        {"English", {calendar("work", "Work"), calendar("home", "Home")}, false,
         "Too many events to read: some events of “Home”, “Work” are not shown."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->accessState = CalendarAccess::fullAccess;
        store->calendarList = c.calendars;
        store->cutShort = {"work", "home"};
        // A new model for each case, since the calendars' titles differ while their identifiers
        // stay the same.
        PersonalCalendars& calendars = make();
        ASSERT_TRUE(built());
        ASSERT_EQ(calendars.cutShort().size(), 2u);
        EXPECT_EQ(calendars.cutShortNotice(c.persian), QString::fromUtf8(c.notice));
    }
}

TEST_F(PersonalCalendarsTest, ZoneChangeClearsAndRebuildsForTheNewZone)
{
    store->accessState = CalendarAccess::fullAccess;
    store->calendarList = {calendar("work", "Work")};
    PersonalCalendars& calendars = make();
    ASSERT_TRUE(built());
    widgets->calls.clear();
    int cleared = 0;
    // Counts only the signals sent while there is no index, so the later one for the rebuilt index
    // adds nothing.
    QObject::connect(&calendars, &PersonalCalendars::dayIndexChanged, [&] { cleared += !calendars.dayIndex(); });

    clock->setZone(TimeZoneID{"America/New_York"});
    // Passes false, yet the widgets reload: the change of zone alone calls for it. The index is
    // cleared before refresh() returns, which is why the count is checked before any event is
    // processed.
    calendars.refresh(false);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(widgets->calls, (std::vector<std::string>{"*"}));
    ASSERT_TRUE(built());
    EXPECT_TRUE(calendars.dayIndex());
    EXPECT_EQ(store->reads.back().zone, TimeZoneID{"America/New_York"});
    EXPECT_EQ(store->readCount(), 2u);

    // The same zone again changes nothing: no reload, the index stays.
    widgets->calls.clear();
    calendars.refresh(false);
    EXPECT_TRUE(widgets->calls.empty());
    EXPECT_TRUE(calendars.dayIndex());
}

TEST_F(PersonalCalendarsTest, TogglingStoresASortedChoiceAndRebuilds)
{
    store->accessState = CalendarAccess::fullAccess;
    store->calendarList = {calendar("work", "Work"), calendar("home", "Home")};
    PersonalCalendars& calendars = make();
    ASSERT_TRUE(built());
    const std::size_t readsBefore = store->readCount();

    // All calendars are chosen at the start, so toggling one takes it out and leaves "home".
    calendars.toggle("work");
    EXPECT_EQ(preferences->stringList("selectedCalendars"), (std::vector<std::string>{"home"}));
    EXPECT_EQ(calendars.selected(), (std::set<std::string>{"home"}));
    ASSERT_TRUE(built());
    EXPECT_EQ(store->readCount(), readsBefore + 1);
    EXPECT_EQ(store->reads.back().calendarIDs, (std::set<std::string>{"home"}));

    // Every calendar off: an empty array (not a missing key), no index, no read.
    widgets->calls.clear();
    // Takes effect within the call: with nothing chosen there is no event read to wait for. The
    // empty array must be stored because a start with no stored choice selects every calendar.
    calendars.toggle("home");
    EXPECT_EQ(preferences->stringList("selectedCalendars"), std::vector<std::string>{});
    EXPECT_TRUE(calendars.selected().empty());
    EXPECT_FALSE(calendars.dayIndex());
    EXPECT_FALSE(calendars.isBuilding());
    EXPECT_EQ(widgets->calls, (std::vector<std::string>{"*"}));

    // Unknown calendars and calendars without access change nothing.
    widgets->calls.clear();
    calendars.toggle("gone");
    // Access is withdrawn without a notice, so toggle() must not go by the status it last read.
    // Otherwise "work" would be stored as the choice.
    store->accessState = CalendarAccess::denied;
    calendars.toggle("work");
    EXPECT_EQ(preferences->stringList("selectedCalendars"), std::vector<std::string>{});
    EXPECT_TRUE(widgets->calls.empty());
}

TEST_F(PersonalCalendarsTest, AnUnsavedChoiceIsSaidUntilAChoiceIsSaved)
{
    store->accessState = CalendarAccess::fullAccess;
    store->calendarList = {calendar("work", "Work"), calendar("home", "Home")};
    PersonalCalendars& calendars = make();
    ASSERT_TRUE(built());
    int changes = 0;
    QObject::connect(&calendars, &PersonalCalendars::errorChanged, [&] { ++changes; });

    // The shared preferences can no longer be written: their lock cannot be taken.
    const auto lock = tirak::FileLock::lockPathFor(preferences->file());
    // A directory in the lock file's place cannot be opened as a lock, so saving fails without
    // touching permissions. The file has to go first, or the directory could not be created under
    // its name.
    std::filesystem::remove(lock);
    std::filesystem::create_directory(lock);
    calendars.toggle("work");
    EXPECT_EQ(calendars.failure(), CalendarFailure::choiceNotSaved());
    EXPECT_EQ(calendars.error(false), "Your choice of calendars could not be saved.");
    EXPECT_EQ(calendars.error(true), QString::fromUtf8("انتخاب تقویم\u200cها ذخیره نشد."));
    EXPECT_GE(changes, 1) << "the settings page rebuilds its switches from what is stored";

    // Removes the empty directory, so the lock can be taken again and the next saved choice clears
    // the failure.
    std::filesystem::remove(lock);
    calendars.toggle("work");
    EXPECT_FALSE(calendars.failure());
    ASSERT_TRUE(built());
}

TEST_F(PersonalCalendarsTest, RefusedAccessShowsThroughTheStatusAndAFailedRequestThroughTheError)
{
    // A refusal is an answer, not a failed request: it changes the status and reloads the widgets
    // but leaves failure() empty.
    store->grantOnRequest = CalendarAccess::denied;
    PersonalCalendars& calendars = make();
    calendars.connectCalendars();
    EXPECT_EQ(calendars.status(), CalendarAccess::denied);
    EXPECT_FALSE(calendars.failure());
    EXPECT_EQ(widgets->calls, (std::vector<std::string>{"*"}));

    // Here the request itself fails, which only the error tells. The next request that succeeds
    // must clear it.
    store->requestFailure = CalendarFailure::settingNotSaved();
    calendars.connectCalendars();
    EXPECT_EQ(calendars.error(false), "The calendar setting could not be saved.");
    EXPECT_EQ(calendars.error(true), QString::fromUtf8("تنظیم تقویم ذخیره نشد."));
    store->requestFailure.reset();
    store->grantOnRequest = CalendarAccess::fullAccess;
    calendars.connectCalendars();
    EXPECT_FALSE(calendars.failure());
    EXPECT_TRUE(calendars.hasFullAccess());
}

TEST_F(PersonalCalendarsTest, LosingAccessDuringABuildDropsItsResult)
{
    store->accessState = CalendarAccess::fullAccess;
    store->calendarList = {calendar("work", "Work")};
    Gate reading;
    store->onRead = [&](const FakeEventStore::Read&, std::stop_token) {
        reading.wait();
        return std::optional<std::vector<SharedEvent>>(std::vector<SharedEvent>{event("late", clock->now())});
    };
    PersonalCalendars& calendars = make();
    // Access has to be lost after the read began, so the test waits until the read is held at the
    // gate.
    ASSERT_TRUE(reading.waitForWaiters(1));
    store->accessState = CalendarAccess::denied;
    reading.open();
    // No notice was sent, so the loss is found when the build's result arrives. The event "late"
    // must then be dropped and the list already read must be emptied.
    ASSERT_TRUE(processEventsUntil([&] { return calendars.status() == CalendarAccess::denied; }));
    EXPECT_FALSE(calendars.dayIndex());
    EXPECT_TRUE(calendars.calendars().empty());
}

} // namespace
} // namespace tirak
