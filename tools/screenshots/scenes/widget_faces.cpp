// The calendar and board widget faces in each of their families, drawn at
// twice their point size on the widget surface, with a sample board, one
// event and the real occasions of the day.

#include "tools/screenshots/Scene.h"

#include "TirakWidgets/faces/board/BoardFace.h"
#include "TirakWidgets/faces/calendar/CalendarFace.h"
#include "TirakWidgets/faces/testing/FaceFixtures.h"

#include <QPainter>

namespace tirak::screenshots {
namespace {

using widgets::WidgetFamily;
namespace face = widgets::face;

// Data goes from entry to surface to plan, and only the finished plan touches the painter.
// `calendar` picks the calendar face, otherwise the board's.
void paintFace(QPainter& painter, const SceneContext& c, WidgetFamily family, bool calendar)
{
    widgets::WidgetEnvironment environment;
    environment.family = family;
    environment.colorScheme = c.dark() ? widgets::ColorScheme::dark : widgets::ColorScheme::light;
    widgets::TirakEntry entry = face::fixtures::sampleEntry(c.persian());
    // Must be set before `inputs` is built, since the inputs take their time from the entry;
    // later, the surface would keep the fixture's own time.
    entry.when = c.now;
    face::SurfaceInputs inputs{c.persian(), entry.appearance, entry.background, entry.when};
    const face::WidgetSurface surface(inputs, {.themeBackground = true, .brandTab = !calendar}, environment);
    const face::FacePlan plan = surface.plan(calendar ? face::calendarFace(entry, surface.context(), face::sharedOccasions())
                                                      : face::boardFace(entry, surface.context()));
    painter.save();
    // The plan is laid out in the family's own units, so the scale belongs here; save and restore
    // keep it from reaching later painting.
    painter.scale(2, 2);
    face::paintPlan(painter, plan);
    painter.restore();
}

// The doubled size matches the scale of 2 in paintFace(); changing one alone crops the face or
// leaves an empty border. Family and kind are captured by value because the scene outlives this
// call.
Scene faceScene(const char* name, WidgetFamily family, bool calendar)
{
    return {QString::fromUtf8(name), widgets::familySize(family) * 2, {},
            [family, calendar](QPainter& painter, const QRect&, const SceneContext& c) { paintFace(painter, c, family, calendar); }};
}

const SceneRegistrar calendarSmall{faceScene("widget-calendar-small", WidgetFamily::systemSmall, true)};
const SceneRegistrar calendarMedium{faceScene("widget-calendar-medium", WidgetFamily::systemMedium, true)};
const SceneRegistrar calendarLarge{faceScene("widget-calendar-large", WidgetFamily::systemLarge, true)};
// The board is pictured in medium and large only.
const SceneRegistrar boardMedium{faceScene("widget-board-medium", WidgetFamily::systemMedium, false)};
const SceneRegistrar boardLarge{faceScene("widget-board-large", WidgetFamily::systemLarge, false)};

} // namespace
} // namespace tirak::screenshots
