/*
 * Connects widget kinds to the faces that paint them. paintPriceKindFace chooses surface options
 * and insets for a kind, then passes paintOnPriceSurface a callback that runs the matching face
 * with the style it is handed. The combined kind also gets a calendar callback, which lays out the
 * month and reports its height. paintClockKindFace does the same for clocks, except that the
 * legacy form paints its own background and skips the shared surface.
 */
#include "TirakWidgets/faces/prices/PriceKindFaces.h"

#include "TirakWidgets/faces/prices/PriceFaces.h"
#include "TirakWidgets/faces/calendar/CalendarFace.h"
#include "TirakWidgets/faces/kit/FaceLayout.h"

#include <QPainter>

namespace tirak::widgets {

namespace {

// The month title over the month grid (weeks × 26 + 17 high) of the calendar face.
CombinedCalendar combinedCalendar(const QuoteStyle& style)
{
    // The style is captured by value because the returned function is used after this call's
    // reference parameter is gone.
    return [style](QPainter& painter, const QRectF& rect, const TirakEntry& entry, std::vector<ClickRegion>& regions) {
        const face::FaceContext context = style.context(WidgetFamily::systemLarge);
        // Five weeks give 5 * 26 + 17 = 147. The same figure is used below as minimum and maximum,
        // which pins the grid's height.
        const double gridHeight = entry.day.monthWeekCount() * 26 + 17;
        const face::NodePtr month = face::vstack(
            face::HAlign::leading, 6,
            {face::monthTitle(entry, context, false),
             face::frame(face::monthGrid(entry, context, face::sharedOccasions(), false, false),
                         {.maxWidth = face::unbounded, .minHeight = gridHeight, .maxHeight = gridHeight})});
        // The width is fixed and the height left open, so the layout itself says how tall title
        // and grid become.
        const QSizeF size = month->measure(face::Proposal{rect.width(), std::nullopt});
        face::FacePlan plan;
        plan.size = QSizeF(rect.width(), size.height());
        face::layoutInto(plan, month, QRectF(QPointF(), plan.size), context.direction());
        painter.save();
        painter.translate(rect.topLeft());
        face::paintPlan(painter, plan);
        painter.restore();
        // The plan is laid out from the origin, and the painter's translation moved the drawing
        // but not the regions, so they are shifted here by the same offset.
        for (auto region : plan.regions) {
            region.rect.translate(rect.topLeft());
            regions.push_back(std::move(region));
        }
        return plan.size.height();
    };
}

} // namespace

FaceResult paintPriceKindFace(PriceFaceKind kind, QPainter& painter, const TirakEntry& entry,
                              const WidgetEnvironment& environment, const SurfacePreferences& preferences)
{
    face::SurfaceOptions options;
    // Stays at zero for the kinds that set nothing, so those faces fill the whole rectangle they
    // are handed. The rows kind turns 155 by 155 into 131 by 139.
    QMarginsF bodyInsets;
    switch (kind) {
    case PriceFaceKind::single:
        options = {entry.instrument, false, false, true};
        break;
    case PriceFaceKind::rows:
        options = {std::nullopt, true, true, true};
        bodyInsets = {12, 8, 12, 8};
        break;
    case PriceFaceKind::rotating:
        options = {entry.instrument, false, true, true};
        bodyInsets = {13, 10, 13, 10};
        break;
    case PriceFaceKind::market:
        options = {std::nullopt, true, true, false};
        break;
    case PriceFaceKind::combined:
        options = {std::nullopt, true, false, false};
        break;
    }
    // Captures locals by reference, so it may run only while this function is still active.
    const auto body = [&](QPainter& p, const QRectF& rect, const QuoteStyle& style) {
        const PriceFaceContext context{environment.family, style, environment.reduceMotion};
        const QRectF inner = rect.marginsRemoved(bodyInsets);
        switch (kind) {
        case PriceFaceKind::single: return paintSinglePriceFace(p, inner, entry, context);
        case PriceFaceKind::rows: return paintSmallPriceRowsFace(p, inner, entry, context);
        case PriceFaceKind::rotating: return paintRotatingPriceFace(p, inner, entry, context);
        case PriceFaceKind::market: return paintMarketFace(p, inner, entry, context);
        case PriceFaceKind::combined: return paintCombinedFace(p, inner, entry, context, combinedCalendar(style));
        }
        return std::vector<ClickRegion>{};
    };
    return paintOnPriceSurface(painter, entry, environment, preferences, options, body);
}

DeviceClockContext deviceClockContext(const WidgetWorld& world, const WidgetEnvironment& environment, bool dark,
                                      bool persian)
{
    DeviceClockContext context;
    context.dark = dark;
    context.persian = persian;
    context.mode = environment.renderingMode;
    context.locale = QLocale::system();
    const QTimeZone zone(QByteArray::fromStdString(world.zone().id));
    // A zone id that Qt does not know gives an invalid zone, and the clock then follows the
    // system's zone.
    context.zone = zone.isValid() ? zone : QTimeZone::systemTimeZone();
    context.now = environment.now;
    context.reduceMotion = environment.reduceMotion;
    return context;
}

FaceResult paintClockKindFace(ClockStyle style, bool legacy, QPainter& painter, const ClockPriceEntry& entry,
                              const WidgetEnvironment& environment, const WidgetWorld& world)
{
    const TirakEntry& quote = entry.quote;
    const SurfacePreferences preferences = world.surfacePreferences();
    ClockFaceOptions options;
    options.style = style;
    // An empty date marks an entry without a scheduled time; otherwise the clock is tied to the
    // entry's own moment.
    options.clockDate = entry.usesScheduledTime ? std::optional<Date>(quote.when) : std::nullopt;
    options.liveSeconds = style == ClockStyle::analog && !legacy && !entry.isPreview;
    options.legacy = legacy;
    options.reduceTransparency = environment.reduceTransparency;
    options.simpleWidgets = preferences.simpleWidgets;
    options.theme = preferences.theme;

    FaceResult result;
    if (legacy) {
        // An explicit dark appearance wins; the environment's scheme counts only when the entry
        // follows the system.
        const bool dark = quote.appearance == WidgetAppearance::dark
            || (quote.appearance == WidgetAppearance::system && environment.colorScheme == ColorScheme::dark);
        const QRectF whole(QPointF(0, 0), QSizeF(familySize(environment.family)));
        paintLegacyClockBackground(painter, whole, quote, options, dark);
        // Hides the ClockStyle parameter of the same name, which options.style has already taken
        // over.
        QuoteStyle style;
        style.dark = dark;
        style.persian = quote.persian;
        painter.save();
        // The direction is set inside the save and restore pair, so it ends with this face.
        painter.setLayoutDirection(quote.persian ? Qt::RightToLeft : Qt::LeftToRight);
        result = paintClockMarketFace(painter, whole, quote, options, style,
                                      deviceClockContext(world, environment, dark, quote.persian));
        painter.restore();
        return result;
    }
    face::SurfaceOptions surface{std::nullopt, clockPrices(quote).size() == 3, true, false};
    const auto body = [&](QPainter& p, const QRectF& rect, const QuoteStyle& faceStyle) {
        // The full result is kept in the outer variable, since the callback can return only the
        // regions. The function returns that variable and ignores what paintOnPriceSurface gives
        // back.
        result = paintClockMarketFace(p, rect, quote, options, faceStyle,
                                      deviceClockContext(world, environment, faceStyle.dark, quote.persian));
        return result.regions;
    };
    paintOnPriceSurface(painter, quote, environment, preferences, surface, body);
    return result;
}

} // namespace tirak::widgets
