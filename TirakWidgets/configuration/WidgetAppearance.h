#pragma once

// The colour scheme and background style every configurable widget offers.

#include <QString>

#include <array>
#include <optional>

namespace tirak::widgets {

enum class WidgetAppearance { system, light, dark };
enum class WidgetBackgroundStyle { followApp, illustrated, simple };

inline constexpr std::array<WidgetAppearance, 3> allWidgetAppearances{WidgetAppearance::system, WidgetAppearance::light,
                                                                      WidgetAppearance::dark};
inline constexpr std::array<WidgetBackgroundStyle, 3> allWidgetBackgroundStyles{
    WidgetBackgroundStyle::followApp, WidgetBackgroundStyle::illustrated, WidgetBackgroundStyle::simple};

QString rawValue(WidgetAppearance appearance);
QString rawValue(WidgetBackgroundStyle style);
// The English display text, also the key of its translation.
QString displayText(WidgetAppearance appearance);
QString displayText(WidgetBackgroundStyle style);
// Exact raw values only; anything else is none (and reads as the default).
std::optional<WidgetAppearance> widgetAppearanceFromRaw(const QString& raw);
std::optional<WidgetBackgroundStyle> widgetBackgroundStyleFromRaw(const QString& raw);

// Whether the illustrated background is drawn: chosen, or followed from the
// application while its "simple widgets" preference is off.
bool drawsIllustratedBackground(WidgetBackgroundStyle style, bool simpleWidgets);

} // namespace tirak::widgets
