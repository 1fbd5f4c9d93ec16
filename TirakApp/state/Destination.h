#pragma once

// The main window's pages and the status panel's tabs.

#include "TirakCore/kit/TirakTheme.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tirak {

enum class Destination { calendar, board, prices, converter, tools };

inline constexpr std::array<Destination, 5> allDestinations{Destination::calendar, Destination::board,
                                                            Destination::prices, Destination::converter,
                                                            Destination::tools};

std::string_view rawValue(Destination destination);
// None for anything but the five raw values.
std::optional<Destination> destinationFromRawValue(std::string_view text);
// "Calendar" / "تقویم" …
std::string title(Destination destination, bool persian);
// The backdrop of the page under the theme.
IranScene scene(Destination destination, TirakTheme theme);

// The status panel's tabs, in the order the panel shows them.
enum class MenuTab { calendar, prices, board, calculator, note };

inline constexpr std::array<MenuTab, 5> allMenuTabs{MenuTab::calendar, MenuTab::prices, MenuTab::board,
                                                    MenuTab::calculator, MenuTab::note};

// The panel height a tab asks for, in points.
int preferredPanelHeight(MenuTab tab);

} // namespace tirak
