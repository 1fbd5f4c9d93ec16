/*
 * Keeps the three fields as typed text and parses them anew whenever converted() is called, so no
 * stored day can fall out of step with them. populate() goes the other way and writes a day into
 * the fields. setPersianInput() joins the two: it reads the day in the old calendar, switches, and
 * writes it in the new one.
 */
#include "TirakApp/calendar/DateConverter.h"

#include "TirakApp/fields/NumberParsing.h"
#include "TirakApp/style/Digits.h"

namespace tirak {

DateConverter::DateConverter(const CivilDay& selected, bool persian)
    : persian_(persian)
{
    populate(selected);
}

void DateConverter::setYear(const QString& text)
{
    // Only a real change counts: setting the same text again leaves the answer marked as copied.
    if (text != year_)
        copied_ = false;
    year_ = text;
}

void DateConverter::setMonth(const QString& text)
{
    if (text != month_)
        copied_ = false;
    month_ = text;
}

void DateConverter::setDay(const QString& text)
{
    if (text != day_)
        copied_ = false;
    day_ = text;
}

std::optional<CivilDay> DateConverter::converted() const
{
    const auto y = parseNumber(year_);
    const auto m = parseNumber(month_);
    const auto d = parseNumber(day_);
    if (!y || !m || !d)
        return std::nullopt;
    return persianInput_ ? CivilDay::validated(*y, *m, *d) : CivilDay::fromGregorian(*y, *m, *d);
}

bool DateConverter::allFilled() const
{
    // Spaces alone count as empty and lead to the prompt, while "abc" counts as filled and so
    // leads to the error.
    return !year_.trimmed().isEmpty() && !month_.trimmed().isEmpty() && !day_.trimmed().isEmpty();
}

void DateConverter::populate(const CivilDay& day)
{
    const bool persianDigits = persian_ && persianInput_;
    if (persianInput_) {
        year_ = digits(day.year(), persianDigits);
        month_ = digits(day.month(), persianDigits);
        day_ = digits(day.day(), persianDigits);
    } else {
        const GregorianDate date = day.gregorian();
        year_ = digits(date.year, false);
        month_ = digits(date.month, false);
        day_ = digits(date.day, false);
    }
    copied_ = false;
}

void DateConverter::setPersianInput(bool persianInput, const CivilDay& fallback)
{
    // Must be read before persianInput_ changes, since converted() uses it to interpret the
    // fields; afterwards the Solar Hijri year 1405 would be taken for the Gregorian year 1405.
    const CivilDay keep = converted().value_or(fallback);
    persianInput_ = persianInput;
    populate(keep);
    copied_ = false;
}

QString DateConverter::dateLine(const CivilDay& converted) const
{
    if (persianInput_)
        return QString::fromStdString(converted.gregorianLabel(persian_));
    return digits(converted.day(), persian_) + QLatin1Char(' ') + QString::fromStdString(converted.monthName(persian_))
           + QLatin1Char(' ') + digits(converted.year(), persian_);
}

QString DateConverter::copyText(const CivilDay& converted) const
{
    return QString::fromStdString(converted.weekdayName(persian_))
           + (persian_ ? QStringLiteral("\u060C ") : QStringLiteral(", ")) + dateLine(converted);
}

} // namespace tirak
