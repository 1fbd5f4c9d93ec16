/*
 * Drives the commands and the About panel through real widgets, with key presses, actions and
 * signals. `CommandsFixture` joins an `AppState`, a shown window and a `TirakCommands` whose
 * outward effects only raise counters. A test chooses the current page by setting `page`, and must
 * call `refreshFindPrice` after it, since the assignment sends no signal. The credits and link
 * rules are checked mainly through the static functions, which need no window.
 */
#include "TirakApp/commands/AboutPanel.h"
#include "TirakApp/board/BoardUndo.h"
#include "TirakApp/commands/TirakCommands.h"
#include "TirakApp/testing/AppStateFixture.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tirak {
namespace {

using namespace std::chrono_literals;
using Command = TirakCommands::Command;

// A base class so that the application exists before any widget: `CommandsFixture` lists it first,
// and bases are constructed before the members, `window` among them.
struct ViewsApplication {
    ViewsApplication() { viewtesting::application(); }
};

// Stands for the prices page: its own find action, enabled while no detail is open.
class PricePage : public QWidget {
public:
    PricePage()
    {
        find = new QAction(QStringLiteral("Find Price"), this);
        // The name is the only thing by which `TirakCommands` recognises the action. Its text
        // lacks the ellipsis of the menu title, so a test can tell that the title was set from
        // outside.
        find->setObjectName(QString::fromLatin1(TirakCommands::pageFindActionName));
        find->setShortcut(QKeySequence::Find);
        find->setShortcutContext(Qt::WindowShortcut);
        connect(find, &QAction::triggered, this, [this] { ++searches; });
        // Being a child isn't enough: a `QAction` shortcut works only through the widgets the
        // action was added to.
        addAction(find);
    }
    QAction* find = nullptr;
    int searches = 0;
};

struct CommandsFixture : ViewsApplication, testing::AppStateFixture {
    CommandsFixture() : state(make())
    {
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        field = new QLineEdit(central);
        layout->addWidget(field);
        window.setCentralWidget(central);
        // The lambda reads `page` on every call, so a later assignment is seen without making the
        // commands anew.
        commands = std::make_unique<TirakCommands>(state, window, [this] { return page; });
        commands->showAbout = [this] { ++abouts; };
        // Replaces the default, which would quit the test's own application.
        commands->quit = [this] { ++quits; };
        state.showWindow = [this] { ++shown; };
        window.show();
        window.activateWindow();
        // Window shortcuts reach only an active window, so the key presses of the tests depend on
        // this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Sends the keys of the command's own shortcut to the window, so the whole way from key to
    // action is tested. Useless for About, which has no keys.
    void press(Command command)
    {
        const QKeySequence keys = TirakCommands::shortcut(command);
        QTest::keySequence(&window, keys);
    }

    AppState& state;
    QMainWindow window;
    QLineEdit* field = nullptr;
    // Not owned. Null stands for a window without a page.
    QWidget* page = nullptr;
    // Declared after `window`, hence destroyed before it, as `TirakCommands` requires.
    std::unique_ptr<TirakCommands> commands;
    int abouts = 0;
    int quits = 0;
    int shown = 0;
};

TEST(TirakCommands, TextsInBothLanguagesAndShortcutsWithCtrl)
{
    CommandsFixture f;
    PricePage prices;
    f.page = &prices;
    // Without a page that offers the search, `action(Command::findPrice)` is null and the row for
    // it would fail.
    f.commands->refreshFindPrice();
    struct Row {
        Command command;
        const char16_t* english;
        const char16_t* persian;
        const char* keys;
    };
    const Row rows[] = {
        {Command::about, u"About Lomarin!", u"دربارهٔ لومارین!", ""},
        {Command::settings, u"Settings\u2026", u"تنظیمات\u2026", "Ctrl+,"},
        {Command::findPrice, u"Find Price\u2026", u"جست\u200cوجوی قیمت\u2026", "Ctrl+F"},
        {Command::openTasks, u"Open Tasks", u"باز کردن کارها", "Ctrl+Shift+B"},
        {Command::newTask, u"New Task", u"کار جدید", "Ctrl+N"},
        {Command::today, u"Today", u"امروز", "Ctrl+T"},
        {Command::openPrices, u"Open Prices", u"باز کردن قیمت\u200cها", "Ctrl+Shift+P"},
    };
    // No language chosen yet: English.
    for (const char* language : {"", "fa", "en"}) {
        // The empty entry leaves the state untouched, so the first pass checks the default. "en"
        // after "fa" then checks the way back from Persian.
        if (*language)
            f.state.setLanguage(QString::fromLatin1(language));
        const bool fa = f.state.fa();
        for (const Row& row : rows) {
            // Looked up again in every pass, because a language change replaces the items.
            QAction* action = f.commands->action(row.command);
            ASSERT_TRUE(action) << row.keys;
            EXPECT_EQ(action->text(), QString::fromUtf16(fa ? row.persian : row.english));
            EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(row.keys)));
            EXPECT_EQ(action->shortcutContext(), Qt::WindowShortcut);
        }
        EXPECT_EQ(f.commands->menu(QStringLiteral("menu.prices"))->title(),
                  fa ? QStringLiteral("قیمت\u200cها") : QStringLiteral("Prices"));
    }
    // `prices` is declared after the fixture and so destroyed before it. The commands must not be
    // handed the dead page if a signal arrives in between.
    f.page = nullptr;
}

