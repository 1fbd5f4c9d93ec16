// The widget price faces, the clock faces and the legacy widget set, each at
// its family's size over the fixture prices, on sheets by family.

#include "tools/screenshots/Scene.h"

#include "TirakCore/platform/Preferences.h"
#include "TirakCore/views/prices/PriceFixture.h"
#include "TirakWidgets/faces/prices/PriceKindFaces.h"
#include "TirakWidgets/legacy/LegacyWidgetFace.h"

#include <QPainter>

namespace tirak::screenshots {
namespace {

using namespace tirak::widgets;

// Used both around a sheet's edge and between its faces. The sheet sizes at the end are worked out
// from it, together with the widget sides 170, 364 and 382.
constexpr int gap = 16;

MarketInstrument item(const char* id) { return *MarketInstrument::fromID(id); }

// One world serves all the sheets, built on the first call. Its clock is replaced on each call, so
// it tells the time of the latest context passed in.
const WidgetWorld& world(const SceneContext& c)
{
    static const std::shared_ptr<WidgetWorld> shared = [] {
        auto w = std::make_shared<WidgetWorld>();
        w->zone = [] { return TimeZoneID{"Asia/Tehran"}; };
        // A preferences file of its own, so that the language written by legacySet() doesn't land
        // in the application's settings.
        w->defaults = std::make_shared<Preferences>(Preferences::configHome() / "screenshots-widgets.json");
        return w;
    }();
    const Date now = c.now;
    // Captures a copy of the instant, not the context, because the world outlives the scene being
    // drawn.
    shared->now = [now] { return now; };
    return *shared;
}

// Makes a fresh entry for each face, so a caller may change it freely. `shown` is independent of
// `ids` and isn't checked against them.
TirakEntry entry(const SceneContext& c, std::initializer_list<const char*> ids, const char* shown = "USD")
{
    TirakEntry e(c.now, world(c).dayOf(c.now));
    const auto prices = pricefixture::snapshots(c.now);
    e.market = prices->crypto;
    e.fiat = prices->fiat;
    e.persian = c.persian();
    e.appearance = c.dark() ? WidgetAppearance::dark : WidgetAppearance::light;
    // Drops any selection the entry starts with, so an empty `ids` really means no selected
    // prices, as the last medium face needs.
    e.selectedPrices.clear();
    for (const char* id : ids) e.selectedPrices.push_back(item(id));
    e.instrument = item(shown);
    return e;
}

// Takes its time and colours from the same context as entry(), so the face and its surroundings
// agree.
WidgetEnvironment environment(const SceneContext& c, WidgetFamily family)
{
    WidgetEnvironment env;
    env.family = family;
    env.now = c.now;
    env.colorScheme = c.dark() ? ColorScheme::dark : ColorScheme::light;
    return env;
}

// Draws a face at a place of the sheet, clipped to its rounded widget shape.
template <class Paint>
void at(QPainter& p, QPointF origin, WidgetFamily family, Paint paint)
{
    p.save();
    // Moved before the clip is set, so both the rounded shape and the face are laid out from (0,
    // 0). The restore at the end undoes the move and the clip, and the next face starts from the
    // sheet's corner again.
    p.translate(origin);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(), QSizeF(familySize(family))), 22, 22);
    p.setClipPath(shape);
    paint(p);
    p.restore();
}

void priceFace(QPainter& p, QPointF origin, const SceneContext& c, PriceFaceKind kind, WidgetFamily family,
               const TirakEntry& e)
{
    // Capturing by reference is fine here, as at() runs the lambda before it returns.
    at(p, origin, family, [&](QPainter& q) { paintPriceKindFace(kind, q, e, environment(c, family), {}); });
}

void smallPrices(QPainter& p, const QRect&, const SceneContext& c)
{
    // 170 + 16 = 186, so the four faces start at 16, 202, 388 and 574, and the last one ends 16
    // short of the sheet's width of 760.
    const double step = 170 + gap;
    priceFace(p, {gap, gap}, c, PriceFaceKind::single, WidgetFamily::systemSmall, entry(c, {"BTC"}, "BTC"));
    priceFace(p, {gap + step, gap}, c, PriceFaceKind::rows, WidgetFamily::systemSmall, entry(c, {"USD", "BTC", "GOLD18K"}));
    priceFace(p, {gap + 2 * step, gap}, c, PriceFaceKind::rotating, WidgetFamily::systemSmall,
              entry(c, {"USD", "USDT", "BTC", "EMAMI"}, "USDT"));
    priceFace(p, {gap + 3 * step, gap}, c, PriceFaceKind::single, WidgetFamily::systemSmall, entry(c, {"XAU"}, "XAU"));
}

void mediumPrices(QPainter& p, const QRect&, const SceneContext& c)
{
    const double step = 364 + gap;
    priceFace(p, {gap, gap}, c, PriceFaceKind::single, WidgetFamily::systemMedium, entry(c, {"BTC"}, "BTC"));
    priceFace(p, {gap + step, gap}, c, PriceFaceKind::single, WidgetFamily::systemMedium, entry(c, {"EUR"}, "EUR"));
    priceFace(p, {gap, gap + 170 + gap}, c, PriceFaceKind::market, WidgetFamily::systemMedium,
              entry(c, {"USD", "BTC", "GOLD18K"}));
    // No ids at all, to picture the market face with an empty selection.
    priceFace(p, {gap + step, gap + 170 + gap}, c, PriceFaceKind::market, WidgetFamily::systemMedium, entry(c, {}));
}

