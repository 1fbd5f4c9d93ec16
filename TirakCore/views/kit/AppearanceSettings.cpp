/*
 * Keeps one AppearanceState from three sources: the stored colour mode, the desktop's settings
 * portal and the palette the desktop supplied at the start. Each source changes a copy of the
 * state and passes it to update(), which drops a copy that differs in nothing, recolours the
 * application if needed and emits changed(). The constructor reads all three and then listens for
 * changes on the session bus and in the preferences. Recolouring takes part only after
 * applyToApplication() has been called.
 */
#include "TirakCore/views/kit/AppearanceSettings.h"

#include "TirakCore/platform/Preferences.h"
#include "TirakCore/storage/SharedSpace.h"
#include "TirakCore/views/kit/AppColorScheme.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QPointer>

namespace tirak {

namespace {

const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString gnomeInterfaceGroup = QStringLiteral("org.gnome.desktop.interface");

// Portal values arrive wrapped in one or two variants.
QVariant unwrap(QVariant value)
{
    // A value wrapped twice takes two rounds and a bare one none; the limit of 3 ends the loop
    // whatever arrives. An invalid value comes back as it is.
    for (int i = 0; i < 3 && value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>(); ++i)
        value = value.value<QDBusVariant>().variant();
    return value;
}

// The desktop's palette as the platform gave it, before we replace it.
bool desktopPaletteIsDark()
{
    // Evaluated once and kept, so the first call has to come before the application palette is
    // replaced; later the answer would describe our own colours. Without an application object the
    // answer is false, and that is kept too.
    static const bool dark = [] {
        if (!QGuiApplication::instance())
            return false;
        return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    }();
    return dark;
}

} // namespace

std::optional<bool> AppearanceSettings::prefersDark(const QVariant& colorScheme)
{
    bool ok = false;
    // 1 asks for dark and 2 for light. 0, other numbers and values that are not numbers express no
    // preference and give nullopt, which is different from a wish for light.
    const uint value = unwrap(colorScheme).toUInt(&ok);
    if (!ok)
        return std::nullopt;
    if (value == 1)
        return true;
    if (value == 2)
        return false;
    return std::nullopt;
}

AppearanceSettings::AppearanceSettings(Preferences& defaults, Portal portal, QObject* parent)
    : QObject(parent)
    , defaults_(defaults)
    , portal_(std::move(portal))
{
    // Comes first, while the palette is still the desktop's own.
    state_.desktopPaletteDark = desktopPaletteIsDark();
    readPreferences();
    readPortal();

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.connect(portal_.service, portal_.path, settingsInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(settingChanged(QString, QString, QDBusVariant)));
    }
    // The other program may change the mode; its callback runs on any thread.
    QPointer<AppearanceSettings> self(this);
    subscription_ = defaults_.subscribe([self](const std::vector<std::string>& keys) {
        for (const auto& key : keys) {
            if (key == TirakAppearance::colorModeKey) {
                // `self` is tested only in the queued call, on the application's thread. If the
                // settings object has been deleted by then, the call does nothing.
                QMetaObject::invokeMethod(qApp, [self] {
                    if (self)
                        self->readPreferences();
                }, Qt::QueuedConnection);
                // One reading picks up the stored mode, so further keys in the same notice need no
                // look.
                return;
            }
        }
    });
}

AppearanceSettings::~AppearanceSettings()
{
    // Stops further notices before the members go.
    defaults_.unsubscribe(subscription_);
}

AppearanceSettings& AppearanceSettings::instance()
{
    // Made on first use and owned by the application object, which must therefore exist already.
    static AppearanceSettings* settings = new AppearanceSettings(SharedSpace::defaults(), Portal{}, qApp);
    return *settings;
}

void AppearanceSettings::readPreferences()
{
    // Starting from a copy keeps the values of the other sources and lets update() compare old
    // with new.
    AppearanceState next = state_;
    next.colorMode = TirakAppearance::colorMode(defaults_);
    update(next);
}

std::optional<QVariant> AppearanceSettings::readSetting(const QString& group, const QString& key) const
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call =
        QDBusMessage::createMethodCall(portal_.service, portal_.path, settingsInterface, QStringLiteral("Read"));
    call << group << key;
    // A desktop without a portal answers at once with an error; a hung one must not stall the start.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 1500);
    // An error or an empty reply gives nullopt, and readPortal() then leaves that setting as it
    // was.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return unwrap(reply.arguments().front());
}

void AppearanceSettings::applySetting(const QString& group, const QString& key, const QVariant& value,
                                      AppearanceState& next) const
{
    if (group == appearanceGroup && key == QLatin1String("color-scheme")) {
        next.desktopPrefersDark = prefersDark(value);
    } else if (group == appearanceGroup && key == QLatin1String("contrast")) {
        // Only 1 counts as increased contrast; a value that is not a number converts to 0 and so
        // reads as normal.
        next.increasedContrast = unwrap(value).toUInt() == 1;
    } else if (group == gnomeInterfaceGroup && key == QLatin1String("enable-animations")) {
        const QVariant flag = unwrap(value);
        // The sense is reversed: animations switched off, a valid false, mean reduced motion. An
        // invalid value leaves motion on.
        next.reduceMotion = flag.isValid() && !flag.toBool();
    }
}

void AppearanceSettings::readPortal()
{
    AppearanceState next = state_;
    const std::pair<QString, QString> settings[] = {
        {appearanceGroup, QStringLiteral("color-scheme")},
        {appearanceGroup, QStringLiteral("contrast")},
        {gnomeInterfaceGroup, QStringLiteral("enable-animations")},
    };
    // All answers are gathered in one copy, so three changed settings lead to a single changed()
    // signal.
    for (const auto& [group, key] : settings) {
        if (const auto value = readSetting(group, key))
            applySetting(group, key, *value, next);
    }
    update(next);
}

void AppearanceSettings::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    AppearanceState next = state_;
    // The portal reports settings of every group. One that applySetting() does not know leaves the
    // copy equal to the state, and update() then does nothing.
    applySetting(group, key, value.variant(), next);
    update(next);
}

void AppearanceSettings::update(AppearanceState next)
{
    if (next == state_)
        return;
    // Taken before the state is replaced, to see whether the result flips. A change of contrast
    // alone, for example, emits changed() but leaves the palette alone.
    const bool wasDark = state_.dark();
    // Assigned before the recolouring and the signal, so whoever reacts to either already reads
    // the new state.
    state_ = next;
    if (applying_ && wasDark != state_.dark())
        AppColorScheme::applyToApplication(state_.dark());
    Q_EMIT changed();
}

void AppearanceSettings::applyToApplication()
{
    // From here on update() recolours the application by itself whenever dark and light change
    // places; the next line applies the present state once.
    applying_ = true;
    AppColorScheme::applyToApplication(state_.dark());
}

} // namespace tirak
