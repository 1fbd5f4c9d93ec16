#pragma once

// The "Appearance" section of the settings: colour mode, background theme and
// the three plain-surface switches, written to the shared preferences at once.
// A refused write leaves the stored value: the control shows it again and
// writeRefused() tells the page.

#include <QWidget>

#include <functional>
#include <string_view>

class QCheckBox;
class QComboBox;

namespace tirak {

class Preferences;
struct PreferenceValue;

class AppearanceControls : public QWidget {
    Q_OBJECT
public:
    // `reloadWidgets` asks the widget host to reload every timeline; by
    // default a call on the session bus that nobody has to answer.
    AppearanceControls(bool persian, Preferences& defaults, std::function<void()> reloadWidgets = {},
                       QWidget* parent = nullptr);

    QComboBox* colorModePicker() const { return colorMode_; }
    QComboBox* themePicker() const { return theme_; }
    QCheckBox* simpleAppSwitch() const { return simpleApp_; }
    QCheckBox* simplePriceCardsSwitch() const { return simplePriceCards_; }
    QCheckBox* simpleWidgetsSwitch() const { return simpleWidgets_; }

    static void reloadAllWidgetTimelines();

    // The line the settings page shows when a write was refused.
    static QString writeRefusedText(bool persian);

Q_SIGNALS:
    // `reason`: the system's own words, for the log or a detail line.
    void writeRefused(const QString& reason);

private:
    void load();
    bool store(std::string_view key, const PreferenceValue& value);

    bool persian_;
    Preferences& defaults_;
    std::function<void()> reloadWidgets_;
    QComboBox* colorMode_;
    QComboBox* theme_;
    QCheckBox* simpleApp_;
    QCheckBox* simplePriceCards_;
    QCheckBox* simpleWidgets_;
};

} // namespace tirak
