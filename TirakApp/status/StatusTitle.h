#pragma once

// What the tray item says: the date text, the tooltip and the accessible
// name, for today or for one hourly move. A tray icon cannot show a line of
// text, so the date or move text lives in the tooltip beside the name.

#include "TirakCore/calendar/CivilDay.h"

#include <QColor>
#include <QString>

#include <optional>
#include <string>

namespace tirak {

// One hourly move as the tray shows it.
struct StatusMove {
    QString persianLabel;
    QString englishLabel;
    QColor color;

    bool operator==(const StatusMove&) const = default;
};

struct StatusTitle {
    QString title;
    QString toolTip;
    QString accessibleName;

    // `language` is the chosen language, none before the choice: the date and
    // move texts are Persian unless it is "en", the name only when it is "fa".
    static StatusTitle make(const CivilDay& today, const std::optional<std::string>& language,
                            const std::optional<StatusMove>& move = std::nullopt);

    // "Saturday 22 Azar 1404", or the same in Persian with Persian digits.
    static QString dateText(const CivilDay& today, bool persian);
};

} // namespace tirak
