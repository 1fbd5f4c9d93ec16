/*
 * Sorts one day's items into a DayAgenda and holds small rules for showing and handling them:
 * event colours, the done toggle and which source links open. Both colour functions rely on
 * eventColorValue() and differ in the fallback they use when it gives none.
 */
#include "TirakApp/calendar/DayAgenda.h"

#include "TirakCore/calendar/CalendarOccasions.h"
#include "TirakCore/events/EventDayIndex.h"

#include <QUrl>

namespace tirak {

DayAgenda DayAgenda::of(const CivilDay& day, const std::vector<BoardTask>& tasks, const EventDayIndex* events,
                        const CalendarOccasions& occasions)
{
    // eventsPending keeps its default of false, so a caller whose events are still being read has
    // to set it itself.
    DayAgenda agenda{.day = day};
    for (Occasion& occasion : occasions.on(day))
        (occasion.isPublicHoliday ? agenda.holidays : agenda.occasions).push_back(std::move(occasion));
    if (events)
        agenda.events = events->events(day);
    for (const BoardTask& task : tasks)
        if (task.dueDate == day)
            agenda.tasks.push_back(task);
    return agenda;
}

std::optional<std::uint32_t> eventColorValue(std::string_view hex)
{
    bool negative = false;
    if (!hex.empty() && (hex.front() == '+' || hex.front() == '-')) {
        negative = hex.front() == '-';
        hex.remove_prefix(1);
    }
    // Checked after the sign is removed, so a lone "+" or "-" gives none as well.
    if (hex.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : hex) {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        // Checked after each digit, so value can't overflow however long the text is. Leading
        // zeros pass: "00FF0000" gives 0xFF0000, while "1000000" fails at its seventh digit.
        if (value > 0xFFFFFF)
            return std::nullopt;
    }
    if (negative && value != 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

AdaptiveColor pageEventColor(std::string_view hex)
{
    return TirakPalette::fixed(eventColorValue(hex).value_or(agendaEventFallback));
}

AdaptiveColor panelEventColor(std::string_view hex)
{
    if (const auto value = eventColorValue(hex))
        return TirakPalette::fixed(*value);
    return panelEventFallback;
}

TaskColumn toggledColumn(TaskColumn column)
{
    return column == TaskColumn::done ? TaskColumn::todo : TaskColumn::done;
}

bool isOpenableSource(std::string_view url)
{
    // Strict mode rejects a malformed address instead of repairing it. The explicit size matters
    // because a string_view need not end in a null character.
    const QUrl parsed(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !parsed.host().isEmpty();
}

} // namespace tirak
