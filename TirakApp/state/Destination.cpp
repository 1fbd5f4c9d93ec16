/*
 * Maps each page to its raw text, its title in two languages and its backdrop, and each panel tab
 * to a height. Text is read back by searching allDestinations with rawValue, so both directions
 * share one list of strings. The functions keep no state, and each switch is followed by a
 * fallback for a value outside its cases.
 */
#include "TirakApp/state/Destination.h"

namespace tirak {

std::string_view rawValue(Destination destination)
{
    switch (destination) {
    case Destination::calendar: return "calendar";
    case Destination::board: return "board";
    case Destination::prices: return "prices";
    case Destination::converter: return "converter";
    case Destination::tools: return "tools";
    }
    return "calendar";
}

std::optional<Destination> destinationFromRawValue(std::string_view text)
{
    // A page left out of allDestinations would never be found here, even if rawValue had a text
    // for it.
    for (const Destination destination : allDestinations)
        if (rawValue(destination) == text) return destination;
    return std::nullopt;
}

std::string title(Destination destination, bool persian)
{
    switch (destination) {
    case Destination::calendar: return persian ? "تقویم" : "Calendar";
    case Destination::board: return persian ? "کارها" : "Tasks";
    case Destination::prices: return persian ? "قیمت\u200cها" : "Prices";
    case Destination::converter: return persian ? "تبدیل تاریخ" : "Date converter";
    case Destination::tools: return persian ? "تنظیمات" : "Settings";
    }
    return {};
}

IranScene scene(Destination destination, TirakTheme theme)
{
    switch (destination) {
    case Destination::calendar: return IranScene::damavand;
    case Destination::board: return IranScene::persepolis;
    case Destination::prices: return IranScene::isfahan;
    case Destination::converter:
        // This is the one page whose backdrop depends on the theme.
        return theme == TirakTheme::iran ? IranScene::kashan : IranScene::dashboardPersepolis;
    case Destination::tools: return IranScene::kashan;
    }
    return IranScene::damavand;
}

int preferredPanelHeight(MenuTab tab)
{
    switch (tab) {
    case MenuTab::calendar: return 668;
    case MenuTab::prices: return 420;
    case MenuTab::board: return 396;
    case MenuTab::calculator: return 354;
    case MenuTab::note: return 300;
    }
    return 668;
}

} // namespace tirak
