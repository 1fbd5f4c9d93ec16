#pragma once

// The user's own calendars: access, the list of calendars, the user's choice
// (kept under "selectedCalendars" in the shared preferences, where the widgets
// read it too) and the index of personal events over the 42 days of the
// anchor month's grid, built on the thread pool. It also decides when every
// widget timeline must be rebuilt because the personal events they show may
// have changed.
//
// Lives on the GUI thread; every property has its own change signal.

#include "TirakApp/calendars/PersonalEventStore.h"
#include "TirakApp/state/AppClock.h"
#include "TirakApp/widgets/WidgetReloads.h"
#include "TirakCore/events/EventDayIndex.h"
#include "TirakCore/platform/Preferences.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace tirak {

class PersonalCalendars : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool readFailed READ readFailed NOTIFY readFailedChanged)

public:
    static constexpr const char* selectionKey = "selectedCalendars";
    static constexpr const char* legacyAgendaFile = "agenda.json";

    struct Dependencies {
        std::shared_ptr<PersonalEventStore> store;
        Preferences* preferences = nullptr; // holds the choice; must outlive the object
        std::shared_ptr<WidgetReloads> widgets;
        std::shared_ptr<AppClock> clock = AppClock::system();
        std::optional<std::filesystem::path> sharedDirectory; // where the legacy agenda file may lie
        // Store notices within this time make one refresh (an editor saving a file sends many).
        std::chrono::milliseconds noticeDelay{300};
        // The heap that large reads freed is given back (`giveBack`, on the pool) once no read has
        // begun or ended for this long: the release slows every thread of the process while it
        // runs, so not while the user steps through months or opens the panel.
        std::chrono::milliseconds giveBackDelay{3000};
        std::function<void()> giveBack;

        static Dependencies production(std::shared_ptr<WidgetReloads> widgets, std::shared_ptr<AppClock> clock);
    };

    explicit PersonalCalendars(Dependencies dependencies, QObject* parent = nullptr);
    ~PersonalCalendars() override;

    // Sorted by title, digits by value; empty without full access. Read off
    // the GUI thread: empty too until the first read since access arrives.
    const std::vector<PersonalCalendar>& calendars() const { return calendars_; }
    // True once the list was read since access was granted.
    bool listKnown() const { return listKnown_; }
    CalendarAccess status() const { return status_; }
    bool hasFullAccess() const { return status_ == CalendarAccess::fullAccess; }
    // The access the store grants now, which may have changed since the last refresh.
    CalendarAccess storeAccess() const { return deps_.store->access(); }
    const std::set<std::string>& selected() const { return selected_; }
    // None until built, and while a changed choice, zone or access is rebuilding.
    const std::optional<EventDayIndex>& dayIndex() const { return dayIndex_; }
    std::vector<SharedEvent> events(const CivilDay& day) const;
    // The last failed request, added source or saved choice; none after a success.
    const std::optional<CalendarFailure>& failure() const { return failure_; }
    // Its text in the language; empty when none.
    QString error(bool fa) const;
    // True when the newest read of the events failed; the previous index stays.
    bool readFailed() const { return readFailed_; }
    // The calendars whose events the index could not hold whole (too many to read at once).
    const std::vector<std::string>& cutShort() const { return cutShort_; }
    // The sentence the agendas show for them; empty when there are none.
    QString cutShortNotice(bool persian) const;
    static QString readFailedText(bool fa);

    // A day of the month whose grid is indexed; only AppState moves it.
    const CivilDay& anchor() const { return anchor_; }
    void setAnchor(const CivilDay& day) { anchor_ = day; }

    // Re-reads access, calendars and choice and starts a new index build.
    void refresh(bool invalidateWidgets);
    // Asks for access to the calendars.
    void connectCalendars();
    // Reads the chosen calendar files and folders too; the calendars they
    // bring are shown at once.
    void addSources(const std::vector<std::filesystem::path>& paths);
    // Adds a calendar to the choice or takes it out.
    void toggle(const std::string& calendarID);

    // True while an index build is on its way.
    bool isBuilding() const { return building_ && building_->readsEvents; }
    // True while the day's events are still being read: a build is on its way
    // and the index held, if any, is of a grid without the day.
    bool eventsPending(const CivilDay& day) const;

    // For the quit, once the event loop has ended: the read under way is
    // asked to stop and its result dropped, and no other begins.
    void stopReading();

Q_SIGNALS:
    void calendarsChanged();
    void statusChanged();
    void selectedChanged();
    void dayIndexChanged();
    void errorChanged();
    void readFailedChanged();
    void cutShortChanged();
    // A build ended and its result (index or failure) was taken.
    void buildEnded();
    // isBuilding() changed; sent once the change is done, the index published.
    void buildingChanged();

private:
    // A read of the list of calendars and then, when some are chosen, of their events.
    struct Build {
        std::uint64_t id = 0;
        std::stop_source stop;
        bool readsEvents = true; // false while the list shown chooses none
        bool invalidates = false; // the list's arrival clears the index and reloads the widgets
    };

    void storeChanged();
    void listArrived(std::uint64_t build, std::vector<PersonalCalendar> calendars, std::set<std::string> choice);
    void buildArrived(std::uint64_t build, std::optional<EventDayIndex> index, std::vector<std::string> cutShort,
                      std::pair<CivilDay, CivilDay> grid);
    void publishCalendars(std::vector<PersonalCalendar> calendars);
    void publishSelected(std::set<std::string> selected);
    void publishDayIndex(std::optional<EventDayIndex> index);
    void setReadFailed(bool failed);
    void publishCutShort(std::vector<std::string> cutShort);
    void setError(std::optional<CalendarFailure> failure);
    void storeChoice(const std::set<std::string>& choice);
    void cancelBuild();
    void reloadWidgets();
    void giveBackWhenIdle();
    void noteBuilding();

    Dependencies deps_;
    std::vector<PersonalCalendar> calendars_;
    bool listKnown_ = false; // calendars_ was read since access was granted
    CalendarAccess status_ = CalendarAccess::notDetermined;
    std::set<std::string> selected_;
    std::optional<EventDayIndex> dayIndex_;
    // The first and last days of the grid dayIndex_ was read for.
    std::optional<std::pair<CivilDay, CivilDay>> indexedGrid_;
    std::optional<CalendarFailure> failure_;
    bool readFailed_ = false;
    std::vector<std::string> cutShort_;
    CivilDay anchor_;
    TimeZoneID displayZone_;
    std::optional<PersonalEventStore::Token> subscription_;
    std::optional<Build> building_;
    bool buildingTold_ = false; // isBuilding() as buildingChanged() last told it
    std::uint64_t buildCounter_ = 0;
    QTimer noticeTimer_;
    QTimer giveBackTimer_;
};

} // namespace tirak