TEST(TirakCommands, ShortcutsOpenPages)
{
    CommandsFixture f;
    f.press(Command::newTask);
    EXPECT_EQ(f.state.screen(), Destination::board);
    EXPECT_EQ(f.state.focusNew(), 1);
    // New Task navigates once, so the window is asked to show once.
    EXPECT_EQ(f.shown, 1);

    f.press(Command::openPrices);
    EXPECT_EQ(f.state.screen(), Destination::prices);
    f.press(Command::settings);
    EXPECT_EQ(f.state.screen(), Destination::tools);
    f.press(Command::openTasks);
    EXPECT_EQ(f.state.screen(), Destination::board);
    // Open Tasks leads to the same screen as New Task but must leave the count at 1.
    EXPECT_EQ(f.state.focusNew(), 1);
    f.press(Command::quit);
    EXPECT_EQ(f.quits, 1);

    // A focused text field keeps its own editing keys.
    f.field->setText(QStringLiteral("abc"));
    f.field->setFocus();
    QTest::keySequence(f.field, QKeySequence::SelectAll);
    EXPECT_EQ(f.field->selectedText(), QStringLiteral("abc"));
    // Ctrl+T is no editing key of the line edit, so it passes the focused field and reaches the
    // menu's shortcut.
    QTest::keySequence(f.field, TirakCommands::shortcut(Command::today));
    EXPECT_EQ(f.state.screen(), Destination::calendar);
}

TEST(TirakCommands, TodayJustAfterMidnightSelectsTheNewDay)
{
    CommandsFixture f;
    // The calendar shows another month, and midnight has passed without a check.
    CalendarNavigation elsewhere(*CivilDay::validated(1403, 9, 10));
    f.state.setCalendarNavigation(elsewhere);
    f.state.navigate(Destination::prices, false);
    f.clock->advance(31min);
    // Shows that the test has the state it needs: the clock has moved on 31 minutes, past
    // midnight, while the state still reports the last day of 1403. Only the command's own day
    // check can bring 1404/1/1.
    ASSERT_EQ(f.state.today(), *CivilDay::validated(1403, 12, 30));

    f.press(Command::today);
    const CivilDay newDay = *CivilDay::validated(1404, 1, 1);
    EXPECT_EQ(f.state.today(), newDay);
    EXPECT_EQ(f.state.calendarNavigation().selectedDay, newDay);
    EXPECT_EQ(f.state.calendarNavigation().visibleMonth, *CivilDay::validated(1404, 1, 1));
    EXPECT_EQ(f.state.screen(), Destination::calendar);
}

