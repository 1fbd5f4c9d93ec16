#pragma once

// What the programs look like right now: light or dark, and the desktop's
// accessibility wishes. "appearance.colorMode" decides light or dark; in
// "system" mode the desktop's colour scheme is followed, read and watched
// from the XDG desktop portal, else guessed from the lightness of the
// desktop palette's window colour. Increased contrast and reduce motion come
// from the portal when it offers them; otherwise they (and reduce
// transparency, which Linux desktops do not publish) are off.

#include "TirakCore/kit/TirakTheme.h"

#include <QObject>
#include <QPalette>
#include <QString>
#include <QDBusVariant>
#include <QVariant>

#include <optional>

namespace tirak {

class Preferences;

struct AppearanceState {
    TirakColorMode colorMode = TirakColorMode::system;
    std::optional<bool> desktopPrefersDark; // the portal's color-scheme, none when no preference
    bool desktopPaletteDark = false;        // lightness of the desktop palette's window colour
    bool increasedContrast = false;
    bool reduceTransparency = false;
    bool reduceMotion = false;

    bool dark() const
    {
        if (const auto forced = colorMode.prefersDark())
            return *forced;
        return desktopPrefersDark.value_or(desktopPaletteDark);
    }
    bool operator==(const AppearanceState&) const = default;
};

class AppearanceSettings : public QObject {
    Q_OBJECT
public:
    struct Portal {
        QString service = QStringLiteral("org.freedesktop.portal.Desktop");
        QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    };

    // Reads the preferences and the portal once, then follows both.
    AppearanceSettings(Preferences& defaults, Portal portal, QObject* parent = nullptr);
    ~AppearanceSettings() override;

    // The process-wide settings over the shared preferences and the real portal.
    static AppearanceSettings& instance();

    const AppearanceState& state() const { return state_; }
    bool dark() const { return state_.dark(); }

    // The portal's "color-scheme" value: 1 prefers dark, 2 prefers light, else none.
    static std::optional<bool> prefersDark(const QVariant& colorScheme);

    // Applies the palette of the current appearance to the application now and
    // whenever it changes. A forced mode brings the text colours with it, so
    // dark text never lands on dark paper.
    void applyToApplication();

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void readPreferences();
    void readPortal();
    void update(AppearanceState next);
    std::optional<QVariant> readSetting(const QString& group, const QString& key) const;
    void applySetting(const QString& group, const QString& key, const QVariant& value, AppearanceState& next) const;

    Preferences& defaults_;
    Portal portal_;
    std::uint64_t subscription_ = 0;
    AppearanceState state_;
    bool applying_ = false;
};

} // namespace tirak
