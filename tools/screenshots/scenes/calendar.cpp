// The calendar pages on 12 Farvardin 1405, a public holiday with personal
// events (one titled in the other language's script), due tasks and the
// day's prices: the calendar page, the panel's calendar tab, the month jump
// and the date converter; the page and the panel again with calendars whose
// reads were cut short, named in both scripts; the page with nine calendar
// files that name no colour, read by the real store; and the page on the
// next day, picked after the long 12th was scrolled to its end.

#include "tools/screenshots/Scene.h"
#include "tools/screenshots/SceneState.h"
#include "tools/screenshots/SceneStandIns.h"

#include "TirakApp/calendar/AgendaContent.h"
#include "TirakApp/calendar/CalendarPage.h"
#include "TirakApp/calendar/ConverterPage.h"
#include "TirakApp/fields/DateFields.h"
#include "TirakApp/calendar/DayPricesSlot.h"
#include "TirakApp/calendar/MonthJumpView.h"
#include "TirakApp/calendar/StatusCalendar.h"
#include "TirakApp/calendars/PersonalEventStore.h"
#include "TirakApp/campaigns/AppCampaignBanner.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/style/DesktopSurfaces.h"
#include "TirakApp/style/LayeredView.h"
#include "TirakCore/views/history/CalendarMarketSummaryView.h"
#include "TirakCore/views/prices/PriceFixture.h"
#include "TirakCore/calendar/CivilDay.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThreadPool>

#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#include <utility>