TEST(TirakCommands, FindPriceOnlyWhileThePricesPageOffersIt)
{
    CommandsFixture f;
    QMenu* edit = f.commands->menu(QStringLiteral("menu.edit"));
    // No page is set yet, and nothing can be undone, so the Edit menu has no reason to show.
    EXPECT_FALSE(f.commands->action(Command::findPrice));
    EXPECT_FALSE(edit->menuAction()->isVisible());

    // The page's own action is the menu's: one shortcut, never an ambiguous pair.
    auto* prices = new PricePage;
    // The layout hands the page to the window, which deletes it; no reset of `f.page` is needed
    // for its lifetime.
    f.window.centralWidget()->layout()->addWidget(prices);
    f.page = prices;
    f.commands->refreshFindPrice();
    EXPECT_EQ(f.commands->action(Command::findPrice), prices->find);
    EXPECT_TRUE(edit->actions().contains(prices->find));
    EXPECT_TRUE(edit->menuAction()->isVisible());
    f.press(Command::findPrice);
    // Exactly one search also shows that the keys aren't ambiguous: with a second Ctrl+F action in
    // the window Qt would trigger neither.
    EXPECT_EQ(prices->searches, 1);

    // A detail sheet is open: the item is left out.
    prices->find->setEnabled(false);
    EXPECT_FALSE(edit->menuAction()->isVisible());
    f.press(Command::findPrice);
    EXPECT_EQ(prices->searches, 1);

    // Another page: no Find Price at all.
    f.page = nullptr;
    f.commands->refreshFindPrice();
    // The page and its action still exist here; the action must leave the menu because the page is
    // no longer the current one.
    EXPECT_FALSE(edit->actions().contains(prices->find));
    EXPECT_FALSE(edit->menuAction()->isVisible());
}

TEST(TirakCommands, TheEditMenuOffersTheWindowsUndoByWhatItUndoes)
{
    CommandsFixture f;
    QMenu* edit = f.commands->menu(QStringLiteral("menu.edit"));
    // Yields the undo that the commands already placed in the menu, as the next assertion
    // confirms.
    BoardUndo& undo = BoardUndo::of(&f.window, f.state);
    ASSERT_TRUE(edit->actions().contains(undo.action()));
    EXPECT_FALSE(undo.action()->isEnabled());
    EXPECT_FALSE(edit->menuAction()->isVisible());

    const BoardTask task = f.board->add("Call the bank", TaskColumn::todo, std::nullopt);
    // The task was added to the board directly, so the state has to read it before it can know of
    // it.
    f.state.reloadTasks();
    ASSERT_TRUE(f.board->remove(task.id));
    // The copy taken from `add` is what gets restored, as the board no longer has the task.
    // Registering enables the action, and the menu must follow from its `changed` signal alone.
    undo.registerRestore(task, QStringLiteral("Delete task"));
    EXPECT_TRUE(edit->menuAction()->isVisible());
    EXPECT_TRUE(undo.action()->isEnabled());
    EXPECT_EQ(undo.action()->text(), QStringLiteral("Undo Delete task"));

    f.field->clearFocus(); // no text field takes the undo for its own typing
    undo.action()->trigger();
    // The restored task is in the board only; the state lists it after another reload.
    f.state.reloadTasks();
    ASSERT_EQ(f.state.tasks().size(), 1u);
    EXPECT_EQ(f.state.tasks().front().title, "Call the bank");
    EXPECT_FALSE(undo.action()->isEnabled()) << "nothing is offered for redo";
    EXPECT_FALSE(edit->menuAction()->isVisible());
}

