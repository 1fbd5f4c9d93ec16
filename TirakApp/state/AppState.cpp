/*
 * Keeps the state the pages show and changes it on the GUI thread, storing a value before
 * signalling it. Tasks take a longer path: an edit is laid over the last read while its write goes
 * to the store, and leaves once a read begun after that write is taken in. With the background
 * flags set, reads and writes queue on one ordered pool and post their results back, so the fields
 * need no lock. finishTaskWrites blocks, and belongs after the event loop has ended.
 */
#include "TirakApp/state/AppState.h"

#include "TirakApp/state/MainThread.h"
#include "TirakApp/state/UrlRoute.h"
#include "TirakCore/storage/SharedSpace.h"
#include "TirakCore/widgetkit/TirakWidgetKind.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <exception>

namespace tirak {

AppState::Dependencies AppState::Dependencies::production(bool legacyWidgets)
{
    // The price and calendar models stay null here, which makes the constructor build them; the
    // clock keeps its default, the system one.
    Dependencies dependencies;
    dependencies.preferences = &SharedSpace::defaults();
    dependencies.tasks = SqliteTaskBoard::shared();
    dependencies.widgets = WidgetHostReloads::shared();
    dependencies.legacyWidgets = legacyWidgets;
    dependencies.readTasksInBackground = true;
    dependencies.writeTasksInBackground = true;
    return dependencies;
}

// Fields are initialised in the order the header declares them: deps_ comes first, then today_,
// which calendarNavigation_ starts from. Moving those declarations would read unset fields.
AppState::AppState(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , deps_(std::move(dependencies))
    , today_(CivilDay::from(deps_.clock->now(), deps_.clock->zone()))
    , calendarNavigation_(today_)
    , marketFavorites_(*deps_.preferences)
{
    calendars_ = deps_.calendars
                     ? deps_.calendars
                     : new PersonalCalendars(PersonalCalendars::Dependencies::production(deps_.widgets, deps_.clock));
    calendars_->setParent(this);
    // The QObject parent owns the model from here on, so deps_ keeps no second pointer to it.
    deps_.calendars = nullptr;

    if (const auto stored = deps_.preferences->string(languageKey)) language_ = QString::fromStdString(*stored);

    if (deps_.prices) {
        prices_ = deps_.prices;
    } else {
        auto priceDependencies = PriceModel::Dependencies::production(deps_.widgets);
        prices_ = new PriceModel(std::move(priceDependencies));
    }
    prices_->setParent(this);
    deps_.prices = nullptr;

    if (deps_.followTaskChanges) {
        // The notice may come from this process's own write or the widget host's;
        // the reload runs in a later turn of the event loop, after the notice is handled.
        listener_ = std::make_unique<TaskChangeListener>([self = QPointer<AppState>(this)] {
            QMetaObject::invokeMethod(
                self.data(),
                [self] {
                    if (self) self->taskNotice();
                },
                Qt::QueuedConnection);
        });
    }
    // The first read comes after the listener is in place, so a change made between the two still
    // leads to another read.
    if (deps_.readTasksInBackground)
        readTasksInBackground();
    else
        reloadTasks();
}

AppState::~AppState()
{
    // Stop following the board before anything else goes.
    listener_.reset();
}

void AppState::setMenuPanelSize(QSize size)
{
    if (size == menuPanelSize_) return;
    const int before = menuPanelHeight();
    menuPanelSize_ = size;
    Q_EMIT menuPanelSizeChanged(size);
    updatePanelHeight(before);
}

// The panel is never taller than its window allows. Before a language is chosen, a 672 high panel
// gives min(315, 672) = 315, and one 300 high gives 300.
int AppState::menuPanelHeight() const
{
    const int wanted = language_.isEmpty() ? panelHeightBeforeLanguage : preferredPanelHeight(menuTab_);
    return std::min(wanted, menuPanelSize_.height());
}

// Callers measure `before` ahead of their change, because the height is computed and not stored.
// Without a language, shrinking the panel from 672 to 600 keeps 315, so no height signal is sent.
void AppState::updatePanelHeight(int before)
{
    const int after = menuPanelHeight();
    if (after != before) Q_EMIT menuPanelHeightChanged(after);
}

void AppState::setMenuTab(MenuTab tab)
{
    if (tab == menuTab_) return;
    const int before = menuPanelHeight();
    menuTab_ = tab;
    Q_EMIT menuTabChanged();
    updatePanelHeight(before);
}

void AppState::setCalendarNavigation(const CalendarNavigation& navigation)
{
    if (!(navigation == calendarNavigation_)) {
        calendarNavigation_ = navigation;
        Q_EMIT calendarNavigationChanged();
    }
    // Checked even when the navigation is unchanged, so an anchor left on another month is still
    // brought back. Only year and month count: picking another day of the same month reads nothing
    // again.
    const CivilDay& anchor = calendars_->anchor();
    const CivilDay& month = navigation.visibleMonth;
    if (month.year() == anchor.year() && month.month() == anchor.month()) return;
    calendars_->setAnchor(month.monthStart());
    calendars_->refresh(false);
}

void AppState::setFocusNew(int value)
{
    if (value == focusNew_) return;
    focusNew_ = value;
    Q_EMIT focusNewChanged(value);
}

void AppState::setSelectedInstrument(const std::optional<MarketInstrument>& instrument)
{
    if (instrument == selectedInstrument_) return;
    selectedInstrument_ = instrument;
    Q_EMIT selectedInstrumentChanged();
}

void AppState::setError(const QString& message)
{
    // The same message twice sends one signal; it must be cleared in between to be announced
    // again.
    if (message == error_) return;
    error_ = message;
    Q_EMIT errorChanged(error_);
}

void AppState::navigate(Destination destination, bool bringForward)
{
    if (destination != screen_) {
        screen_ = destination;
        Q_EMIT screenChanged();
    }
    // Bringing forward also happens when the page was already on show, after the page has been
    // switched.
    if (!bringForward) return;
    if (dismissMenu) dismissMenu();
    if (showWindow) showWindow();
    if (activateApplication) activateApplication();
}

void AppState::setLanguage(const QString& code)
{
    if (code == language_) return;
    if (const auto failure = deps_.preferences->set(languageKey, code.toStdString())) {
        // The widgets read the stored value: showing another one would split the two.
        setError(QString::fromStdString(failure->message));
        return;
    }
    // Measured while language_ still has its old value: the first choice moves the height from the
    // fixed one to the tab's own.
    const int before = menuPanelHeight();
    language_ = code;
    Q_EMIT languageChanged(language_);
    updatePanelHeight(before);
    if (deps_.widgets) deps_.widgets->reloadAllTimelines();
}

void AppState::reloadTasks()
{
    // Off the GUI thread where reads go there: a read here would wait for the
    // write the ordered pool is storing.
    if (deps_.readTasksInBackground)
        readTasksInBackground(true, true);
    else
        readTasks(true, true);
}

// A notice was not asked for by the user, so a failure equal to the last one stays quiet, whereas
// reloadTasks reports it again.
void AppState::taskNotice()
{
    if (deps_.readTasksInBackground)
        readTasksInBackground();
    else
        readTasks(true, false);
}

void AppState::readTasks(bool reportFailure, bool repeatSameFailure)
{
    const BoardRevision since = tasks_.revision();
    const std::uint64_t read = ++readsBegun_;
    TaskBoardChanges changes;
    try {
        changes = deps_.tasks->changesSince(since);
    } catch (const std::exception& failure) {
        taskReadFailed(failure.what(), reportFailure, repeatSameFailure);
        return;
    }
    tasksRead(since, std::move(changes), read);
}

void AppState::taskReadFailed(const std::string& message, bool reportFailure, bool repeatSameFailure)
{
    // The message is remembered even when it isn't reported. After a quiet failed read, a notice
    // that fails the same way therefore raises no error either.
    const bool repeated = lastReadFailure_ == message;
    lastReadFailure_ = message;
    if (reportFailure && (repeatSameFailure || !repeated)) setError(QString::fromStdString(message));
}

void AppState::tasksRead(const BoardRevision& since, TaskBoardChanges changes, std::uint64_t read)
{
    // A success ends the run of failures, so the same message will be reported if it comes back
    // later.
    lastReadFailure_.reset();
    // A read that began before a newer one was taken in starts from a stale
    // place: what it carries is read again from the newer one.
    if (since != tasks_.revision()) {
        if (!changes.empty()) taskNotice();
        return;
    }
    const bool changed = tasks_.apply(std::move(changes));
    // The writes this read began after are in what it read.
    const auto stored = std::remove_if(edits_.begin(), edits_.end(), [&](const ShownEdit& shown) {
        // An edit whose write finished when four reads had begun carries 5: read 4 leaves it
        // shown, read 5 removes it. Zero marks a write still running, which no read may clear.
        return shown.clearedByRead != 0 && read >= shown.clearedByRead;
    });
    // Removing an edit needs a redraw even if the read brought nothing new, since the edit was
    // part of what was shown.
    const bool settled = stored != edits_.end();
    edits_.erase(stored, edits_.end());
    if (!changed && !settled) return;
    reshowTasks();
    Q_EMIT tasksChanged();
}

// The returned ticket names this edit later: to taskEditWritten when the write is stored, or to
// dropTaskEdit when it fails.
std::uint64_t AppState::showTaskEdit(TaskBoardEdit edit)
{
    tasks_.showEdit(edit);
    edits_.push_back({nextTicket_, std::move(edit), 0});
    Q_EMIT tasksChanged();
    return nextTicket_++;
}

void AppState::taskEditWritten(std::uint64_t ticket)
{
    // Read number readsBegun_ may have begun before the write was stored, so only the next one
    // counts. The edit stays on top until such a read succeeds. An unknown ticket changes nothing.
    for (ShownEdit& shown : edits_)
        if (shown.ticket == ticket) shown.clearedByRead = readsBegun_ + 1;
}

void AppState::dropTaskEdit(std::uint64_t ticket)
{
    std::erase_if(edits_, [&](const ShownEdit& shown) { return shown.ticket == ticket; });
    reshowTasks();
    Q_EMIT tasksChanged();
}

// Starts again from what was read and lays the remaining edits over it in the order they were
// shown, so a later edit builds on an earlier one.
void AppState::reshowTasks()
{
    tasks_.showRead();
    for (const ShownEdit& shown : edits_) tasks_.showEdit(shown.edit);
}

void AppState::readTasksAfterWrite()
{
    if (deps_.readTasksInBackground)
        readTasksInBackground();
    else
        reloadTasks();
}

void AppState::readTasksAfterFailedWrite()
{
    if (deps_.readTasksInBackground)
        readTasksInBackground(false);
    else
        readTasks(false, false);
}

void AppState::showWrittenTask(const BoardTask& task)
{
    // A read at once brings it in this very turn.
    if (!deps_.readTasksInBackground) return;
    TaskBoardEdit edit = TaskBoardEdit::restore(task);
    tasks_.showEdit(edit);
    // The task is already stored, so the edit is marked as written from the start and needs no
    // ticket for its caller.
    edits_.push_back({nextTicket_++, std::move(edit), readsBegun_ + 1});
    Q_EMIT tasksChanged();
}

void AppState::reloadTaskWidgets()
{
    if (!deps_.widgets) return;
    deps_.widgets->reloadTimelines(TirakWidgetKind::board);
    deps_.widgets->reloadTimelines(TirakWidgetKind::calendar);
}

namespace {

// Turns a thrown std::exception into its message, so the failure can travel from the pool to the
// GUI thread as a value; nullopt means the write went through.
std::optional<std::string> runTaskWrite(const std::function<void(const TaskBoardStore&)>& write,
                                        const TaskBoardStore& store)
{
    try {
        write(store);
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

} // namespace

void AppState::queueTaskWrite(TaskWrite write)
{
    if (!deps_.writeTasksInBackground) {
        // Here `done` has run before the call returns, and writesPending_ isn't touched.
        const auto failure = runTaskWrite(write.write, *deps_.tasks);
        if (write.done) write.done(*this, failure);
        return;
    }
    // One pool thread: the writes are stored in the order queued, each after
    // the reads and writes queued before it.
    ++writesPending_;
    // The job shares ownership of the store, so the store lasts until the write has run even if
    // the state is gone.
    runInOrder([self = QPointer<AppState>(this), store = deps_.tasks, write = std::move(write)]() mutable {
        auto failure = runTaskWrite(write.write, *store);
        postToMainThread(self, [done = std::move(write.done), failure = std::move(failure)](AppState& state) {
            // Counted up and down on the GUI thread only, so a plain int is enough.
            --state.writesPending_;
            if (done) done(state, failure);
        });
    });
}

void AppState::finishTaskWrites()
{
    // Set before the wait, so that queued reads return at once and the time goes to the writes.
    finishing_->store(true);
    orderedPool().waitForDone();
    // Their results wait in an event loop that has ended.
    if (writesPending_ > 0) reloadTaskWidgets();
}

void AppState::readTasksInBackground(bool reportFailure, bool repeatSameFailure)
{
    // Requests made during a read merge into one more read, and their flags are or-ed: a quiet
    // request followed by a reporting one will report.
    if (readingTasks_) {
        readTasksAgain_ = true;
        reportReadAgain_ = reportReadAgain_ || reportFailure;
        repeatReadAgain_ = repeatReadAgain_ || repeatSameFailure;
        return;
    }
    readingTasks_ = true;
    readTasksAgain_ = false;
    reportReadAgain_ = false;
    repeatReadAgain_ = false;
    // The revision and number are taken here, on the GUI thread, because the pool must not touch
    // tasks_ or readsBegun_.
    const BoardRevision since = tasks_.revision();
    const std::uint64_t read = ++readsBegun_;
    runInOrder([self = QPointer<AppState>(this), store = deps_.tasks, finishing = finishing_, since, read,
                reportFailure, repeatSameFailure] {
        if (finishing->load()) return;
        std::optional<TaskBoardChanges> changes;
        std::string failure;
        try {
            changes = store->changesSince(since);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        postToMainThread(self, [since, read, reportFailure, repeatSameFailure, changes = std::move(changes),
                                failure](AppState& state) mutable {
            // Cleared first, because tasksRead may itself start a read for stale changes. That
            // read also resets readTasksAgain_, so the check below doesn't ask for another.
            state.readingTasks_ = false;
            if (changes)
                state.tasksRead(since, std::move(*changes), read);
            else
                state.taskReadFailed(failure, reportFailure, repeatSameFailure);
            if (state.readTasksAgain_) state.readTasksInBackground(state.reportReadAgain_, state.repeatReadAgain_);
        });
    });
}

void AppState::checkDay()
{
    // The day depends on the zone as well as the time, so a change of zone alone can move it,
    // backwards too.
    const CivilDay day = CivilDay::from(deps_.clock->now(), deps_.clock->zone());
    if (day == today_) return;
    CalendarNavigation navigation = calendarNavigation_;
    // Needs both the old day and the new one, so today_ is replaced only afterwards.
    navigation.updateToday(today_, day);
    setCalendarNavigation(navigation);
    today_ = day;
    Q_EMIT todayChanged();
    // setCalendarNavigation refreshes only when the month moves; this covers a new day within the
    // same month.
    calendars_->refresh(false);
}

void AppState::toggleFavorite(const MarketInstrument& instrument)
{
    // Works on a copy, so a failed save leaves the favourites on show equal to the stored ones.
    MarketFavorites favorites = marketFavorites_;
    favorites.toggle(instrument);
    if (const auto failure = favorites.save(*deps_.preferences)) {
        setError(QString::fromStdString(failure->message));
        return;
    }
    if (!(favorites == marketFavorites_)) {
        marketFavorites_ = std::move(favorites);
        Q_EMIT marketFavoritesChanged();
    }
    if (!deps_.widgets) return;
    deps_.widgets->reloadTimelines(TirakWidgetKind::prices);
    deps_.widgets->reloadTimelines(TirakWidgetKind::combined);
    deps_.widgets->reloadTimelines(TirakWidgetKind::priceRows);
    if (deps_.legacyWidgets) {
        deps_.widgets->reloadTimelines(TirakWidgetKind::digitalClockPrices);
        deps_.widgets->reloadTimelines(TirakWidgetKind::analogClockPrices);
    }
}

void AppState::open(const QString& url)
{
    // The view passed to routeForURL points into these bytes, so they need a name that outlives
    // the call.
    const QByteArray bytes = url.toUtf8();
    const auto route = routeForURL(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!route) return;
    switch (route->kind) {
    case UrlRoute::Kind::calendar: navigate(Destination::calendar, true); return;
    case UrlRoute::Kind::board: navigate(Destination::board, true); return;
    case UrlRoute::Kind::newTask:
        navigate(Destination::board, true);
        // Counting up gets past the equality check in setFocusNew: a second link before the board
        // resets the value goes from 1 to 2 and still signals.
        setFocusNew(focusNew_ + 1);
        return;
    case UrlRoute::Kind::prices:
        setSelectedInstrument(route->instrument);
        // With nothing selected before, the setter above stays silent, so this signal is what
        // tells the page.
        if (!route->instrument) Q_EMIT priceSelectionCleared();
        navigate(Destination::prices, true);
        return;
    case UrlRoute::Kind::date:
        // A date link without a day still opens the calendar, at the selection it already has.
        if (route->day) {
            CalendarNavigation navigation(*route->day);
            setCalendarNavigation(navigation);
        }
        navigate(Destination::calendar, true);
        return;
    }
}

} // namespace tirak
