#pragma once

// What the widget host and the widget plug-in agree on. The plug-in declares
// its kinds (sizes, configuration, timelines, faces) and runs interactive
// intents; the host keeps instances, follows the timelines and draws the faces.
//
// The interface is versioned by its plug-in IID. A change to anything in this
// file that the other side relies on bumps `widgetInterfaceVersion`, and the
// host refuses a plug-in built against another version. Only Qt and standard
// types cross the boundary, since host and plug-in each link their own copy
// of the core library.

#include <QJsonObject>
#include <QJsonValue>
#include <QMarginsF>
#include <QPainter>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtPlugin>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace tirak::widgets {

inline constexpr int widgetInterfaceVersion = 4;

using WidgetDate = std::chrono::sys_time<std::chrono::microseconds>;

// ---- Families -------------------------------------------------------------

enum class WidgetFamily { systemSmall, systemMedium, systemLarge };

inline constexpr std::array<WidgetFamily, 3> allWidgetFamilies{WidgetFamily::systemSmall, WidgetFamily::systemMedium,
                                                                WidgetFamily::systemLarge};

inline QString familyName(WidgetFamily family)
{
    switch (family) {
    case WidgetFamily::systemSmall: return QStringLiteral("systemSmall");
    case WidgetFamily::systemMedium: return QStringLiteral("systemMedium");
    case WidgetFamily::systemLarge: return QStringLiteral("systemLarge");
    }
    return {};
}

// Accepts the full name ("systemMedium") and the short one ("medium").
inline std::optional<WidgetFamily> familyFromName(const QString& name)
{
    for (const auto family : allWidgetFamilies) {
        const QString full = familyName(family);
        if (name == full || name.compare(full.mid(6), Qt::CaseInsensitive) == 0) return family;
    }
    return std::nullopt;
}

// Fixed logical sizes in points; a face is always drawn at its family's size.
inline QSize familySize(WidgetFamily family)
{
    switch (family) {
    case WidgetFamily::systemSmall: return {170, 170};
    case WidgetFamily::systemMedium: return {364, 170};
    case WidgetFamily::systemLarge: return {364, 382};
    }
    return {};
}

// ---- Environment ----------------------------------------------------------

enum class ColorScheme { light, dark };
enum class RenderingMode { fullColor, accented, vibrant };

// Everything a face may read besides its entry.
struct WidgetEnvironment {
    WidgetFamily family = WidgetFamily::systemSmall;
    WidgetDate now{};                                     // the moment drawn, on the host's clock
    ColorScheme colorScheme = ColorScheme::light;
    RenderingMode renderingMode = RenderingMode::fullColor;
    bool showsContainerBackground = true;
    bool reduceTransparency = false;
    bool increasedContrast = false;
    bool reduceMotion = false;
    bool isPreview = false;                               // gallery preview or placeholder
    QMarginsF contentMargins{16, 16, 16, 16};             // the host's default margins
    QString systemLanguage = QStringLiteral("en");        // two-letter code

    bool operator==(const WidgetEnvironment&) const = default;
};

// ---- Timelines ------------------------------------------------------------

// One entry of a timeline; the plug-in subclasses it with what its faces need.
class WidgetEntry {
public:
    virtual ~WidgetEntry() = default;
    // The moment from which the host shows this entry.
    virtual WidgetDate date() const = 0;
};
using WidgetEntryPtr = std::shared_ptr<const WidgetEntry>;

struct ReloadPolicy {
    enum class Kind { atEnd, after, never };
    Kind kind = Kind::atEnd;
    WidgetDate date{}; // for `after`

    static ReloadPolicy atEnd() { return {}; }
    static ReloadPolicy after(WidgetDate when) { return {Kind::after, when}; }
    static ReloadPolicy never() { return {Kind::never, {}}; }
};

struct WidgetTimeline {
    std::vector<WidgetEntryPtr> entries; // ascending dates
    ReloadPolicy policy;
};

// What a provider call is for.
struct TimelineContext {
    WidgetFamily family = WidgetFamily::systemSmall;
    bool isPreview = false;
    QSize displaySize; // points
};

// ---- Configuration --------------------------------------------------------

// A stored configuration: parameter id → value (a string for an enumeration,
// an array of strings for an entity list). An absent parameter is unset.
using WidgetConfiguration = QJsonObject;

struct ConfigurationOption {
    QString value; // raw value or entity identifier
    QString title;
    QString subtitle;
};

struct ConfigurationParameter {
    enum class Type {
        enumeration, // one of `options`
        entityList,  // identifiers found through the kind's query
    };
    QString id;
    QString title;
    Type type = Type::enumeration;
    bool optional = true;
    // enumeration: every value a stored configuration may hold
    std::vector<ConfigurationOption> options;
    // enumeration: a fixed default; absent when none or when `dynamicOptions` supplies one
    std::optional<QString> defaultValue;
    // the kind's options() offers the choices and defaultValue() the initial value
    bool dynamicOptions = false;
    // entityList: element count limits and whether the query searches by text
    int minimumCount = 0;
    int maximumCount = 0; // 0: no limit
    bool searchable = false;
};

