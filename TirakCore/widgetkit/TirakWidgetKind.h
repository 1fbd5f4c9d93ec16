#pragma once

// The kind strings of the widgets: the widget host declares widgets under them
// and the application asks for reloads by them, so both take them from here.

#include <string_view>

namespace tirak::TirakWidgetKind {

// No widget declares these two and nothing reloads them.
inline constexpr std::string_view lockDay = "app.tirak.widget.lockDay";
inline constexpr std::string_view lockDatePrice = "app.tirak.widget.lockDatePrice";

inline constexpr std::string_view digitalClockPrices = "app.tirak.widget.digitalClockPrices";
inline constexpr std::string_view analogClockPrices = "app.tirak.widget.analogClockPrices";
inline constexpr std::string_view calendar = "app.tirak.widget.calendar";
inline constexpr std::string_view board = "app.tirak.widget.tasks"; // the task board
inline constexpr std::string_view prices = "app.tirak.widget.prices";
inline constexpr std::string_view priceRows = "app.tirak.widget.priceRows";
inline constexpr std::string_view rotatingPrice = "app.tirak.widget.rotatingPrice";
inline constexpr std::string_view asset = "app.tirak.widget.asset";
inline constexpr std::string_view combined = "app.tirak.widget.combined";

} // namespace tirak::TirakWidgetKind
