#pragma once

// The application's one observable state: the interface language, the page and
// panel tab on show, the calendars' selection and today's day, the task list,
// the favourite instruments, the one error to show, and the price and
// personal-calendar models. It also routes the "lomarin:" and "tirak:" links.
// Pages change shared state only through its operations.
//
// Lives on the GUI thread for the whole run; every property has its own
// change signal, sent after the new value is stored.

#include "TirakApp/calendars/PersonalCalendars.h"
#include "TirakApp/prices/PriceModel.h"
#include "TirakApp/state/AppClock.h"
#include "TirakApp/state/Destination.h"
#include "TirakApp/tasks/TaskBoardStore.h"
#include "TirakApp/widgets/WidgetReloads.h"
#include "TirakCore/calendar/CalendarNavigation.h"
#include "TirakCore/market/MarketFavorites.h"
#include "TirakCore/platform/Preferences.h"
#include "TirakCore/tasks/TaskBoardMirror.h"
#include "TirakCore/tasks/TaskChangeSignal.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tirak {

class AppState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
    Q_PROPERTY(bool fa READ fa NOTIFY languageChanged)
    Q_PROPERTY(QSize menuPanelSize READ menuPanelSize WRITE setMenuPanelSize NOTIFY menuPanelSizeChanged)
    Q_PROPERTY(int menuPanelHeight READ menuPanelHeight NOTIFY menuPanelHeightChanged)
    Q_PROPERTY(int focusNew READ focusNew WRITE setFocusNew NOTIFY focusNewChanged)
    Q_PROPERTY(QString error READ error WRITE setError NOTIFY errorChanged)

public:
    static constexpr const char* languageKey = "language";
    static constexpr int panelHeightBeforeLanguage = 315;
    static constexpr QSize defaultPanelSize{520, 672};

    struct Dependencies {
        Preferences* preferences = nullptr; // "language" and the favourites; must outlive the state
        std::shared_ptr<TaskBoardStore> tasks;
        std::shared_ptr<WidgetReloads> widgets;
        std::shared_ptr<AppClock> clock = AppClock::system();
        // Taken over as children; built over the shared storage when absent.
        PriceModel* prices = nullptr;
        PersonalCalendars* calendars = nullptr;
        // The legacy widget set also shows prices on its two clock kinds.
        bool legacyWidgets = false;
        // Follow the board's change signal on the session bus.
        bool followTaskChanges = true;
        // Read the board away from the GUI thread at start, on every change
        // signal and after the writes; the lists show what they have until
        // the read arrives.
        bool readTasksInBackground = false;
        // Write the board on the ordered pool, one write at a time in the
        // order asked (TaskWrites); otherwise each write runs at once.
        bool writeTasksInBackground = false;

        // The shared preferences, the shared board and the widget host.
        static Dependencies production(bool legacyWidgets);
    };

    explicit AppState(Dependencies dependencies, QObject* parent = nullptr);
    ~AppState() override;

    // Empty until the user has chosen "fa" or "en".
    QString language() const { return language_; }
    bool fa() const { return language_ == QLatin1String("fa"); }
    QSize menuPanelSize() const { return menuPanelSize_; }
    void setMenuPanelSize(QSize size);
    int menuPanelHeight() const;
    MenuTab menuTab() const { return menuTab_; }
    void setMenuTab(MenuTab tab);
    Destination screen() const { return screen_; }
    const CalendarNavigation& calendarNavigation() const { return calendarNavigation_; }
    // Keeps the personal calendars' indexed month in step with the month on show.
    void setCalendarNavigation(const CalendarNavigation& navigation);
    const CivilDay& today() const { return today_; }
    // As read, with the card writes not yet read back shown on top.
    const std::vector<BoardTask>& tasks() const { return tasks_.board().tasks; }
    // Stored rows the last read could not take as tasks; the board offers their removal.
    const std::vector<UnreadableTask>& unreadableTasks() const { return tasks_.board().unreadable; }
    // Every increment asks the task board to open its new-task field; the board sets it back to 0.
    int focusNew() const { return focusNew_; }
    void setFocusNew(int value);
    const std::optional<MarketInstrument>& selectedInstrument() const { return selectedInstrument_; }
    void setSelectedInstrument(const std::optional<MarketInstrument>& instrument);
    const MarketFavorites& marketFavorites() const { return marketFavorites_; }
    // The message of the last failure, for the main window's one alert; empty when none.
    QString error() const { return error_; }
    void setError(const QString& message);
    void clearError() { setError({}); }

    PriceModel& prices() const { return *prices_; }
    // The shared preferences the state reads and writes.
    Preferences& preferences() const { return *deps_.preferences; }
    PersonalCalendars& calendars() const { return *calendars_; }
    WidgetReloads* widgets() const { return deps_.widgets.get(); }
    TaskBoardStore& taskStore() const { return *deps_.tasks; }
    const std::shared_ptr<AppClock>& clock() const { return deps_.clock; }

    // Installed by the windows and the delegate; each may be empty.
    std::function<void()> showWindow;
    std::function<void()> dismissMenu;
    std::function<void()> activateApplication;

    // Shows a page; bringing it forward closes the panel and raises the main window.
    void navigate(Destination destination, bool bringForward);
    // "fa" or "en": stored in the shared preferences, then every widget reloads.
    void setLanguage(const QString& code);
    // Reads the board again (in the background, after the queued writes, when
    // reads go there); a failed read keeps the list and shows the failure.
    void reloadTasks();
    // Moves today (and a selection sitting on it) when the civil day has changed.
    void checkDay();
    // Adds or removes a favourite, stores the list and reloads the price widgets.
    void toggleFavorite(const MarketInstrument& instrument);
    // Routes a link of our schemes; anything else is ignored. Never writes.
    void open(const QString& url);

    // True when the board's change signal is followed.
    bool followsTaskChanges() const { return listener_ && listener_->isListening(); }

    // Once the event loop has ended: writes every board write still queued,
    // in the order asked, and returns when the last has been stored or has
    // failed (each waits at most the store's lock wait). Reads still queued
    // are skipped; the widget host is asked to reload for the writes whose
    // own steps no longer run.
    void finishTaskWrites();

