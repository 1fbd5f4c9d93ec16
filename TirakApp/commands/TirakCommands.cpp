/*
 * Fills the window's menu bar and runs its commands, most of which navigate the `AppState`.
 * `rebuild` makes all menus anew, at construction and after each language change, and ends in
 * `refreshFindPrice`, which also runs when the screen, the focus or one of the two borrowed
 * actions changes. Those two, the window's undo and the page's find action, are shown in the Edit
 * menu but made elsewhere. Other items are found again by object name, so a pointer to one is good
 * only until the next rebuild.
 */
#include "TirakApp/commands/TirakCommands.h"

#include "TirakApp/board/BoardUndo.h"
#include "TirakApp/commands/AboutPanel.h"
#include "TirakApp/state/AppState.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

#include <array>

namespace tirak {
namespace {

struct Heading {
    const char16_t* english;
    const char16_t* persian;
};

// Both words of a row are compared with a heading, which is what lets a bar already in Persian
// return to English.
constexpr std::array<Heading, 5> standardHeadings{{
    {u"File", u"پرونده"},
    {u"Edit", u"ویرایش"},
    {u"View", u"نمایش"},
    {u"Window", u"پنجره"},
    {u"Help", u"راهنما"},
}};

QString text(bool fa, const char16_t* english, const char16_t* persian)
{
    return QString::fromUtf16(fa ? persian : english);
}

// These names are the keys by which `action` finds the items that `rebuild` made. Find Price is
// the exception: it is looked up on the page, under the page's own name.
const char* objectNameOf(TirakCommands::Command command)
{
    using C = TirakCommands::Command;
    switch (command) {
    case C::about: return "command.about";
    case C::settings: return "command.settings";
    case C::quit: return "command.quit";
    case C::findPrice: return "command.findPrice";
    case C::openTasks: return "command.openTasks";
    case C::newTask: return "command.newTask";
    case C::today: return "command.today";
    case C::openPrices: return "command.openPrices";
    }
    return "";
}

} // namespace

TirakCommands::TirakCommands(AppState& state, QMainWindow& window, std::function<QWidget*()> currentPage)
    : state_(state)
    , window_(&window)
    , currentPage_(std::move(currentPage))
{
    // The items call `showAbout` and `quit` through the members when triggered, so both can be
    // replaced after construction without a rebuild.
    showAbout = [this] {
        if (window_)
            AboutPanel::present(*window_, state_.fa());
    };
    quit = [] { QCoreApplication::quit(); };
    connect(&state_, &AppState::languageChanged, this, &TirakCommands::rebuild);
    connect(&state_, &AppState::screenChanged, this, &TirakCommands::refreshFindPrice);
    // A price detail opening or closing moves the focus: the offer is read again.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this, &TirakCommands::refreshFindPrice);
    rebuild();
}

QKeySequence TirakCommands::shortcut(Command command)
{
    switch (command) {
    case Command::settings: return QKeySequence(Qt::CTRL | Qt::Key_Comma);
    case Command::quit: return QKeySequence(Qt::CTRL | Qt::Key_Q);
    case Command::findPrice: return QKeySequence(Qt::CTRL | Qt::Key_F);
    case Command::openTasks: return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B);
    case Command::newTask: return QKeySequence(Qt::CTRL | Qt::Key_N);
    case Command::today: return QKeySequence(Qt::CTRL | Qt::Key_T);
    case Command::openPrices: return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P);
    case Command::about: break;
    }
    // An empty sequence, which leaves the item without a shortcut.
    return {};
}

// The action belongs to the given window and its shortcut works only while that window is active,
// so it doesn't clash with the menu's Ctrl+Q. Call it once per window: two actions with the same
// keys in one window are ambiguous to Qt, and neither is triggered.
void TirakCommands::offerQuit(QWidget& window)
{
    auto* item = new QAction(&window);
    item->setObjectName(QString::fromLatin1(objectNameOf(Command::quit)));
    item->setShortcut(shortcut(Command::quit));
    item->setShortcutContext(Qt::WindowShortcut);
    connect(item, &QAction::triggered, this, [this] { quit(); });
    window.addAction(item);
}

