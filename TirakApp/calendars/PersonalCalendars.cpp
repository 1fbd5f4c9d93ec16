/*
 * Keeps the list of the user's calendars, the chosen ones and an index of their events by day, and
 * signals each when its value changes. Store notices, access requests, added sources and toggles
 * all lead to refresh, which publishes what is already known and then starts a background read.
 * That read reports twice, first the list to listArrived, then the events to buildArrived, and
 * both ignore a report whose id is not that of building_. The background work uses captured copies
 * and reaches the object only through postToMainThread.
 */
#include "TirakApp/calendars/PersonalCalendars.h"

#include "TirakApp/state/MainThread.h"
#include "TirakCore/platform/CalendarStore.h"
#include "TirakCore/storage/SharedSpace.h"

#include <QPointer>
#include <QStringList>

#include <unicode/coll.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <string_view>
#include <system_error>

namespace tirak {

namespace {

namespace fs = std::filesystem;

// Titles in the order a file browser shows names: the user's locale, case
// ignored at first, runs of digits by value. Equal titles keep the store's order.
void sortByTitle(std::vector<PersonalCalendar>& calendars)
{
    // The C locale reads as en_US_POSIX, whose order puts every capital first: use the root order there.
    icu::Locale locale = icu::Locale::getDefault();
    if (std::string_view(locale.getVariant()) == "POSIX" || std::string_view(locale.getLanguage()).empty())
        locale = icu::Locale::getRoot();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    // Without a collator the titles are compared byte by byte, so the list still has a fixed
    // order.
    if (U_FAILURE(status) || !collator) {
        std::stable_sort(calendars.begin(), calendars.end(),
                         [](const PersonalCalendar& a, const PersonalCalendar& b) { return a.title < b.title; });
        return;
    }
    // With digits compared by value, "Team 2" comes before "Team 10". Secondary strength ignores
    // case but still tells accents apart; "work" and "Work" thus compare equal and the stable sort
    // leaves them as they came.
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    collator->setStrength(icu::Collator::SECONDARY);
    std::stable_sort(calendars.begin(), calendars.end(), [&](const PersonalCalendar& a, const PersonalCalendar& b) {
        UErrorCode error = U_ZERO_ERROR;
        return collator->compare(icu::UnicodeString::fromUTF8(a.title), icu::UnicodeString::fromUTF8(b.title),
                                 error) == UCOL_LESS;
    });
}

// The chosen calendars of `calendars`: the stored choice, or all of them without one.
std::set<std::string> choiceOf(const std::vector<PersonalCalendar>& calendars,
                               const std::optional<std::vector<std::string>>& stored)
{
    // The loop runs over the existing calendars, so a stored identifier whose calendar is gone
    // drops out: calendars a and b with a stored a and x give just a. A stored empty list means
    // none chosen, which differs from no stored list, where all are.
    std::set<std::string> choice;
    for (const auto& calendar : calendars)
        if (!stored || std::find(stored->begin(), stored->end(), calendar.identifier) != stored->end())
            choice.insert(calendar.identifier);
    return choice;
}

} // namespace

// The preferences are a plain pointer to the shared defaults and are not owned here. The delays
// are left as the structure presets them.
PersonalCalendars::Dependencies PersonalCalendars::Dependencies::production(std::shared_ptr<WidgetReloads> widgets,
                                                                           std::shared_ptr<AppClock> clock)
{
    Dependencies dependencies;
    dependencies.store = CalendarFilesStore::ofThisProcess();
    dependencies.preferences = &SharedSpace::defaults();
    dependencies.widgets = std::move(widgets);
    dependencies.clock = std::move(clock);
    dependencies.sharedDirectory = SharedSpace::directory();
    dependencies.giveBack = &CalendarStore::giveBackFreedMemory;
    return dependencies;
}

// The later members read the clock through deps_, because the parameter has been moved from by
// then. The anchor is the day of construction, and its month decides which grid of days refresh
// reads.
PersonalCalendars::PersonalCalendars(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , deps_(std::move(dependencies))
    , anchor_(CivilDay::from(deps_.clock->now(), deps_.clock->zone()))
    , displayZone_(deps_.clock->zone())
{
    status_ = deps_.store->access();

    if (deps_.sharedDirectory) {
        const fs::path legacy = *deps_.sharedDirectory / legacyAgendaFile;
        std::error_code error;
        // The link itself is examined, not its target, so a dangling link under this name is found
        // and removed as well.
        if (fs::exists(fs::symlink_status(legacy, error))) {
            fs::remove(legacy, error); // a failed removal changes nothing for the widgets
            reloadWidgets();
        }
    }

    noticeTimer_.setSingleShot(true);
    noticeTimer_.setInterval(deps_.noticeDelay);
    connect(&noticeTimer_, &QTimer::timeout, this, [this] { refresh(true); });
    giveBackTimer_.setSingleShot(true);
    giveBackTimer_.setInterval(deps_.giveBackDelay);
    connect(&giveBackTimer_, &QTimer::timeout, this, [this] {
        // A read on its way restarts the wait once it ends.
        if (building_ || !deps_.giveBack) return;
        runInBackground(deps_.giveBack, -1);
    });
    // The notice does no work of its own but goes through postToMainThread, since a QTimer may
    // only be started from its own thread. The QPointer turns null when this object is destroyed,
    // so the callback holds no dangling pointer.
    subscription_ = deps_.store->subscribe([self = QPointer<PersonalCalendars>(this)] {
        postToMainThread(self, [](PersonalCalendars& calendars) { calendars.storeChanged(); });
    });

    // The status was read just above, so refresh sees no change in it. Access already refused at
    // the start is passed on as a reason to reload the widgets; access not yet asked for is not.
    const bool refused = status_ != CalendarAccess::notDetermined && status_ != CalendarAccess::fullAccess;
    refresh(refused);
}

PersonalCalendars::~PersonalCalendars()
{
    // Notices are ended before the running read is told to stop.
    if (subscription_) deps_.store->unsubscribe(*subscription_);
    cancelBuild();
}

std::vector<SharedEvent> PersonalCalendars::events(const CivilDay& day) const
{
    if (!dayIndex_) return {};
    return dayIndex_->events(day);
}

// A running wait is not restarted, so a steady stream of notices cannot put the refresh off for
// ever; it comes one delay after the first.
void PersonalCalendars::storeChanged()
{
    // The first notice of a burst starts the wait; the rest ride along.
    if (!noticeTimer_.isActive()) noticeTimer_.start();
}

void PersonalCalendars::reloadWidgets()
{
    if (deps_.widgets) deps_.widgets->reloadAllTimelines();
}

// The worker holds a token that shares the stop state, so it still sees the request after
// building_ is gone. Clearing building_ also makes reports already posted fail their check.
void PersonalCalendars::cancelBuild()
{
    if (building_) building_->stop.request_stop();
    building_.reset();
}

// A refresh still waiting is dropped along with the running read, while the published calendars
// and events stay as they are. The subscription stays too, so a later store notice starts reading
// again.
void PersonalCalendars::stopReading()
{
    noticeTimer_.stop();
    giveBackTimer_.stop();
    cancelBuild();
    noteBuilding();
}

bool PersonalCalendars::eventsPending(const CivilDay& day) const
{
    // The grid is not cleared along with the index, so it counts only while an index exists.
    // During a re-read, a day covered by the old index is not pending, because its events can
    // still be shown; both ends of the grid are included.
    const bool indexed = dayIndex_ && indexedGrid_ && indexedGrid_->first <= day && day <= indexedGrid_->second;
    return isBuilding() && !indexed;
}

// The value last announced is remembered, so replacing one read with another inside refresh, where
// the state is busy before and after, emits nothing.
void PersonalCalendars::noteBuilding()
{
    if (isBuilding() == buildingTold_) return;
    buildingTold_ = isBuilding();
    Q_EMIT buildingChanged();
}

void PersonalCalendars::giveBackWhenIdle()
{
    // Starting a running timer begins its wait anew, so the delay counts from the read that ended
    // last.
    if (deps_.giveBack) giveBackTimer_.start();
}

// The flag asks for a widget reload even when nothing compared here has changed, as after a store
// notice, where the events themselves may differ. The old read is cancelled first so that it
// cannot report into the new state.
void PersonalCalendars::refresh(bool invalidateWidgets)
{
    cancelBuild();
    const CalendarAccess oldStatus = status_;
    const CalendarAccess newStatus = deps_.store->access();
    const TimeZoneID zone = deps_.clock->zone();
    const bool zoneChanged = zone != displayZone_;
    if (status_ != newStatus) {
        status_ = newStatus;
        Q_EMIT statusChanged();
    }
    displayZone_ = zone;

    if (newStatus != CalendarAccess::fullAccess) {
        // Without full access everything published is emptied. Forgetting the list also makes the
        // next one count as the first, which is announced even if it is empty.
        listKnown_ = false;
        publishCalendars({});
        publishSelected({});
        publishDayIndex(std::nullopt);
        setReadFailed(false);
        publishCutShort({});
        if (newStatus != oldStatus || invalidateWidgets) reloadWidgets();
        noteBuilding();
        return;
    }

    // The list of calendars is read with the events, off the GUI thread. Until
    // it arrives the choice is taken over the list shown, which is the one
    // read last (none since access was granted: the list's arrival decides).
    const auto stored =
        deps_.preferences ? deps_.preferences->stringList(selectionKey) : std::optional<std::vector<std::string>>();
    // The index sorts events into days by time zone, so a new zone outdates it just as a change of
    // access does.
    const bool dependenciesChanged = zoneChanged || newStatus != oldStatus;
    bool readsEvents = true;
    if (listKnown_) {
        std::set<std::string> choice = choiceOf(calendars_, stored);
        const bool choiceChanged = choice != selected_;
        publishSelected(choice);
        if (!choiceChanged && !dependenciesChanged) {
            // Nothing the index depends on changed: the old one stays until the new one is in.
            if (invalidateWidgets) reloadWidgets();
        } else {
            // The old index is withdrawn at once, or events of a calendar just switched off would
            // stay visible until the read ends.
            publishDayIndex(std::nullopt);
            reloadWidgets();
        }
        // With nothing chosen there are no events to wait for, but the read below still goes ahead
        // because the list of calendars may have changed.
        if (choice.empty()) {
            publishDayIndex(std::nullopt);
            setReadFailed(false);
            publishCutShort({});
            readsEvents = false;
        }
    }

    const std::vector<CivilDay> grid = anchor_.monthGrid();
    const CivilDay from = grid.front();
    const CivilDay through = grid.back();
    Build build;
    build.id = ++buildCounter_;
    build.readsEvents = readsEvents;
    // While no list is known the choice cannot be compared, so the duty to drop the index and
    // reload is handed to listArrived. With a known list it has been done above.
    build.invalidates = !listKnown_ && (dependenciesChanged || invalidateWidgets);
    // The token and the id are taken before the build is moved into building_; a moved-from stop
    // source no longer has a state to hand out a token for.
    const std::stop_token stop = build.stop.get_token();
    const std::uint64_t id = build.id;
    building_ = std::move(build);
    giveBackTimer_.stop();
    runInBackground(
        [self = QPointer<PersonalCalendars>(this), store = deps_.store, from, through, stored, zone, stop, id] {
            std::vector<PersonalCalendar> calendars = store->calendars();
            sortByTitle(calendars);
            std::set<std::string> choice = choiceOf(calendars, stored);
            // A cancelled read ends here without a report. The check on arrival is still needed,
            // as the stop can come after the report has been posted.
            if (stop.stop_requested()) return;
            postToMainThread(self, [id, calendars, choice](PersonalCalendars& model) mutable {
                model.listArrived(id, std::move(calendars), std::move(choice));
            });
            // For an empty choice the first report is the only one, and listArrived closes the
            // build itself.
            if (choice.empty()) return;

            std::optional<PersonalAgenda::Reading> reading = store->readNamingCutShort(from, through, choice, zone, stop);
            if (!stop.stop_requested()) {
                std::optional<EventDayIndex> index;
                std::vector<std::string> cutShort;
                // A failed read leaves the index empty, and that is how buildArrived tells it from
                // a successful read without events.
                if (reading) {
                    index.emplace(reading->events, from, through, zone);
                    cutShort = std::move(reading->cutShort);
                }
                postToMainThread(self, [id, index = std::move(index), cutShort = std::move(cutShort), from,
                                        through](PersonalCalendars& model) mutable {
                    model.buildArrived(id, std::move(index), std::move(cutShort), {from, through});
                });
            }
        },
        -1);
    noteBuilding();
}

void PersonalCalendars::listArrived(std::uint64_t build, std::vector<PersonalCalendar> calendars,
                                    std::set<std::string> choice)
{
    if (!building_ || building_->id != build || building_->stop.stop_requested()) return;
    // Access may have been withdrawn during the read; refresh then empties everything instead of
    // showing this list.
    if (deps_.store->access() != CalendarAccess::fullAccess) {
        refresh(false);
        return;
    }
    const bool firstList = !listKnown_;
    listKnown_ = true;
    if (firstList) {
        // Known now, even when it is as empty as before.
        calendars_ = std::move(calendars);
        Q_EMIT calendarsChanged();
    } else {
        publishCalendars(std::move(calendars));
    }
    // The choice can change without a toggle: with nothing stored, a new calendar b turns the
    // choice from a to a and b, and the index without b's events is dropped.
    const bool choiceChanged = choice != selected_;
    publishSelected(choice);
    if (choiceChanged || building_->invalidates) {
        publishDayIndex(std::nullopt);
        // Once per change: a list taken as it was shown already reloaded them.
        if (choiceChanged || firstList) reloadWidgets();
    }
    if (choice.empty()) {
        // No second report follows an empty choice, so the build ends here. The signal buildEnded
        // is not emitted on this path.
        building_.reset();
        giveBackWhenIdle();
        publishDayIndex(std::nullopt);
        setReadFailed(false);
        publishCutShort({});
        noteBuilding();
        return;
    }
    // A list that brought a choice where there was none: its events are on their way.
    building_->readsEvents = true;
    noteBuilding();
}

void PersonalCalendars::buildArrived(std::uint64_t build, std::optional<EventDayIndex> index,
                                     std::vector<std::string> cutShort, std::pair<CivilDay, CivilDay> grid)
{
    // Overtaken by a newer refresh, or cancelled meanwhile.
    if (!building_ || building_->id != build || building_->stop.stop_requested()) return;
    // The build is over before access is checked, so the refresh below starts from an idle state.
    building_.reset();
    giveBackWhenIdle();
    if (deps_.store->access() != CalendarAccess::fullAccess) {
        refresh(false);
        return;
    }
    if (index) {
        // The grid is set before the index is published, so a listener that asks eventsPending at
        // that moment gets an answer that fits the new index.
        indexedGrid_ = grid;
        publishCutShort(std::move(cutShort));
        publishDayIndex(std::move(index));
        setReadFailed(false);
    } else {
        // After a failed read the previous index and the calendars noted as cut short stay; only
        // the failure flag is raised.
        setReadFailed(true);
    }
    Q_EMIT buildEnded();
    noteBuilding();
}

void PersonalCalendars::connectCalendars()
{
    setError({});
    std::optional<CalendarFailure> failure = deps_.store->requestAccess();
    // Refreshing comes before the failure is set, so a listener to the error finds the new access
    // status already in place.
    refresh(false);
    if (failure) setError(std::move(failure));
}

void PersonalCalendars::addSources(const std::vector<std::filesystem::path>& paths)
{
    if (paths.empty()) return;
    setError({});
    // The identifiers known beforehand make it possible to tell the new calendars from those the
    // user has switched off: with a known and switched off, adding b stores b and leaves a off.
    std::set<std::string> before;
    if (deps_.store->access() == CalendarAccess::fullAccess)
        for (const auto& calendar : deps_.store->calendars()) before.insert(calendar.identifier);
    if (const auto failure = deps_.store->addSources(paths)) {
        refresh(false);
        setError(std::move(failure));
        return;
    }
    // A stored choice leaves new calendars out; the ones just chosen go in.
    if (deps_.preferences) {
        // Without a stored choice all calendars count as chosen, so nothing needs to be written
        // for the new ones.
        if (auto stored = deps_.preferences->stringList(selectionKey)) {
            std::set<std::string> choice(stored->begin(), stored->end());
            for (const auto& calendar : deps_.store->calendars())
                if (!before.contains(calendar.identifier)) choice.insert(calendar.identifier);
            storeChoice(choice);
        }
    }
    refresh(true);
}

void PersonalCalendars::toggle(const std::string& calendarID)
{
    if (deps_.store->access() != CalendarAccess::fullAccess) return;
    const bool known = std::any_of(calendars_.begin(), calendars_.end(),
                                   [&](const PersonalCalendar& calendar) { return calendar.identifier == calendarID; });
    if (!known || !deps_.preferences) return;
    // The toggle starts from the choice shown. If nothing was stored and a, b and c are listed,
    // switching b off stores a and c, and from then on the stored choice applies. Identifiers of
    // calendars that no longer exist are lost with this write.
    std::set<std::string> choice = selected_;
    if (!choice.erase(calendarID)) choice.insert(calendarID);
    // The old error is cleared before the write, since storeChoice may set a new one that has to
    // stay.
    setError({});
    storeChoice(choice);
    refresh(true);
}

void PersonalCalendars::storeChoice(const std::set<std::string>& choice)
{
    // A set iterates in ascending order: the stored array is sorted. A refused
    // write leaves the stored choice, which the switches then show again.
    if (deps_.preferences->set(selectionKey, std::vector<std::string>(choice.begin(), choice.end())))
        setError(CalendarFailure::choiceNotSaved());
}

// The publish functions share one pattern: an equal value is dropped silently, and the member is
// set before the signal so that listeners read the new value. Callers may therefore publish the
// same emptiness twice and cause one signal at most.
void PersonalCalendars::publishCalendars(std::vector<PersonalCalendar> calendars)
{
    if (calendars == calendars_) return;
    calendars_ = std::move(calendars);
    Q_EMIT calendarsChanged();
}

void PersonalCalendars::publishSelected(std::set<std::string> selected)
{
    if (selected == selected_) return;
    selected_ = std::move(selected);
    Q_EMIT selectedChanged();
}

void PersonalCalendars::publishDayIndex(std::optional<EventDayIndex> index)
{
    if (index == dayIndex_) return;
    dayIndex_ = std::move(index);
    Q_EMIT dayIndexChanged();
}

void PersonalCalendars::setReadFailed(bool failed)
{
    if (readFailed_ == failed) return;
    readFailed_ = failed;
    Q_EMIT readFailedChanged();
}

void PersonalCalendars::publishCutShort(std::vector<std::string> cutShort)
{
    if (cutShort == cutShort_) return;
    cutShort_ = std::move(cutShort);
    Q_EMIT cutShortChanged();
}

// Titles are looked up in the current list and follow its order. A calendar that was cut short but
// is no longer listed is left out, and if no title remains the notice is empty.
QString PersonalCalendars::cutShortNotice(bool persian) const
{
    // In the Persian sentence each title is isolated: a Latin one would
    // otherwise run on through the punctuation to the next, taking the quotes
    // between them along.
    QStringList titles;
    for (const auto& calendar : calendars_)
        if (std::find(cutShort_.begin(), cutShort_.end(), calendar.identifier) != cutShort_.end())
            titles << QString::fromUtf8(persian ? "«\u2068%1\u2069»" : "“%1”")
                          .arg(QString::fromStdString(calendar.title));
    if (titles.isEmpty()) return {};
    if (persian)
        return QString::fromUtf8("تعداد رویدادها بیش از حد است؛ برخی رویدادهای %1 نشان داده نمی\u200cشوند.")
            .arg(titles.join(QString::fromUtf8("، ")));
    return QStringLiteral("Too many events to read: some events of %1 are not shown.").arg(titles.join(QStringLiteral(", ")));
}

void PersonalCalendars::setError(std::optional<CalendarFailure> failure)
{
    if (failure == failure_) return;
    failure_ = std::move(failure);
    Q_EMIT errorChanged();
}

// The failure is kept instead of its text, so a change of language shows the same error in the
// other language without a new signal.
QString PersonalCalendars::error(bool fa) const
{
    return failure_ ? QString::fromStdString(failure_->text(fa)) : QString();
}

QString PersonalCalendars::readFailedText(bool fa)
{
    return fa ? QStringLiteral("رویدادهای شخصی خوانده نشد؛ آنچه نشان داده می\u200cشود شاید کامل نباشد.")
              : QStringLiteral("Personal events couldn't be read; what is shown may be incomplete.");
}

} // namespace tirak