struct ConfigurationSchema {
    QString title;
    std::vector<ConfigurationParameter> parameters;
};

// ---- Faces and clicks -----------------------------------------------------

struct WidgetIntent {
    QString name;
    QJsonObject parameters;
};

struct ClickRegion {
    QRectF rect; // points, in the face's coordinates
    QUrl url;    // opened through the desktop's URL handler, when valid
    std::optional<WidgetIntent> intent;
    QString accessibilityText;
    QString identifier;
};

enum class LiveRefresh { none, everyMinute, everySecond };

struct FaceResult {
    std::vector<ClickRegion> regions; // later regions lie on top of earlier ones
    LiveRefresh refresh = LiveRefresh::none;
};

// ---- Kinds ----------------------------------------------------------------

struct WidgetKindDescription {
    QString kind;
    QString displayName;
    QString description;
    std::vector<WidgetFamily> families;
};

class WidgetKind {
public:
    using EntryCallback = std::function<void(WidgetEntryPtr)>;
    using TimelineCallback = std::function<void(WidgetTimeline)>;

    virtual ~WidgetKind() = default;

    virtual WidgetKindDescription description() const = 0;
    virtual ConfigurationSchema configurationSchema() const { return {}; }
    // Offered choices of a parameter with dynamic options or of an entity
    // list; `search` is empty for the suggested list.
    virtual std::vector<ConfigurationOption> options(const QString& parameter, const QString& search) const
    {
        (void)parameter;
        (void)search;
        return {};
    }
    // The initial value of a parameter with dynamic options or of an entity
    // list: a string, an array of strings, or null for none.
    virtual QJsonValue defaultValue(const QString& parameter) const
    {
        (void)parameter;
        return {};
    }

    // Synchronous and cheap: drawn before anything else is known.
    virtual WidgetEntryPtr placeholder(const TimelineContext& context) const = 0;
    // The callbacks may run on any thread, at most once each.
    virtual void snapshot(const TimelineContext& context, const WidgetConfiguration& configuration,
                          EntryCallback done) const = 0;
    virtual void timeline(const TimelineContext& context, const WidgetConfiguration& configuration,
                          TimelineCallback done) const = 0;

    // Paints one entry on a painter whose coordinates are the family's points.
    // The host paints one face at a time, but not always on its GUI thread:
    // a live face's next picture is drawn ahead on a thread of Qt's global
    // pool, so a face draws with images, never pixmaps.
    virtual FaceResult paint(QPainter& painter, const WidgetEntry& entry, const WidgetEnvironment& environment) const = 0;
};

// ---- Host services --------------------------------------------------------

// What the host offers the plug-in. Callable from any thread.
class WidgetHostServices {
public:
    virtual ~WidgetHostServices() = default;
    virtual void reloadTimelines(const QString& kind) = 0;
    virtual void reloadAllTimelines() = 0;
    // The host's clock: the wall time, or the time the host was pinned to.
    virtual WidgetDate now() const = 0;
    // Two-letter code of the system's language.
    virtual QString systemLanguage() const = 0;
    // The compatibility mode: the plug-in offers its legacy widget set
    // instead of the configurable one. It changes when the desktop's tray
    // comes or goes, so the plug-in reads it whenever it lists its kinds.
    virtual bool legacyWidgets() const = 0;
};

struct IntentResult {
    bool succeeded = true;
    QString error;
};

class WidgetBundleInterface {
public:
    using IntentCallback = std::function<void(IntentResult)>;

    virtual ~WidgetBundleInterface() = default;
    // The version the plug-in was built with; the host refuses any other.
    virtual int interfaceVersion() const { return widgetInterfaceVersion; }
    // Called once before anything else; the services outlive the bundle's use.
    virtual void initialize(WidgetHostServices& host) = 0;
    // The kinds in gallery order; owned by the bundle.
    virtual std::vector<const WidgetKind*> kinds() const = 0;
    // Runs an interactive intent; `done` may run on any thread, once.
    virtual void perform(const WidgetIntent& intent, IntentCallback done) = 0;
    // Called by a quitting host before it waits for Qt's global pool: ends
    // the background work the bundle keeps of its own (its transfers end as
    // cancelled, so its providers waiting on them return) and waits up to
    // `bound` for it. True when all of it has ended. May be called again.
    virtual bool shutDown(std::chrono::milliseconds bound)
    {
        (void)bound;
        return true;
    }
};

} // namespace tirak::widgets

#define TirakWidgetBundleInterface_iid "app.tirak.WidgetBundleInterface/4"
Q_DECLARE_INTERFACE(tirak::widgets::WidgetBundleInterface, TirakWidgetBundleInterface_iid)