// Null when the window is gone, or for Find Price when the current page has no such action. A
// disabled find action is still returned.
QAction* TirakCommands::action(Command command) const
{
    if (command == Command::findPrice)
        return pageFindAction();
    if (!window_)
        return nullptr;
    return window_->menuBar()->findChild<QAction*>(QString::fromLatin1(objectNameOf(command)));
}

QMenu* TirakCommands::menu(const QString& objectName) const
{
    if (!window_)
        return nullptr;
    return window_->menuBar()->findChild<QMenu*>(objectName);
}

void TirakCommands::rebuild()
{
    if (!window_)
        return;
    const bool fa = state_.fa();
    QMenuBar* bar = window_->menuBar();
    // Clearing removes the headings but leaves the menu widgets as children of the bar, which is
    // why they are detached one by one below.
    bar->clear();
    // Out of the bar at once (a lookup must not find them), deleted once the
    // current event is over (it may have come from one of them).
    for (QMenu* old : bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
        old->setParent(nullptr);
        old->deleteLater();
    }
    bar->setLayoutDirection(fa ? Qt::RightToLeft : Qt::LeftToRight);

    // The item is a child of its menu and goes with it at the next rebuild. The connection has
    // this object as its context, so no command runs after it is destroyed.
    auto add = [&](QMenu* menu, Command command, const QString& title, std::function<void()> run) {
        QAction* item = menu->addAction(title);
        item->setObjectName(QString::fromLatin1(objectNameOf(command)));
        item->setShortcut(shortcut(command));
        item->setShortcutContext(Qt::WindowShortcut);
        connect(item, &QAction::triggered, this, [run = std::move(run)] { run(); });
        return item;
    };
    auto addMenu = [&](const char* name, const QString& title) {
        QMenu* menu = bar->addMenu(title);
        menu->setObjectName(QString::fromLatin1(name));
        menu->setLayoutDirection(fa ? Qt::RightToLeft : Qt::LeftToRight);
        return menu;
    };

    QMenu* app = addMenu("menu.application", text(fa, u"Lomarin!", u"لومارین!"));
    add(app, Command::about, text(fa, u"About Lomarin!", u"دربارهٔ لومارین!"), [this] { showAbout(); });
    add(app, Command::settings, text(fa, u"Settings\u2026", u"تنظیمات\u2026"),
        [this] { state_.navigate(Destination::tools, true); });
    app->addSeparator();
    add(app, Command::quit, text(fa, u"Quit Lomarin!", u"خروج از لومارین!"), [this] { quit(); });

    // The window's undo, named by what it undoes ("Undo Delete task"), then
    // Find Price, the prices page's own action, while the page offers it.
    editMenu_ = addMenu("menu.edit", text(fa, u"Edit", u"ویرایش"));
    QAction* undo = BoardUndo::of(window_, state_).action();
    editMenu_->addAction(undo);
    editMenu_->addSeparator();
    // The undo action outlives the menus, so without the unique connection each rebuild would add
    // one more call per change.
    connect(undo, &QAction::changed, this, &TirakCommands::refreshFindPrice, Qt::UniqueConnection);
    // The new Edit menu doesn't hold the find action yet. Forgetting it here makes
    // `refreshFindPrice` see a difference and add it; otherwise the item would be missing after a
    // language change.
    shownFind_ = nullptr;

    QMenu* tasks = addMenu("menu.tasks", text(fa, u"Tasks", u"کارها"));
    add(tasks, Command::openTasks, text(fa, u"Open Tasks", u"باز کردن کارها"),
        [this] { state_.navigate(Destination::board, true); });
    add(tasks, Command::newTask, text(fa, u"New Task", u"کار جدید"), [this] {
        state_.navigate(Destination::board, true);
        // A count rather than a flag, so that each request changes the value: the first gives 1, a
        // second gives 2 even if the board is already open.
        state_.setFocusNew(state_.focusNew() + 1);
    });

    QMenu* calendar = addMenu("menu.calendar", text(fa, u"Calendar", u"تقویم"));
    add(calendar, Command::today, text(fa, u"Today", u"امروز"), [this] { runToday(); });

    QMenu* prices = addMenu("menu.prices", text(fa, u"Prices", u"قیمت\u200cها"));
    add(prices, Command::openPrices, text(fa, u"Open Prices", u"باز کردن قیمت\u200cها"),
        [this] { state_.navigate(Destination::prices, true); });

    localizeMenuHeadings(*bar, fa);
    refreshFindPrice();
}

