#pragma once

// The fixed tables of the two shells: each main-window page's sidebar glyph
// and backdrop scene, and each panel tab's title, scene and the page its
// open-in-window button shows.

#include "TirakApp/state/Destination.h"
#include "TirakCore/kit/NavigationGlyph.h"
#include "TirakCore/kit/TirakTheme.h"

#include <QString>

#include <array>

namespace tirak {

NavigationGlyph glyphFor(Destination destination);
QString pageTitle(Destination destination, bool fa);

// The sidebar's two sections: the pages, then settings alone.
inline constexpr std::array<Destination, 4> sidebarPages{Destination::calendar, Destination::board,
                                                         Destination::prices, Destination::converter};
inline constexpr std::array<Destination, 1> sidebarSettings{Destination::tools};

QString menuTabTitle(MenuTab tab, bool fa);
// "calendar", "prices", "board", "calculator", "note".
QString menuTabName(MenuTab tab);
IranScene sceneFor(MenuTab tab, TirakTheme theme);
// The calculator and the note open the calendar page.
Destination windowPage(MenuTab tab);

// The segment order of the tab bar: as declared, reversed in Persian, so that
// with the control kept left to right the calendar sits at the reader's start.
std::array<MenuTab, 5> segmentOrder(bool persian);

} // namespace tirak
