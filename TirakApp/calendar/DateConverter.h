#pragma once

// The date converter's state: the input calendar, the three typed fields and
// whether the answer has been copied since they last changed. The page builds
// a fresh one each time it comes on screen.

#include "TirakCore/calendar/CivilDay.h"

#include <QString>

#include <optional>

namespace tirak {

class DateConverter {
public:
    // Starts from `selected` in the Solar Hijri calendar.
    DateConverter(const CivilDay& selected, bool persian);

    bool persianInput() const { return persianInput_; }
    const QString& year() const { return year_; }
    const QString& month() const { return month_; }
    const QString& day() const { return day_; }
    bool copied() const { return copied_; }

    // Typing; clears `copied`.
    void setYear(const QString& text);
    void setMonth(const QString& text);
    void setDay(const QString& text);

    // The day the three fields name in the input calendar; none while a field
    // is unreadable or the date does not exist there (Gregorian dates follow
    // the core: Julian before 15 October 1582, nothing before 1 Farvardin 1).
    std::optional<CivilDay> converted() const;
    // True when all three fields hold something (the red "invalid" label
    // rather than the "enter a date" prompt).
    bool allFilled() const;

    // Rewrites the fields with `day` in the input calendar; Persian digits
    // only for a Solar Hijri date in the Persian interface.
    void populate(const CivilDay& day);
    // Switches the input calendar, keeping a valid date (else taking
    // `fallback`, the calendar's selected day).
    void setPersianInput(bool persianInput, const CivilDay& fallback);

    // The answer's date line: the Gregorian date for a Solar Hijri input,
    // else "day month year".
    QString dateLine(const CivilDay& converted) const;
    // What Copy puts on the clipboard: weekday, a comma, the date line.
    QString copyText(const CivilDay& converted) const;
    void markCopied() { copied_ = true; }

private:
    bool persian_;
    bool persianInput_ = true;
    QString year_;
    QString month_;
    QString day_;
    bool copied_ = false;
};

} // namespace tirak
