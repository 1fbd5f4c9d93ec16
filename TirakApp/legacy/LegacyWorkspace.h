#pragma once

// The single-window interface of compatibility mode: a header with the
// product title, the support button and the language toggle, then either the
// one-time language choice or a page picker with the page held in
// AppState::screen. Every page works on the application's one AppState; the
// workspace adds the few states of its own that outlive a page (the typed task
// title, the task being edited, the calculator, the converter's date). A
// language change builds the header and pages anew.

#include "TirakApp/state/AppClock.h"
#include "TirakApp/state/Destination.h"
#include "TirakCore/campaigns/BannerPlacement.h"
#include "TirakCore/kit/TirakTheme.h"
#include "TirakCore/tasks/BoardTask.h"
#include "TirakCore/tools/QuickCalculator.h"
#include "TirakCore/views/history/MarketHistoryChartView.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tirak {

class AppCampaignBanner;
class AppState;
class Preferences;
class QuickNote;

class LegacyWorkspace : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize minimumWindowSize{515, 420};
    static constexpr int margin = 22;

    struct Options {
        Preferences* sharedDefaults = nullptr; // the colour mode; the shared preferences when null
        QuickNote* note = nullptr;             // the shared quick note when null
        std::shared_ptr<AppClock> clock;       // the system clock when null
        bool campaignBanners = true;           // tests and screenshots run without the server
        // Makes the banner slots; the live server's slot when empty.
        std::function<AppCampaignBanner*(BannerPlacement, bool fa, QWidget* parent)> banner;
        MarketHistoryChartView::Options historyChart; // the price detail's chart loader
    };

    explicit LegacyWorkspace(AppState& state, QWidget* parent = nullptr);
    LegacyWorkspace(AppState& state, Options options, QWidget* parent = nullptr);
    ~LegacyWorkspace() override;

    AppState& state() const { return state_; }
    const Options& options() const { return options_; }
    Preferences& sharedDefaults() const { return *options_.sharedDefaults; }
    QuickNote& note() const { return *options_.note; }
    AppClock& clock() const { return *options_.clock; }
    // A page's banner slot; none when the options turn banners off.
    AppCampaignBanner* campaignBanner(BannerPlacement placement, bool fa, QWidget* parent) const;

    // View-local states shared by the pages; none is stored.
    QString taskTitle;
    QuickCalculator calculator;
    Date conversionDate;

    // Stored under "appearance.colorMode" in the shared preferences.
    TirakColorMode colorMode() const;
    void setColorMode(TirakColorMode mode);

    // Header and body, as shown now.
    QLabel* productTitle() const { return title_; }
    QPushButton* languageToggle() const { return toggle_; }
    // The language choice; none once a language is stored.
    QWidget* languageChoice() const { return choice_; }
    // The page picker's segment of a destination; none before a language is chosen.
    QAbstractButton* segment(Destination destination) const;
    // The page on show (inside its scroll area for calendar and tools); none before a language is chosen.
    QWidget* currentPage() const { return page_; }

private:
    void rebuild();
    void showScreen();
    QWidget* makePage(Destination destination);

    AppState& state_;
    Options options_;
    QVBoxLayout* layout_ = nullptr;
    QPointer<QWidget> header_;
    QPointer<QWidget> body_;
    QLabel* title_ = nullptr;
    QPushButton* toggle_ = nullptr;
    QWidget* choice_ = nullptr;
    QButtonGroup* picker_ = nullptr;
    QVBoxLayout* pageArea_ = nullptr;
    QPointer<QWidget> page_;
};

} // namespace tirak
