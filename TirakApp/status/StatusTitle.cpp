/*
 * Builds the three tray texts from a day, the chosen language and an optional move. make() turns
 * the language into two separate flags, has dateText() write the date once, then joins it with the
 * move's label or with the fixed name. Nothing is kept between calls.
 */
#include "TirakApp/status/StatusTitle.h"

#include "TirakApp/style/Digits.h"

namespace tirak {

namespace {
const QString separator = QStringLiteral(" \u00b7 ");
}

QString StatusTitle::dateText(const CivilDay& today, bool persian)
{
    return QString::fromStdString(today.weekdayName(persian)) + u' ' + digits(today.day(), persian) + u' '
        + QString::fromStdString(today.monthName(persian)) + u' ' + digits(today.year(), persian);
}

StatusTitle StatusTitle::make(const CivilDay& today, const std::optional<std::string>& language,
                              const std::optional<StatusMove>& move)
{
    // With no language chosen the two flags differ: persian is true and persianName is false, so
    // the Latin-script name stands beside a Persian date.
    const bool persian = language != std::optional<std::string>("en");
    const bool persianName = language == std::optional<std::string>("fa");
    const QString date = dateText(today, persian);
    StatusTitle result;
    if (move) {
        const QString text = persian ? move->persianLabel : move->englishLabel;
        result.title = text;
        result.toolTip = date + separator + text + separator
            + (persian ? QStringLiteral("تغییر یک\u200cساعته") : QStringLiteral("One-hour change"));
        result.accessibleName = result.toolTip;
    } else {
        const QString name = persianName ? QStringLiteral("لومارین!") : QStringLiteral("Lomarin!");
        result.title = date;
        result.toolTip = name + separator + QString::fromStdString(today.gregorianLabel(persian));
        result.accessibleName = name + separator + date;
    }
    return result;
}

} // namespace tirak
