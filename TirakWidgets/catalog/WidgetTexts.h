#pragma once

// The texts the widgets show outside their faces. Gallery names and
// descriptions follow the application's language ("language" = "fa" or "en")
// and the system's language until the application has stored one;
// configuration texts follow the system's language. The English text is the
// key; a key without a translation shows as written.

#include <QString>

#include <optional>

namespace tirak::widgets {

struct WidgetWorld;

// `chosen` is the application's stored language, when it is "fa" or "en".
QString widgetGalleryText(const QString& key, const std::optional<QString>& chosen, const QString& systemLanguage);
QString widgetGalleryText(const WidgetWorld& world, const QString& key);

QString configurationText(const QString& key, bool persian);

} // namespace tirak::widgets
