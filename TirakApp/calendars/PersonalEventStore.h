#pragma once

// What the personal calendars use of the calendar store: the access state, the
// calendars, the access request, the event read and the change notices.

#include "TirakCore/calendar/CivilDay.h"
#include "TirakCore/calendar/TimeZoneID.h"
#include "TirakCore/events/PersonalAgenda.h"
#include "TirakCore/events/SharedEvent.h"
#include "TirakCore/platform/CalendarStore.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <filesystem>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace tirak {

// What went wrong, for the user, in both languages.
struct CalendarFailure {
    std::string english;
    std::string persian;

    const std::string& text(bool fa) const { return fa ? persian : english; }
    bool operator==(const CalendarFailure&) const = default;

    // The access flag or the list of calendar files could not be stored.
    static CalendarFailure settingNotSaved();
    // The choice of calendars could not be stored; the switches stay as they were.
    static CalendarFailure choiceNotSaved();
};

// The access states a calendar store reports; the numbers are the stored ones.
enum class CalendarAccess { notDetermined = 0, restricted = 1, denied = 2, fullAccess = 3, writeOnly = 4 };

class PersonalEventStore {
public:
    using Token = std::uint64_t;

    virtual ~PersonalEventStore() = default;
    // Asked afresh on every call.
    virtual CalendarAccess access() const = 0;
    virtual std::vector<PersonalCalendar> calendars() const = 0;
    // Asks for access; the failure, or none.
    virtual std::optional<CalendarFailure> requestAccess() = 0;
    // Reads these calendar files and folders too, which the user chose (and
    // so grants access); the failure, or none.
    virtual std::optional<CalendarFailure> addSources(const std::vector<std::filesystem::path>& paths)
    {
        (void)paths;
        return CalendarFailure{"Calendar files cannot be added here.",
                               "اینجا نمی\u200cتوان پرونده\u200cی تقویم افزود."};
    }
    // The events of the calendars in `calendarIDs` over the days; none when the
    // read failed (an empty list is a good answer). Runs on a worker thread.
    virtual std::optional<std::vector<SharedEvent>> read(const CivilDay& from, const CivilDay& through,
                                                         const std::set<std::string>& calendarIDs,
                                                         const TimeZoneID& zone, std::stop_token stop) const = 0;
    // The same read, also naming the calendars whose events it could not read
    // whole; a store that never cuts a read short names none.
    virtual std::optional<PersonalAgenda::Reading> readNamingCutShort(const CivilDay& from, const CivilDay& through,
                                                                      const std::set<std::string>& calendarIDs,
                                                                      const TimeZoneID& zone, std::stop_token stop) const
    {
        auto events = read(from, through, calendarIDs, zone, std::move(stop));
        if (!events) return std::nullopt;
        return PersonalAgenda::Reading{std::move(*events), {}};
    }
    // `onChange` may run on any thread.
    virtual Token subscribe(std::function<void()> onChange) = 0;
    // After it returns `onChange` is not running and is never called again.
    virtual void unsubscribe(Token token) = 0;
};

// The iCalendar files of the desktop's calendar programs and the configured folders.
class CalendarFilesStore final : public PersonalEventStore {
public:
    // `preferences` holds the access flag and must outlive the store.
    CalendarFilesStore(CalendarStore::Folders folders, Preferences& preferences);
    // Over this process's folders and the shared preferences.
    static std::shared_ptr<CalendarFilesStore> ofThisProcess();

    CalendarAccess access() const override;
    std::vector<PersonalCalendar> calendars() const override;
    std::optional<CalendarFailure> requestAccess() override;
    std::optional<CalendarFailure> addSources(const std::vector<std::filesystem::path>& paths) override;
    std::optional<std::vector<SharedEvent>> read(const CivilDay& from, const CivilDay& through,
                                                 const std::set<std::string>& calendarIDs, const TimeZoneID& zone,
                                                 std::stop_token stop) const override;
    std::optional<PersonalAgenda::Reading> readNamingCutShort(const CivilDay& from, const CivilDay& through,
                                                              const std::set<std::string>& calendarIDs,
                                                              const TimeZoneID& zone,
                                                              std::stop_token stop) const override;
    Token subscribe(std::function<void()> onChange) override;
    void unsubscribe(Token token) override;

private:
    CalendarStore store_;
};

} // namespace tirak