void largePrices(QPainter& p, const QRect&, const SceneContext& c)
{
    priceFace(p, {gap, gap}, c, PriceFaceKind::market, WidgetFamily::systemLarge, entry(c, {"USD", "BTC", "GOLD18K"}));
    // The large face is as wide as the medium one, so the second column starts at 16 + 364 + 16 =
    // 396.
    priceFace(p, {gap + 364 + gap, gap}, c, PriceFaceKind::combined, WidgetFamily::systemLarge,
              entry(c, {"USD", "EUR", "BTC"}));
}

// One row for each number of prices, from one to three, with the digital style in the left column
// and the analog in the right. `legacy` is handed on to the painter, so two sheets share this
// layout.
void clocks(QPainter& p, const QRect&, const SceneContext& c, bool legacy)
{
    const std::initializer_list<const char*> sets[] = {{"USD"}, {"USD", "BTC"}, {"USD", "BTC", "GOLD18K"}};
    int row = 0;
    for (const auto& ids : sets) {
        int column = 0;
        for (const ClockStyle style : {ClockStyle::digital, ClockStyle::analog}) {
            ClockPriceEntry e(entry(c, ids));
            e.usesScheduledTime = true;
            const WidgetFamily family = WidgetFamily::systemMedium;
            // Row 2, column 1 starts at (16 + 380, 16 + 2 * 186) = (396, 388).
            at(p, QPointF(gap + column * (364 + gap), gap + row * (170 + gap)), family, [&](QPainter& q) {
                paintClockKindFace(style, legacy, q, e, environment(c, family), world(c));
            });
            ++column;
        }
        ++row;
    }
}

void legacySet(QPainter& p, const QRect&, const SceneContext& c)
{
    struct Place {
        LegacyKind kind;
        WidgetFamily family;
        QPointF origin;
    };
    // Steps from one face to the next, gap included: 186 and 380. A row of small faces, a row of
    // medium ones and a row of large ones follow each other, the large row starting at 16 + 2 *
    // 186 = 388.
    const double small = 170 + gap, medium = 364 + gap;
    const Place places[] = {
        {LegacyKind::calendar, WidgetFamily::systemSmall, {gap, gap}},
        {LegacyKind::asset, WidgetFamily::systemSmall, {gap + small, gap}},
        {LegacyKind::rows, WidgetFamily::systemSmall, {gap + 2 * small, gap}},
        {LegacyKind::rotating, WidgetFamily::systemSmall, {gap + 3 * small, gap}},
        {LegacyKind::market, WidgetFamily::systemMedium, {gap, gap + small}},
        {LegacyKind::board, WidgetFamily::systemMedium, {gap + medium, gap + small}},
        {LegacyKind::combined, WidgetFamily::systemLarge, {gap, gap + 2 * small}},
        {LegacyKind::calendar, WidgetFamily::systemLarge, {gap + medium, gap + 2 * small}},
    };
    for (const auto& place : places) {
        TirakEntry e = entry(c, {"USD", "BTC", "GOLD18K"}, place.kind == LegacyKind::asset ? "BTC" : "USD");
        // Replaces the fixed dark or light set by entry(), leaving the scheme to the environment
        // passed when painting.
        e.appearance = WidgetAppearance::system;
        if (place.kind == LegacyKind::board) {
            // Must come before sample(), which reads the language from the world. The preferences
            // are shared between pictures, so the language is written each time and not only for
            // Persian.
            world(c).defaults->set("language", std::string(c.persian() ? "fa" : "en"));
            e = TirakEntry::sample(world(c), item("USDT")); // three sample tasks in the language
        }
        // Runs after the board's entry has replaced `e`, so the lambda paints the final one.
        at(p, place.origin, place.family,
           [&](QPainter& q) { paintLegacyWidgetFace(q, place.kind, e, environment(c, place.family), {}); });
    }
}

// Sheet sizes count one more gap than faces in each direction. A new face or row needs its size
// and gap added here, or it falls outside the picture.
const SceneRegistrar smallSheet{{"widget-prices-small", {4 * 170 + 5 * gap, 170 + 2 * gap}, {}, smallPrices}};
const SceneRegistrar mediumSheet{{"widget-prices-medium", {2 * 364 + 3 * gap, 2 * 170 + 3 * gap}, {}, mediumPrices}};
const SceneRegistrar largeSheet{{"widget-prices-large", {2 * 364 + 3 * gap, 382 + 2 * gap}, {}, largePrices}};
const SceneRegistrar clockSheet{{"widget-clocks", {2 * 364 + 3 * gap, 3 * 170 + 4 * gap}, {},
                                 [](QPainter& p, const QRect& r, const SceneContext& c) { clocks(p, r, c, false); }}};
// The same sheet as the one above, with only the legacy flag changed, so the two can be laid side
// by side.
const SceneRegistrar legacyClockSheet{{"widget-legacy-clocks", {2 * 364 + 3 * gap, 3 * 170 + 4 * gap}, {},
                                       [](QPainter& p, const QRect& r, const SceneContext& c) { clocks(p, r, c, true); }}};
// The height is 170 + 170 + 382 for the three rows plus four gaps of 16, 786 in all; the large row
// starts at 388 and ends at 770.
const SceneRegistrar legacySheet{{"widget-legacy", {2 * 364 + 3 * gap, 170 + 382 + 3 * gap + 170 + gap}, {}, legacySet}};

} // namespace
} // namespace tirak::screenshots