TEST(TirakCommands, StandardHeadingsFollowTheLanguage)
{
    ViewsApplication app;
    QMenuBar bar;
    for (const char* title : {"Lomarin!", "File", "Edit", "View", "Window", "Help"})
        bar.addMenu(QString::fromLatin1(title));
    // Comes last, at index 6, with the same text as the Help menu at index 5. Turning the bar to
    // Persian must change one and not the other.
    bar.addAction(QStringLiteral("Help")); // no submenu: left alone
    TirakCommands::localizeMenuHeadings(bar, true);
    QStringList titles;
    for (QAction* action : bar.actions())
        titles << action->text();
    EXPECT_EQ(titles, (QStringList{"Lomarin!", "پرونده", "ویرایش", "نمایش", "پنجره", "راهنما", "Help"}));
    // The submenu's title has to follow along with the text on the bar.
    EXPECT_EQ(bar.actions()[1]->menu()->title(), QStringLiteral("پرونده"));
    TirakCommands::localizeMenuHeadings(bar, false);
    EXPECT_EQ(bar.actions()[5]->text(), QStringLiteral("Help"));
    EXPECT_EQ(bar.actions()[0]->text(), QStringLiteral("Lomarin!"));
}

TEST(AboutPanel, CreditsLinkEachSourceAndEscapeTheirTitles)
{
    // One provider for each path through `linked`: a plain link, markup in the title with `&` in
    // the address, no address, and a scheme that is refused. The last two must come out as bare
    // titles, "C" and "D".
    const std::vector<MarketDataCredit> providers{
        {"a", "A", "https://a.example/"},
        {"b", "<b>B & co</b>", "http://b.example/x?y=1&z=2"},
        {"c", "C", std::nullopt},
        {"d", "D", "javascript:alert(1)"},
    };
    const std::vector<MarketDataCredit> rates{{"usd", "US dollar", "https://rates.example/usd"}};
    const QString html = AboutPanel::credits(false, providers, rates, std::nullopt);
    EXPECT_EQ(html, QStringLiteral("Market data credits<br>"
                                   "<a href=\"https://a.example/\">A</a> \u00b7\u00a0"
                                   "<a href=\"http://b.example/x?y=1&amp;z=2\">&lt;b&gt;B &amp; co&lt;/b&gt;</a> \u00b7\u00a0"
                                   "C \u00b7\u00a0D"
                                   "<br><br>NerkhAra rate pages<br>"
                                   "<a href=\"https://rates.example/usd\">US dollar</a>"));

    // A heading without entries is left out; the artwork link closes the text.
    const QString persian =
        AboutPanel::credits(true, providers, {}, QUrl::fromLocalFile(QStringLiteral("/x/Credits.txt")));
    EXPECT_EQ(persian.count(QStringLiteral("صفحه\u200cهای نرخ\u200cآرا")), 0);
    EXPECT_TRUE(persian.endsWith(QStringLiteral("C \u00b7\u00a0D<br><br><a href=\"file:///x/Credits.txt\">دربارهٔ تصویرها</a>")));
    // With both lists empty there must be no heading and no leading line break.
    EXPECT_EQ(AboutPanel::credits(true, {}, {}, QUrl::fromLocalFile(QStringLiteral("/x/Credits.txt"))),
              QStringLiteral("<a href=\"file:///x/Credits.txt\">دربارهٔ تصویرها</a>"));
}

TEST(AboutPanel, OpensOnlyWebAndFileLinks)
{
    struct Case {
        const char* link;
        bool opens;
    };
    const Case cases[] = {
        {"https://a.example/", true},  {"http://a.example/x", true},   {"file:///usr/share/x.txt", true},
        {"HTTPS://a.example/", true},  {"javascript:alert(1)", false}, {"ftp://a.example/", false},
        {"lomarin://board", false},    {"data:text/html,hi", false},   {"https://", false},
        {"smb://server/share", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AboutPanel::opens(QUrl(QString::fromLatin1(c.link))), c.opens) << c.link;

    ViewsApplication app;
    AboutPanel panel(false);
    std::vector<QUrl> opened;
    // Records the links instead of starting the desktop's browser.
    panel.openLink = [&](const QUrl& link) { opened.push_back(link); };
    // Emitted by hand, since the credits never turn such an address into a link. This reaches the
    // second check, in the click handler, on its own.
    Q_EMIT panel.creditsView()->anchorClicked(QUrl(QStringLiteral("javascript:alert(1)")));
    Q_EMIT panel.creditsView()->anchorClicked(QUrl(QStringLiteral("https://a.example/")));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://a.example/")));
}

} // namespace
} // namespace tirak