// Asks for the page anew on each call, so nothing here holds on to a page that may be replaced.
QAction* TirakCommands::pageFindAction() const
{
    QWidget* page = currentPage_ ? currentPage_() : nullptr;
    if (!page)
        return nullptr;
    return page->findChild<QAction*>(QString::fromLatin1(pageFindActionName));
}

void TirakCommands::refreshFindPrice()
{
    if (!editMenu_)
        return;
    QAction* find = pageFindAction();
    if (find != shownFind_) {
        // `shownFind_` reads null once its action has been destroyed with its page, and Qt has by
        // then taken that action out of the menu itself.
        if (shownFind_)
            editMenu_->removeAction(shownFind_);
        shownFind_ = find;
        if (find) {
            // One action, so one shortcut: the menu shows the page's own.
            editMenu_->addAction(find);
            connect(find, &QAction::changed, this, &TirakCommands::refreshFindPrice, Qt::UniqueConnection);
        }
    }
    if (find) {
        const QString title = text(state_.fa(), u"Find Price\u2026", u"جست\u200cوجوی قیمت\u2026");
        // Setting the text or the shortcut emits `changed`, which leads straight back here. The
        // comparisons end that recursion: the nested call finds the title already as wanted and
        // doesn't set it again.
        if (find->text() != title)
            find->setText(title);
        if (find->shortcut() != shortcut(Command::findPrice))
            find->setShortcut(shortcut(Command::findPrice));
    }
    // Without an undo and without Find Price there is no Edit menu.
    const BoardUndo* undo = BoardUndo::find(window_);
    // One enabled action is enough to show the menu. A disabled find action stays in the list, so
    // the menu with it remains visible as long as there is something to undo.
    editMenu_->menuAction()->setVisible((find && find->isEnabled()) || (undo && undo->action()->isEnabled()));
}

void TirakCommands::runToday()
{
    // Just after midnight the day check may not have run yet: run it first so
    // the selection and the today ring agree.
    state_.checkDay();
    // A fresh navigation drops whatever day and month were on show, and it is set before
    // navigating so that the calendar opens on today.
    state_.setCalendarNavigation(CalendarNavigation(state_.today()));
    state_.navigate(Destination::calendar, true);
}

// Works on the headings of any bar, in either direction, and can be repeated without effect. An
// entry without a submenu is skipped even if its text matches.
void TirakCommands::localizeMenuHeadings(QMenuBar& bar, bool fa)
{
    for (QAction* item : bar.actions()) {
        QMenu* submenu = item->menu();
        if (!submenu)
            continue;
        for (const Heading& heading : standardHeadings) {
            const QString english = QString::fromUtf16(heading.english);
            const QString persian = QString::fromUtf16(heading.persian);
            if (item->text() != english && item->text() != persian)
                continue;
            const QString wanted = fa ? persian : english;
            if (item->text() != wanted)
                item->setText(wanted);
            if (submenu->title() != wanted)
                submenu->setTitle(wanted);
            break;
        }
    }
}

} // namespace tirak