Q_SIGNALS:
    void languageChanged(const QString& language);
    void menuPanelSizeChanged(QSize size);
    void menuPanelHeightChanged(int height);
    void menuTabChanged();
    void screenChanged();
    void calendarNavigationChanged();
    void todayChanged();
    void tasksChanged();
    void focusNewChanged(int value);
    void selectedInstrumentChanged();
    // A prices link named no instrument: the page shows none in detail.
    void priceSelectionCleared();
    void marketFavoritesChanged();
    void errorChanged(const QString& error);

private:
    friend class TaskWrites;

    // `reportFailure`: a failed read sets `error`, unless it repeats the failure
    // of the previous read (a broken board must not raise one alert per notice).
    void readTasks(bool reportFailure, bool repeatSameFailure);
    void taskNotice();
    // Reads what changed on the ordered pool (after the writes queued there);
    // one read at a time, and a notice during a read asks for one more.
    // `reportFailure` false: a failed read leaves the error as it is;
    // `repeatSameFailure` as for readTasks.
    void readTasksInBackground(bool reportFailure = true, bool repeatSameFailure = false);
    void tasksRead(const BoardRevision& since, TaskBoardChanges changes, std::uint64_t read);
    void taskReadFailed(const std::string& message, bool reportFailure, bool repeatSameFailure);
    void updatePanelHeight(int before);

    // A card write shown before it is stored. Once written it stays shown
    // until a read begun after the write is taken in.
    struct ShownEdit {
        std::uint64_t ticket = 0;
        TaskBoardEdit edit;
        std::uint64_t clearedByRead = 0; // 0 while the write runs
    };
    std::uint64_t showTaskEdit(TaskBoardEdit edit);
    void taskEditWritten(std::uint64_t ticket);
    // The write failed: the board shows what was read.
    void dropTaskEdit(std::uint64_t ticket);
    void reshowTasks();
    // The read after a write of our own: in the background when reads go there.
    void readTasksAfterWrite();
    // The same after a failed write, whose message the read must not replace.
    void readTasksAfterFailedWrite();
    // A task this state has just added, shown until a read brings it.
    void showWrittenTask(const BoardTask& task);
    void reloadTaskWidgets();

    // One store write; `done` runs on the GUI thread with the failure's
    // message, or none.
    struct TaskWrite {
        std::function<void(const TaskBoardStore&)> write;
        std::function<void(AppState&, const std::optional<std::string>& failure)> done;
    };
    void queueTaskWrite(TaskWrite write);

    Dependencies deps_;
    QString language_;
    QSize menuPanelSize_ = defaultPanelSize;
    MenuTab menuTab_ = MenuTab::calendar;
    Destination screen_ = Destination::calendar;
    CivilDay today_;
    CalendarNavigation calendarNavigation_;
    TaskBoardMirror tasks_;
    bool readingTasks_ = false;
    bool readTasksAgain_ = false;
    bool reportReadAgain_ = false;
    bool repeatReadAgain_ = false;
    std::uint64_t readsBegun_ = 0;
    std::vector<ShownEdit> edits_;
    std::uint64_t nextTicket_ = 1;
    // Writes queued on the pool whose `done` has not run yet.
    int writesPending_ = 0;
    // Set by finishTaskWrites: the reads still queued return at once.
    std::shared_ptr<std::atomic<bool>> finishing_ = std::make_shared<std::atomic<bool>>(false);
    int focusNew_ = 0;
    std::optional<MarketInstrument> selectedInstrument_;
    MarketFavorites marketFavorites_;
    QString error_;
    PriceModel* prices_ = nullptr;
    PersonalCalendars* calendars_ = nullptr;
    std::unique_ptr<TaskChangeListener> listener_;
    std::optional<std::string> lastReadFailure_;
};

} // namespace tirak
