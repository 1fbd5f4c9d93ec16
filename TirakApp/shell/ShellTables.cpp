/*
 * Maps destinations and panel tabs to glyphs, titles, names, scenes and pages, mostly through
 * switches that hold no state. The switches have no default label, so a compiler that warns about
 * unhandled enumerators can point at a new one. The return after each switch answers for a value
 * outside its cases: a calendar or damavand entry, or an empty string for text.
 */
#include "TirakApp/shell/ShellTables.h"

#include <algorithm>

namespace tirak {

NavigationGlyph glyphFor(Destination destination)
{
    switch (destination) {
    case Destination::calendar:
        return NavigationGlyph::calendar;
    case Destination::board:
        return NavigationGlyph::tasks;
    case Destination::prices:
        return NavigationGlyph::prices;
    case Destination::converter:
        return NavigationGlyph::converter;
    case Destination::tools:
        return NavigationGlyph::settings;
    }
    return NavigationGlyph::calendar;
}

QString pageTitle(Destination destination, bool fa)
{
    return QString::fromStdString(title(destination, fa));
}

QString menuTabTitle(MenuTab tab, bool fa)
{
    switch (tab) {
    case MenuTab::calendar:
        return fa ? QStringLiteral("تقویم") : QStringLiteral("Calendar");
    case MenuTab::prices:
        return fa ? QStringLiteral("قیمت\u200cها") : QStringLiteral("Prices");
    case MenuTab::board:
        return fa ? QStringLiteral("کارها") : QStringLiteral("Tasks");
    case MenuTab::calculator:
        return fa ? QStringLiteral("ماشین\u200cحساب") : QStringLiteral("Calculator");
    case MenuTab::note:
        return fa ? QStringLiteral("یادداشت") : QStringLiteral("Note");
    }
    return {};
}

QString menuTabName(MenuTab tab)
{
    switch (tab) {
    case MenuTab::calendar:
        return QStringLiteral("calendar");
    case MenuTab::prices:
        return QStringLiteral("prices");
    case MenuTab::board:
        return QStringLiteral("board");
    case MenuTab::calculator:
        return QStringLiteral("calculator");
    case MenuTab::note:
        return QStringLiteral("note");
    }
    return {};
}

IranScene sceneFor(MenuTab tab, TirakTheme theme)
{
    switch (tab) {
    case MenuTab::calendar:
        return IranScene::damavand;
    case MenuTab::prices:
        return IranScene::isfahan;
    case MenuTab::board:
        return IranScene::persepolis;
    case MenuTab::calculator:
        // The only scene that depends on the theme: under iran the calculator shares kashan with
        // the note, otherwise isfahan with the prices.
        return theme == TirakTheme::iran ? IranScene::kashan : IranScene::isfahan;
    case MenuTab::note:
        return IranScene::kashan;
    }
    return IranScene::damavand;
}

Destination windowPage(MenuTab tab)
{
    switch (tab) {
    case MenuTab::prices:
        return Destination::prices;
    case MenuTab::board:
        return Destination::board;
    case MenuTab::calendar:
    case MenuTab::calculator:
    case MenuTab::note:
        return Destination::calendar;
    }
    return Destination::calendar;
}

std::array<MenuTab, 5> segmentOrder(bool persian)
{
    // A copy, so that reversing leaves allMenuTabs as declared. Reversed, the tab at index 0 moves
    // to index 4, so a segment index only means a tab together with the same `persian` value.
    std::array<MenuTab, 5> order = allMenuTabs;
    if (persian)
        std::reverse(order.begin(), order.end());
    return order;
}

} // namespace tirak
