#pragma once

// The widget surface: what makes a face a widget. It decides the colour
// scheme, the paper, whether artwork is allowed and the insets, draws the
// container background (paper, glass, price backdrop, theme scene), lays the
// face out inside the insets and stands the brand tab on the bottom edge.

#include "TirakCore/kit/TirakTheme.h"
#include "TirakCore/market/MarketInstrument.h"
#include "TirakWidgets/configuration/WidgetAppearance.h"
#include "TirakWidgets/faces/chrome/FaceContext.h"
#include "TirakWidgets/faces/kit/FaceLayout.h"
#include "TirakWidgets/timelines/FacePreferences.h"

#include <QMarginsF>

#include <optional>

namespace tirak {
class Preferences;
}

namespace tirak::widgets::face {

// What the surface reads of the entry and of the two shared preferences.
struct SurfaceInputs {
    bool persian = false;
    WidgetAppearance appearance = WidgetAppearance::system;
    WidgetBackgroundStyle background = WidgetBackgroundStyle::followApp;
    WidgetDate date{};
    TirakTheme theme = TirakTheme::iran;
    bool simpleWidgets = false;

    void use(const SurfacePreferences& preferences);
};

// Fixed per widget kind.
struct SurfaceOptions {
    std::optional<MarketInstrument> market{};
    bool themeBackground = false;
    bool edgeToEdge = false;
    bool brandTab = false;
};

enum class BaseLayer { none, paper, glass };

struct SurfaceDecision {
    std::optional<ColorScheme> forcedScheme;
    bool dark = false;        // the scheme in force
    QColor paper;
    bool simple = false;
    bool artworkAllowed = false;
    QMarginsF insets;         // leading, top, trailing, bottom
    BaseLayer base = BaseLayer::none;
    bool priceLayer = false;
    bool sceneLayer = false;

    friend bool operator==(const SurfaceDecision&, const SurfaceDecision&) = default;
};

// The face drawn inside the surface: its node and the widget's own link.
struct FaceContent {
    NodePtr body;
    QUrl widgetURL;
    QString accessibility;
};

class WidgetSurface {
public:
    WidgetSurface(SurfaceInputs inputs, SurfaceOptions options, const WidgetEnvironment& environment);

    const SurfaceDecision& decision() const { return decision_; }
    // The context of everything inside: scheme, language, artwork.
    const FaceContext& context() const { return context_; }
    // Background, the face in its insets, the brand tab; the widget's link
    // lies under every other region.
    FacePlan plan(const FaceContent& face) const;

private:
    SurfaceInputs inputs_;
    SurfaceOptions options_;
    WidgetEnvironment environment_;
    SurfaceDecision decision_;
    FaceContext context_;
};

// Paper behind the face: #101E44 in the dark scheme, a warm grey otherwise.
QColor surfacePaper(bool dark);

} // namespace tirak::widgets::face
