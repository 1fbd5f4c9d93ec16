#pragma once

// The settings page: appearance, the interface language, the support
// contact, the personal calendars with their switches, and the sources of the
// holiday data. It stores nothing itself: each control writes through the
// model that owns its value.

#include <QWidget>

#include <filesystem>
#include <functional>
#include <vector>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tirak {

class AppState;
class AppearanceControls;

class ToolsPage : public QWidget {
    Q_OBJECT
public:
    // The web site of the calendar centre the holiday data comes from.
    static constexpr const char* calendarCentre = "https://calendar.ut.ac.ir/";

    struct Options {
        // Asks the widget host to reload every timeline (appearance changes).
        std::function<void()> reloadWidgets;
        // Opens a web page; the desktop's opener by default.
        std::function<void(const QString&)> openLink;
        // The support button talks to the maker's server.
        bool supportButton = true;
        // Asks the user for calendar files (or one folder); none when cancelled.
        std::function<std::vector<std::filesystem::path>(bool folder)> chooseSources;
    };

    explicit ToolsPage(AppState& state, QWidget* parent = nullptr);
    ToolsPage(AppState& state, Options options, QWidget* parent = nullptr);

    AppearanceControls* appearance() const { return appearance_; }
    QComboBox* languagePicker() const { return language_; }
    QToolButton* sourcesToggle() const { return sourcesToggle_; }
    QWidget* sourcesBody() const { return sourcesBody_; }
    QWidget* calendarSection() const { return calendarSection_; }
    // The line saying an appearance setting could not be saved; hidden until one could not.
    QLabel* appearanceError() const { return appearanceError_; }
    QPushButton* addFilesButton() const { return addFiles_; }
    QPushButton* addFolderButton() const { return addFolder_; }

    static QString calendarSwitchName(const std::string& calendarID);

private:
    void rebuildCalendars();

    AppState& state_;
    Options options_;
    AppearanceControls* appearance_ = nullptr;
    QLabel* appearanceError_ = nullptr;
    QComboBox* language_ = nullptr;
    QWidget* calendarSection_ = nullptr;
    QVBoxLayout* calendarRows_ = nullptr;
    QPushButton* addFiles_ = nullptr;
    QPushButton* addFolder_ = nullptr;
    QToolButton* sourcesToggle_ = nullptr;
    QWidget* sourcesBody_ = nullptr;
};

} // namespace tirak