namespace tirak::screenshots {
namespace {

// Dereferences the result unchecked, so it is only for dates known to exist, such as the constants
// in this file.
CivilDay day(int y, int m, int d) { return *CivilDay::validated(y, m, d); }

// One calendar with a day trip and a meeting on the pictured day; with
// `cutShort`, two more (one titled in Persian) and every read cut short.
class SampleEvents final : public PersonalEventStore {
public:
    // `persian` picks the event titles, while `cutShort` changes both the list of calendars and
    // what readNamingCutShort reports.
    explicit SampleEvents(bool persian, bool cutShort = false) : persian_(persian), cutShort_(cutShort) {}
    CalendarAccess access() const override { return CalendarAccess::fullAccess; }
    std::vector<PersonalCalendar> calendars() const override
    {
        // Without cutShort_ the loop stops after its first entry, so the list holds only "home";
        // with it, all three calendars are listed.
        std::vector<PersonalCalendar> list;
        for (const auto& [id, title] : {std::pair("home", "Home"), std::pair("work", "Work Projects"),
                                        std::pair("trips", "سفرها")}) {
            PersonalCalendar calendar;
            calendar.identifier = id;
            calendar.title = title;
            list.push_back(calendar);
            if (!cutShort_)
                break;
        }
        return list;
    }
    // Takes the events from read() and adds the calendars whose reads count as cut short: every
    // calendar asked for when cutShort_ is set, else none. The events themselves are complete
    // either way.
    std::optional<PersonalAgenda::Reading> readNamingCutShort(const CivilDay& from, const CivilDay& through,
                                                              const std::set<std::string>& calendarIDs,
                                                              const TimeZoneID& zone, std::stop_token stop) const override
    {
        auto events = read(from, through, calendarIDs, zone, std::move(stop));
        // An empty optional is a failed read, which differs from a read that found no events, so
        // it is passed on as it is.
        if (!events)
            return std::nullopt;
        std::vector<std::string> cut;
        // The names are those the caller asked for, not those calendars() lists, so a calendar
        // left out of the request is not reported.
        if (cutShort_)
            cut = {calendarIDs.begin(), calendarIDs.end()};
        return PersonalAgenda::Reading{std::move(*events), std::move(cut)};
    }
    std::optional<CalendarFailure> requestAccess() override { return std::nullopt; }
    // Ignores the asked range and calendars and returns the same three events each time, all in
    // "home". The caller therefore also gets the dentist's visit on the 20th when it asks for the
    // 12th alone.
    std::optional<std::vector<SharedEvent>> read(const CivilDay&, const CivilDay&, const std::set<std::string>&,
                                                 const TimeZoneID& zone, std::stop_token) const override
    {
        const CivilDay target = day(1405, 1, 12);
        const DateInterval interval = target.interval(zone);
        // Counted from the day's start in the caller's zone: 10 hours after midnight, so the call
        // runs from 10:00 to 10:45.
        const Date meeting = interval.start + std::chrono::hours(10);
        // The trip ends where the 14th starts, so it covers the whole of the 12th and the 13th and
        // nothing of the 14th.
        return std::vector<SharedEvent>{
            SharedEvent("trip", persian_ ? "سفر به شمال" : "Trip to the north", interval.start,
                        day(1405, 1, 14).interval(zone).start, true, "34A853", std::string("home"), zone),
            // A title in the other language's script, as a shared calendar brings.
            SharedEvent("call", persian_ ? "Family call" : "تماس با خانواده", meeting, meeting + std::chrono::minutes(45),
                        false, "5856D6", std::string("home"), zone),
            SharedEvent("dentist", persian_ ? "دندان\u200cپزشکی" : "Dentist",
                        day(1405, 1, 20).interval(zone).start + std::chrono::hours(16),
                        day(1405, 1, 20).interval(zone).start + std::chrono::hours(17), false, "E8710A",
                        std::string("home"), zone),
        };
    }
    // The events never change, so the callback is dropped and every subscriber can get the same
    // token.
    Token subscribe(std::function<void()>) override { return 1; }
    void unsubscribe(Token) override {}

private:
    bool persian_;
    bool cutShort_;
};

// Nine calendar files that name no colour, each with an event on the pictured
// day, read by the store the application reads the desktop's calendars with.
class NineCalendarFiles final : public PersonalEventStore {
public:
    // Writes c1.ics to c9.ics into the temporary folder. The members are built before this body
    // runs, so files_ already exists by then and the files have to be in place before the first
    // read, not before the store.
    explicit NineCalendarFiles(bool persian)
    {
        // Turns on read access in the preferences that files_ was given, in place of a user's
        // consent.
        preferences_->set(CalendarStore::readAccessKey, true);
        const char* titles[][2] = {{"Home", "خانه"},       {"Work", "کار"},        {"Family", "خانواده"},
                                   {"Gym", "باشگاه"},      {"Birthdays", "تولدها"}, {"School", "مدرسه"},
                                   {"Trips", "سفرها"},     {"Club", "انجمن"},      {"Doctor", "پزشک"}};
        for (int i = 0; i < 9; ++i) {
            const std::string title = titles[i][persian ? 1 : 0];
            // From 08:00 every hour and a half.
            const int minutes = 8 * 60 + 90 * i;
            // Hours, minutes and two fixed zeros for the seconds: six characters and the closing
            // null fit in eight. The second file has 480 + 90 = 570 minutes, which gives 093000;
            // the ninth has 1200, which gives 200000.
            char start[8];
            std::snprintf(start, sizeof start, "%02d%02d00", minutes / 60, minutes % 60);
            QFile file(folder_.filePath(QStringLiteral("calendars/c%1.ics").arg(i + 1)));
            // Opening a file for writing does not create its folder, so the folder is made first;
            // on later rounds it is already there.
            QDir().mkpath(QFileInfo(file).path());
            if (!file.open(QIODevice::WriteOnly))
                continue;
            // 1 April 2026 is 12 Farvardin 1405, the pictured day. The date is plain text here, so
            // it has to be changed by hand if that day moves. iCalendar lines end in CRLF, and
            // each event has a UID of its own, e0 to e8.
            const std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:" + title +
                                     "\r\nBEGIN:VEVENT\r\nUID:e" + std::to_string(i) +
                                     "\r\nDTSTART;TZID=Asia/Tehran:20260401T" + start +
                                     "\r\nDURATION:PT45M\r\nSUMMARY:" + title +
                                     "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
            file.write(text.data(), static_cast<qint64>(text.size()));
        }
    }
    // From here on the questions go to the real store, so the pictures show its own reading of the
    // files, including what it does about the missing colours.
    CalendarAccess access() const override { return files_.access(); }
    std::vector<PersonalCalendar> calendars() const override { return files_.calendars(); }
    std::optional<CalendarFailure> requestAccess() override { return files_.requestAccess(); }
    std::optional<std::vector<SharedEvent>> read(const CivilDay& from, const CivilDay& through,
                                                 const std::set<std::string>& calendarIDs, const TimeZoneID& zone,
                                                 std::stop_token stop) const override
    {
        return files_.read(from, through, calendarIDs, zone, std::move(stop));
    }
    // Forwarded as well because the base class has a version of its own, which TwoLongDays relies
    // on; without this the real store's answer would not be used.
    std::optional<PersonalAgenda::Reading> readNamingCutShort(const CivilDay& from, const CivilDay& through,
                                                              const std::set<std::string>& calendarIDs,
                                                              const TimeZoneID& zone, std::stop_token stop) const override
    {
        return files_.readNamingCutShort(from, through, calendarIDs, zone, std::move(stop));
    }
    // The files are written once, in the constructor, so there is no change to tell subscribers
    // about.
    Token subscribe(std::function<void()>) override { return 1; }
    void unsubscribe(Token) override {}

private:
    // The order of these members matters: the preferences lie in the folder, and files_ takes
    // paths in the folder and a reference to the preferences. They are built in this order and
    // destroyed in reverse, so nothing outlives what it uses.
    QTemporaryDir folder_;
    std::unique_ptr<Preferences> preferences_ =
        std::make_unique<Preferences>(folder_.filePath(QStringLiteral("shared.json")).toStdString());
    // The store's own data and the calendar files get separate folders, next to shared.json.
    CalendarFilesStore files_{{folder_.filePath(QStringLiteral("data")).toStdString(),
                               {folder_.filePath(QStringLiteral("calendars")).toStdString()}},
                              *preferences_};
};

// Forty short meetings every quarter of an hour on the pictured day and the next.
class TwoLongDays final : public PersonalEventStore {
public:
    CalendarAccess access() const override { return CalendarAccess::fullAccess; }
    std::vector<PersonalCalendar> calendars() const override
    {
        PersonalCalendar calendar;
        // The events below carry the same identifier, which ties them to this calendar.
        calendar.identifier = "home";
        calendar.title = "Home";
        return {calendar};
    }
    std::optional<CalendarFailure> requestAccess() override { return std::nullopt; }
    // Returns all eighty events whatever range or calendars are asked for.
    std::optional<std::vector<SharedEvent>> read(const CivilDay&, const CivilDay&, const std::set<std::string>&,
                                                 const TimeZoneID& zone, std::stop_token) const override
    {
        std::vector<SharedEvent> events;
        for (const int d : {12, 13})
            for (int i = 0; i < 40; ++i) {
                // The first meeting starts 60 minutes into the day, at 01:00; the last, with i =
                // 39, starts at 60 + 585 = 645 minutes, at 10:45, and ends at 11:00. Each one
                // starts as the one before it ends, so none overlap.
                const Date start = day(1405, 1, d).interval(zone).start + std::chrono::minutes(60 + 15 * i);
                // The day is part of the identifier, as in m12-0 and m13-0, so the two days share
                // none. The titles differ too, "Meeting" on the 12th and "Call" on the 13th, which
                // shows in the picture which day is drawn.
                events.emplace_back("m" + std::to_string(d) + "-" + std::to_string(i),
                                    (d == 12 ? "Meeting " : "Call ") + std::to_string(i + 1), start,
                                    start + std::chrono::minutes(15), false, "1E88E5", std::string("home"), zone);
            }
        return events;
    }
    Token subscribe(std::function<void()>) override { return 1; }
    void unsubscribe(Token) override {}
};

// The application state of the pictures, owned by the scene's outer widget;
// its personal events from `events`, else the sample ones.
AppState& sampleState(const SceneContext& c, QWidget& owner, bool cutShort = false,
                      std::shared_ptr<PersonalEventStore> events = nullptr)
{
    SceneStateOptions options;
    // Runs inside makeSceneState, while `c` is still there. Two tasks fall on the pictured day,
    // one of them done, and the third falls on the 24th.
    options.tasks = [&c](TaskBoardStore& board) {
        board.add(c.persian() ? "خرید هدیهٔ تولد" : "Buy a birthday present", TaskColumn::todo, day(1405, 1, 12));
        board.add(c.persian() ? "پرداخت قبض برق" : "Pay the electricity bill", TaskColumn::done, day(1405, 1, 12));
        board.add(c.persian() ? "تمدید گذرنامه" : "Renew the passport", TaskColumn::inProgress, day(1405, 1, 24));
    };
    // A store passed in wins, and `cutShort` then has no effect; it only reaches the sample
    // events.
    options.events = events ? std::move(events) : std::make_shared<SampleEvents>(c.persian(), cutShort);
    // The favourite cards show the same market as the day's prices.
    options.prices = [&c](PriceModel::Dependencies& prices) {
        // The snapshots are made for the scene's fixed time and read with the scene's clock, so
        // their age does not depend on when the tool runs.
        prices.clock = c.clock;
        const auto snapshots = pricefixture::snapshots(c.now);
        prices.initial = snapshots->crypto;
        prices.initialFiat = snapshots->fiat;
    };

    CalendarMarketSummaryModel::Options dayPrices;
    dayPrices.clock = c.clock;
    // Captures nothing, so it can be kept and called after this function has returned. It answers
    // any day with the same prices.
    dayPrices.fetch = [](const CivilDay&, const std::vector<MarketInstrument>& items, std::stop_token) {
        using Value = CalendarMarketPrices::Value;
        const std::map<std::string, Value> sample{
            // Six weeks before the fixture's live prices, a little below them.
            {"USD", Value{*Decimal::parse("97850"), "IRT", Value::Method::average}},
            {"EUR", Value{*Decimal::parse("114300"), "IRT", Value::Method::average}},
            {"AED", Value{*Decimal::parse("26640"), "IRT", Value::Method::average}},
            {"USDT", Value{*Decimal::parse("97950"), "IRT", Value::Method::average}},
            {"ETH", Value{*Decimal::parse("3712.4"), "USDT", Value::Method::average}},
            {"EMAMI", Value{*Decimal::parse("81900000"), "IRT", Value::Method::average}},
            {"GOLD18K", Value{*Decimal::parse("8160000"), "IRT", Value::Method::average}},
            {"BTC", Value{*Decimal::parse("96210.5"), "USDT", Value::Method::average}},
            {"XAU", Value{*Decimal::parse("2598.4"), "USD", Value::Method::close}},
        };
        // Only instruments in the sample get a price; any other is left out of the answer rather
        // than given a zero.
        CalendarMarketPrices::Prices prices;
        for (const MarketInstrument& item : items)
            if (const auto it = sample.find(item.id()); it != sample.end())
                prices.emplace(item, it->second);
        return prices;
    };
    // These options are shared by all slots, not held by the state, so they are set before any
    // page is built, and each new picture replaces those of the last.
    DayPricesSlot::options() = dayPrices;

    AppState& state = *makeSceneState(c, owner, options).state;
    CalendarNavigation navigation(day(1405, 1, 12));
    state.setCalendarNavigation(navigation);
    // The navigation is set first, so the refresh already works for the pictured day.
    state.calendars().refresh(false);
    // A limit for the wait: after ten seconds the state is returned as it stands, so a build that
    // never ends cannot hang the tool.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((state.calendars().isBuilding() || !state.calendars().dayIndex())
           && std::chrono::steady_clock::now() < deadline) {
        // The application's event loop is not running yet, so this wait has to handle events
        // itself or results sent to the main thread would never arrive. The short sleep leaves
        // time to the worker threads.
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return state;
}

// Shown once so the day-prices panels load their (immediate) prices.
void settle(const SceneContext& c, QWidget& outer, QSize size)
{
    showScene(c, outer, size);
    // Looks the views up afresh on each call, so panels created while events are handled are
    // counted too.
    const auto loading = [&] {
        for (const auto* view : outer.findChildren<CalendarMarketSummaryView*>())
            if (view->model().state().loading)
                return true;
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The body runs once before the first check, which gives the panels a chance to start loading;
    // a check made first could find nothing loading and stop too early.
    do {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (loading() && std::chrono::steady_clock::now() < deadline);
    // The rows arrive through the event loop, then the layouts follow.
    for (int turn = 0; turn < 20; ++turn) {
        // Twenty short rounds, because rows that arrive in one round can ask for a layout that is
        // only done in a later one.
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Makes a banner slot that needs no server: NoBannerOffers answers at once with no offer, and
// StillTimers keep the banner from moving on. `parent` owns the slot.
QWidget* houseBanner(const SceneContext& c, bool persian, QWidget* parent)
{
    auto* slot = new AppCampaignBanner(BannerPlacement::calendar, persian, std::make_shared<NoBannerOffers>(), c.clock,
                                       std::make_shared<StillTimers>(), parent);
    slot->setDefaultBannerEnabled(true);
    // No window or network monitor reports to this slot, so both conditions are set by hand.
    slot->model().setConnected(true);
    slot->model().setWindowVisible(true);
    return slot;
}

// Builds the whole calendar page over its scenery. The state comes first, since the page takes a
// reference to it, and the widget is returned already shown and settled, which anotherDay builds
// on.
std::unique_ptr<QWidget> calendarPage(const SceneContext& c, QSize size, bool cutShort = false,
                                      std::shared_ptr<PersonalEventStore> events = nullptr)
{
    auto outer = std::make_unique<QWidget>();
    AppState& state = sampleState(c, *outer, cutShort, std::move(events));
    auto* root = new LayeredView(outer.get());
    root->addLayer(new WorkspaceBackdrop(false));
    root->addLayer(new SceneryView(IranScene::damavand, false));
    // The context is copied into the factory, so the page can call it later without relying on the
    // caller's reference.
    root->addLayer(new CalendarPage(state, [c](bool persian, QWidget* parent) { return houseBanner(c, persian, parent); }));
    root->resize(size);
    settle(c, *outer, size);
    return outer;
}

// The long 12th scrolled to its end, then the 13th picked.
std::unique_ptr<QWidget> anotherDay(const SceneContext& c, QSize size)
{
    // calendarPage returns only after settling, so the agenda of the 12th is already filled and
    // has a length to scroll.
    std::unique_ptr<QWidget> outer = calendarPage(c, size, false, std::make_shared<TwoLongDays>());
    auto* page = outer->findChild<CalendarPage*>();
    QScrollArea* column = nullptr;
    // Climbs from the agenda through its parents to the nearest scroll area. The steps below rely
    // on the agenda sitting inside one.
    for (QWidget* above = page->agenda(); above && !column; above = above->parentWidget())
        column = qobject_cast<QScrollArea*>(above);
    for (int turn = 0; turn < 40; ++turn) {
        // The maximum is read again in each round, as it can grow while the rows are still being
        // laid out; a single jump could stop short of the end.
        column->verticalScrollBar()->setValue(column->verticalScrollBar()->maximum());
        QApplication::processEvents();
    }
    // The state is a child of the outer widget, so it can be found there without being handed
    // through calendarPage. The day changes only after the scrolling, as the picture is about what
    // the column does then.
    outer->findChild<AppState*>()->setCalendarNavigation(CalendarNavigation(day(1405, 1, 13)));
    settle(c, *outer, size);
    return outer;
}

// The panel's calendar tab over the compact backdrop, with the same state as the page, so both
// show the same day and events.
std::unique_ptr<QWidget> panelCalendar(const SceneContext& c, bool cutShort = false)
{
    auto outer = std::make_unique<QWidget>();
    AppState& state = sampleState(c, *outer, cutShort);
    auto* root = new LayeredView(outer.get());
    root->addLayer(new WorkspaceBackdrop(true));
    auto* panel = new StatusCalendar(state);
    // The inset leaves a gap above the calendar, which has no tab bar over it here.
    panel->setContentsMargins(0, 14, 0, 0);
    root->addLayer(panel);
    root->resize(520, 672);
    settle(c, *outer, {520, 672});
    return outer;
}

std::unique_ptr<QWidget> monthJump(const SceneContext& c)
{
    auto outer = std::make_unique<QWidget>();
    AppState& state = sampleState(c, *outer);
    auto* popup = new MonthJumpPopup(outer.get());
    // As a plain child widget the popup is drawn together with `outer`; as a window of its own it
    // would be missing from the picture.
    popup->setWindowFlags(Qt::Widget);
    // Started before the size is asked for, so that sizeHint() can take the filled view into
    // account.
    popup->view()->start(state.calendarNavigation(), c.persian());
    popup->move(10, 10);
    popup->resize(popup->sizeHint());
    return outer;
}

// The converter page, on the selected day or, with `pastTheEdge`, with 1/1/1 typed into its
// fields. It is returned unshown, and main.cpp shows it.
std::unique_ptr<QWidget> converter(const SceneContext& c, bool pastTheEdge = false)
{
    auto outer = std::make_unique<QWidget>();
    AppState& state = sampleState(c, *outer);
    auto* root = new LayeredView(outer.get());
    root->addLayer(new WorkspaceBackdrop(false));
    root->addLayer(new SceneryView(IranScene::isfahan, false));
    auto* page = new ConverterPage(state);
    root->addLayer(page);
    if (pastTheEdge) {
        // Typed after the page's showing, which starts it from the selected day.
        QMetaObject::invokeMethod(
            page,
            [page] {
                // The queued call waits until events are handled, which main.cpp does after
                // showing the widget; set at once, these texts would be replaced by the selected
                // day. With `page` as its context, the call is dropped if the page is deleted
                // first.
                page->fields()->setTexts(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"));
                // Sent by hand so that the page treats the new texts as typed input.
                Q_EMIT page->fields()->edited();
            },
            Qt::QueuedConnection);
    }
    root->resize(880, 600);
    return outer;
}

// As with the other scenes, the size is given both to the registrar and to the maker. The picture
// is cut to the first and the layout is made for the second, so they have to match.
const SceneRegistrar page{{"calendar-page", {920, 740}, [](const SceneContext& c) { return calendarPage(c, {920, 740}); }}};
const SceneRegistrar narrowPage{
    {"calendar-page-narrow", {600, 900}, [](const SceneContext& c) { return calendarPage(c, {600, 900}); }}};
const SceneRegistrar panel{{"calendar-panel", {520, 672}, [](const SceneContext& c) { return panelCalendar(c); }}};
const SceneRegistrar pageCutShort{
    {"calendar-page-cut-short", {920, 740}, [](const SceneContext& c) { return calendarPage(c, {920, 740}, true); }}};
const SceneRegistrar panelCutShort{
    {"calendar-panel-cut-short", {520, 672}, [](const SceneContext& c) { return panelCalendar(c, true); }}};
const SceneRegistrar nineCalendars{{"calendar-page-nine-calendars", {920, 740}, [](const SceneContext& c) {
                                         // A new store for each picture, so each one writes its
                                         // own nine files and removes them when the store goes.
                                         return calendarPage(c, {920, 740}, false,
                                                             std::make_shared<NineCalendarFiles>(c.persian()));
                                     }}};
const SceneRegistrar pageAnotherDay{
    {"calendar-page-another-day", {920, 740}, [](const SceneContext& c) { return anotherDay(c, {920, 740}); }}};
const SceneRegistrar jump{{"calendar-month-jump", {255, 215}, [](const SceneContext& c) { return monthJump(c); }}};
const SceneRegistrar dateConverter{{"converter-page", {880, 600}, [](const SceneContext& c) { return converter(c); }}};
// The same maker as dateConverter, with the typed date added.
const SceneRegistrar converterEdge{
    {"converter-page-edge", {880, 600}, [](const SceneContext& c) { return converter(c, true); }}};

} // namespace
} // namespace tirak::screenshots
