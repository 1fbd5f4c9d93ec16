/*
 * Adapts the file-based CalendarStore to the interface the personal calendars work with. Boolean
 * results become a CalendarFailure in two languages or none, and the access flag becomes a
 * CalendarAccess. Both event reads take one path, on which an exception ends as "none", so a
 * caller tells a failed read from an empty one by the optional alone. Notices and their tokens
 * pass straight through to the store.
 */
#include "TirakApp/calendars/PersonalEventStore.h"

#include "TirakCore/events/PersonalAgenda.h"
#include "TirakCore/storage/SharedSpace.h"

#include <exception>

namespace tirak {

CalendarFilesStore::CalendarFilesStore(CalendarStore::Folders folders, Preferences& preferences)
    : store_(std::move(folders), preferences)
{
}

std::shared_ptr<CalendarFilesStore> CalendarFilesStore::ofThisProcess()
{
    return std::make_shared<CalendarFilesStore>(CalendarStore::Folders::ofThisProcess(), SharedSpace::defaults());
}

CalendarAccess CalendarFilesStore::access() const
{
    // Turning personal calendars on is the only grant there is; nothing refuses it.
    return store_.hasReadAccess() ? CalendarAccess::fullAccess : CalendarAccess::notDetermined;
}

std::vector<PersonalCalendar> CalendarFilesStore::calendars() const
{
    // Without the grant the list is empty and the store is not asked for its calendars.
    if (!store_.hasReadAccess()) return {};
    return store_.calendars();
}

CalendarFailure CalendarFailure::settingNotSaved()
{
    return {"The calendar setting could not be saved.", "تنظیم تقویم ذخیره نشد."};
}

CalendarFailure CalendarFailure::choiceNotSaved()
{
    return {"Your choice of calendars could not be saved.", "انتخاب تقویم\u200cها ذخیره نشد."};
}

std::optional<CalendarFailure> CalendarFilesStore::requestAccess()
{
    // Success means only that the flag was stored; callers learn the resulting state from
    // access().
    if (store_.connect()) return std::nullopt;
    return CalendarFailure::settingNotSaved();
}

std::optional<CalendarFailure> CalendarFilesStore::addSources(const std::vector<std::filesystem::path>& paths)
{
    // The order matters: paths are added only once access is stored. If adding them then fails,
    // the grant is not taken back here, though the caller gets a failure.
    if (store_.connect() && store_.addSources(paths)) return std::nullopt;
    return CalendarFailure::settingNotSaved();
}

std::optional<std::vector<SharedEvent>> CalendarFilesStore::read(const CivilDay& from, const CivilDay& through,
                                                                 const std::set<std::string>& calendarIDs,
                                                                 const TimeZoneID& zone, std::stop_token stop) const
{
    // The names of calendars cut short are dropped here, so a caller that must report them needs
    // readNamingCutShort.
    auto reading = readNamingCutShort(from, through, calendarIDs, zone, std::move(stop));
    if (!reading) return std::nullopt;
    return std::move(reading->events);
}

std::optional<PersonalAgenda::Reading> CalendarFilesStore::readNamingCutShort(const CivilDay& from,
                                                                              const CivilDay& through,
                                                                              const std::set<std::string>& calendarIDs,
                                                                              const TimeZoneID& zone,
                                                                              std::stop_token stop) const
{
    // This runs on a worker thread, where an escaping exception would not reach the caller as a
    // failed read. An empty list of events still comes back as a Reading.
    try {
        return PersonalAgenda::readNamingCutShort(store_, from, through, calendarIDs, zone, std::move(stop));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

PersonalEventStore::Token CalendarFilesStore::subscribe(std::function<void()> onChange)
{
    return store_.subscribe(std::move(onChange));
}

void CalendarFilesStore::unsubscribe(Token token) { store_.unsubscribe(token); }

} // namespace tirak
