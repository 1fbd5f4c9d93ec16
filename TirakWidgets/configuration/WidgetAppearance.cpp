/*
 * Maps the two appearance settings to stored text, to display text and back, and decides when
 * artwork is drawn. Reading back goes through the same rawValue() switches as writing, so the two
 * directions cannot drift apart.
 */
#include "TirakWidgets/configuration/WidgetAppearance.h"

namespace tirak::widgets {

QString rawValue(WidgetAppearance appearance)
{
    switch (appearance) {
    case WidgetAppearance::system: return QStringLiteral("system");
    case WidgetAppearance::light: return QStringLiteral("light");
    case WidgetAppearance::dark: return QStringLiteral("dark");
    }
    // Reached only by a value outside the enumeration. The switch has no default label, so
    // compilers can warn when a new enumerator is left out.
    return {};
}

QString rawValue(WidgetBackgroundStyle style)
{
    switch (style) {
    case WidgetBackgroundStyle::followApp: return QStringLiteral("followApp");
    case WidgetBackgroundStyle::illustrated: return QStringLiteral("illustrated");
    case WidgetBackgroundStyle::simple: return QStringLiteral("simple");
    }
    return {};
}

QString displayText(WidgetAppearance appearance)
{
    switch (appearance) {
    case WidgetAppearance::system: return QStringLiteral("Follow Device");
    case WidgetAppearance::light: return QStringLiteral("Light");
    case WidgetAppearance::dark: return QStringLiteral("Dark");
    }
    return {};
}

QString displayText(WidgetBackgroundStyle style)
{
    switch (style) {
    case WidgetBackgroundStyle::followApp: return QStringLiteral("Follow App");
    case WidgetBackgroundStyle::illustrated: return QStringLiteral("Illustrated");
    case WidgetBackgroundStyle::simple: return QStringLiteral("Simple");
    }
    return {};
}

// Searches the list in the header, so an enumerator missing there would be written but never read
// back. Case counts: "Dark" gives none.
std::optional<WidgetAppearance> widgetAppearanceFromRaw(const QString& raw)
{
    for (const auto appearance : allWidgetAppearances)
        if (rawValue(appearance) == raw) return appearance;
    return std::nullopt;
}

std::optional<WidgetBackgroundStyle> widgetBackgroundStyleFromRaw(const QString& raw)
{
    for (const auto style : allWidgetBackgroundStyles)
        if (rawValue(style) == raw) return style;
    return std::nullopt;
}

// An explicit choice ignores the preference; with followApp, simpleWidgets set to true gives
// false. The simple style is false either way.
bool drawsIllustratedBackground(WidgetBackgroundStyle style, bool simpleWidgets)
{
    return style == WidgetBackgroundStyle::illustrated || (style == WidgetBackgroundStyle::followApp && !simpleWidgets);
}

} // namespace tirak::widgets
