#pragma once

// The "Appearance" section of the settings: colour mode, background theme and
// the three plain-surface switches, written to the shared preferences at once.

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;

namespace tirak {

class Preferences;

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

    // The labels' column and the gap after it, so that a page can line its
    // own rows up with these.
    static constexpr int labelSpacing = 12;
    int labelColumnWidth() const;
    void setLabelColumnWidth(int width);

    static void reloadAllWidgetTimelines();

private:
    void load();

    bool persian_;
    Preferences& defaults_;
    std::function<void()> reloadWidgets_;
    QWidget* colorModeLabel_;
    QWidget* themeLabel_;
    QComboBox* colorMode_;
    QComboBox* theme_;
    QCheckBox* simpleApp_;
    QCheckBox* simplePriceCards_;
    QCheckBox* simpleWidgets_;
};

} // namespace tirak
