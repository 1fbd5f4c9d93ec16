/*
 * Drives a real ToolsPage over a fixture's AppState and checks what reaches the preferences, the
 * calendar model and the texts on the page. PageFixture replaces the page's callbacks with
 * recorders, so no dialog or browser opens and a test can read what was asked. A test that needs a
 * certain language sets it before calling page(), because the page reads it while being built.
 * Effects that pass through the event loop are waited for with a time limit, while direct writes
 * are checked right after the click.
 */
#include "TirakApp/settings/ToolsPage.h"
#include "TirakApp/campaigns/AppSupportForm.h"
#include "TirakCore/campaigns/BannerService.h"
#include "TirakApp/testing/AppStateFixture.h"
#include "TirakCore/kit/TirakTheme.h"
#include "TirakCore/views/kit/AppearanceControls.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tirak {
namespace {

// A base class instead of a member, because bases are constructed in order: the application exists
// before the fixture's state and the page's widgets.
struct ViewsApplication {
    ViewsApplication() { viewtesting::application(); }
};

struct PageFixture : ViewsApplication, testing::AppStateFixture {
    PageFixture() : state(make()) {}

    // Builds and shows the page with recording callbacks. They capture the fixture, so the page
    // must not outlive it. The support button is turned off here, so its section is absent from
    // pages made this way.
    ToolsPage& page()
    {
        ToolsPage::Options options;
        options.reloadWidgets = [this] { ++widgetReloads; };
        options.openLink = [this](const QString& link) { opened.push_back(link); };
        options.supportButton = false;
        options.chooseSources = [this](bool folder) {
            // The answer is whatever the test has put in chosen; left empty, it acts as a
            // cancelled dialog.
            asked.push_back(folder);
            return chosen;
        };
        made = std::make_unique<ToolsPage>(state, options);
        made->resize(700, 900);
        made->show();
        return *made;
    }

    // The file path is derived from the identifier: "home" gives home.ics in the fixture's folder.
    // Here folder is that path, not the flag of the same name in the chooser above.
    PersonalCalendar calendar(const char* id, const char* title)
    {
        return PersonalCalendar{id, title, CalendarColor{0.2, 0.4, 0.9}, folder / (std::string(id) + ".ics")};
    }

    // Collects label and button texts of the calendar section; checkboxes are not among them. Rows
    // replaced by a rebuild are hidden before they are deleted, so the visibility test leaves them
    // out. page() must have been called first.
    QStringList visibleTexts() const
    {
        QStringList texts;
        for (QLabel* label : made->calendarSection()->findChildren<QLabel*>())
            if (label->isVisibleTo(made.get()))
                texts << label->text();
        for (QPushButton* button : made->calendarSection()->findChildren<QPushButton*>())
            if (button->isVisibleTo(made.get()))
                texts << button->text();
        return texts;
    }

    // The page goes first, while the state it refers to and the members its callbacks write to
    // still exist.
    ~PageFixture() { made.reset(); }

    AppState& state;
    int widgetReloads = 0;
    std::vector<QString> opened;
    // One entry for each time the chooser is called: true for a folder, false for files.
    std::vector<bool> asked;
    std::vector<std::filesystem::path> chosen;
    std::unique_ptr<ToolsPage> made;
};

TEST(ToolsPage, AppearanceAndLanguageWriteThroughToTheStore)
{
    PageFixture f;
    ToolsPage& page = f.page();

    page.appearance()->simpleAppSwitch()->click();
    // The stored value is optional, so this fails for a missing key as well as for false.
    EXPECT_EQ(f.preferences->boolValue(std::string(TirakAppearance::simpleAppKey)), true);
    page.appearance()->simpleWidgetsSwitch()->click();
    EXPECT_EQ(f.preferences->boolValue(std::string(TirakAppearance::simpleWidgetsKey)), true);
    // One reload after two clicks: the app's switch does not ask for one, the widgets' switch
    // does.
    EXPECT_EQ(f.widgetReloads, 1);
    // The theme picker acts on a change made by code, unlike the language picker below, which
    // listens to activated.
    page.appearance()->themePicker()->setCurrentIndex(2);
    EXPECT_EQ(f.widgetReloads, 2);
    EXPECT_TRUE(f.preferences->string(std::string(TirakAppearance::themeKey)));

    // Each language in its own script; no choice shows none.
    QComboBox* language = page.languagePicker();
    // Nothing is stored yet, so no entry matches and the index is -1.
    EXPECT_EQ(language->currentIndex(), -1);
    EXPECT_EQ(language->itemText(0), QStringLiteral("فارسی"));
    EXPECT_EQ(language->itemText(1), QStringLiteral("English"));
    // Setting the index from code would not emit activated, so the signal is sent by hand. Row 1
    // is English.
    Q_EMIT language->activated(1);
    // The page queues the change, so it takes effect when the event loop runs and not during the
    // signal.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.state.language() == QLatin1String("en"); }, 1000));
    EXPECT_EQ(f.preferences->string("language"), "en");
    // This call came by way of the state: the page's own reload callback is replaced by a counter
    // in this fixture.
    EXPECT_EQ(f.widgets->calls.back(), "*");
}

TEST(ToolsPage, AppearanceAndLanguageRowsShareTheirColumns)
{
    for (const char* language : {"fa", "en"}) {
        SCOPED_TRACE(language);
        PageFixture f;
        f.state.setLanguage(QString::fromLatin1(language));
        ToolsPage& page = f.page();
        // The window gives its pages the language's direction.
        page.setLayoutDirection(std::string(language) == "fa" ? Qt::RightToLeft : Qt::LeftToRight);
        // Lets the pending layout work finish before positions are measured.
        QApplication::processEvents();
        QComboBox* menus[] = {page.appearance()->colorModePicker(), page.appearance()->themePicker(),
                              page.languagePicker()};
        // The menus have different parents, so their rectangles are brought into the page's
        // coordinates before they are compared.
        const auto box = [&](QWidget* widget) { return QRect(widget->mapTo(&page, QPoint(0, 0)), widget->size()); };
        for (QComboBox* menu : menus) {
            EXPECT_EQ(box(menu).left(), box(menus[2]).left()) << menu->objectName().toStdString();
            EXPECT_EQ(box(menu).width(), box(menus[2]).width()) << menu->objectName().toStdString();
        }
        // The appearance switches start where the language label does, on the reading side.
        QLabel* languageLabel = nullptr;
        // The label has no object name, so it is found by its text in either language.
        for (QLabel* label : page.findChildren<QLabel*>())
            if (label->text() == QStringLiteral("App language") || label->text() == QStringLiteral("زبان برنامه"))
                languageLabel = label;
        ASSERT_TRUE(languageLabel);
        const bool persian = std::string(language) == "fa";
        // Reading starts at the right edge in Persian and at the left edge in English.
        const auto leading = [&](QWidget* widget) { return persian ? box(widget).right() : box(widget).left(); };
        EXPECT_EQ(leading(page.appearance()->simpleAppSwitch()), leading(languageLabel));
    }
}

// A FIFO where the preferences' lock belongs refuses every write: the controls
// keep showing what is stored, and the page says why.
TEST(ToolsPage, RefusedWriteNotReadBackAndSaid)
{
    PageFixture f;
    ToolsPage& page = f.page();
    AppearanceControls& appearance = *page.appearance();
    // Remembered so that the picker can be checked for returning to it after the refusal.
    const int theme = appearance.themePicker()->currentIndex();
    EXPECT_FALSE(page.appearanceError()->isVisibleTo(&page));
    const std::filesystem::path lock = FileLock::lockPathFor(f.preferences->file());
    // mkfifo() fails if the path exists, so a lock file left by earlier writes is removed first.
    std::filesystem::remove(lock);
    ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);

    appearance.simpleAppSwitch()->click();
    EXPECT_FALSE(appearance.simpleAppSwitch()->isChecked());
    appearance.simpleWidgetsSwitch()->click();
    EXPECT_FALSE(appearance.simpleWidgetsSwitch()->isChecked());
    // Picks an entry other than the current one, 1 when it is 0 and otherwise 0, so that there is
    // a change to refuse.
    appearance.themePicker()->setCurrentIndex(theme == 0 ? 1 : 0);
    EXPECT_EQ(appearance.themePicker()->currentIndex(), theme);
    // No value at all, rather than false: the refused click left no trace in the store.
    EXPECT_EQ(f.preferences->boolValue(std::string(TirakAppearance::simpleAppKey)), std::nullopt);
    EXPECT_EQ(f.preferences->string(std::string(TirakAppearance::themeKey)), std::nullopt);
    // A refused setting changes nothing for the widgets, so no reload is asked for.
    EXPECT_EQ(f.widgetReloads, 0);
    ASSERT_TRUE(page.appearanceError()->isVisibleTo(&page));
    // No language has been chosen in this test, and the page then speaks English.
    EXPECT_EQ(page.appearanceError()->text(), QStringLiteral("The appearance setting could not be saved."));
    EXPECT_TRUE(page.appearanceError()->toolTip().contains(QStringLiteral("not a regular file")));

    QComboBox* language = page.languagePicker();
    // Emitting activated does not move the picker, so it is moved first. Otherwise it would still
    // be at -1 and the wait below would end before the refusal was handled.
    language->setCurrentIndex(1);
    Q_EMIT language->activated(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return language->currentIndex() == -1; }, 1000));
    EXPECT_EQ(f.state.language(), QString());
    EXPECT_EQ(f.preferences->string("language"), std::nullopt);
}

TEST(ToolsPage, SupportIsNotOfferedWhileTheServerIsUnavailable)
{
    PageFixture f;
    // The shipped configuration names no maker's server: a message could never be sent.
    ASSERT_FALSE(BannerService::live().available());
    // Built directly, because the fixture's page() turns the support button off and would hide it
    // whatever the server's state. Default options leave it on, so its absence here comes from
    // offered().
    ToolsPage page(f.state, ToolsPage::Options{});
    EXPECT_FALSE(page.findChild<QWidget*>(QStringLiteral("settings.support")));
    EXPECT_FALSE(AppSupportButton::offered());
}

TEST(ToolsPage, CalendarSectionFollowsAccessAndSwitchesWriteTheSelection)
{
    PageFixture f;
    f.state.setLanguage(QStringLiteral("en"));
    ToolsPage& page = f.page();
    // Before access is granted the section holds the connect row and no switches.
    EXPECT_TRUE(f.visibleTexts().contains(QStringLiteral("Personal events")));
    EXPECT_TRUE(f.visibleTexts().contains(QStringLiteral("Connect Calendars")));
    EXPECT_TRUE(page.calendarSection()->findChildren<QCheckBox*>().isEmpty());

    // Granted, nothing to show.
    f.state.calendars().connectCalendars();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.state.calendars().hasFullAccess(); }, 2000));
    // A second wait, because the text needs the list to be known as well as access to be granted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.visibleTexts().contains(QStringLiteral("No calendars available")); },
                                2000));

    // Two calendars: a switch each, and each switch adds and removes its id.
    {
        // The list is replaced under the fake store's mutex, and the block gives the lock up
        // before refresh() is called.
        std::lock_guard lock(f.events->mutex);
        f.events->calendarList = {f.calendar("home", "Home"), f.calendar("work", "<b>Work</b>")};
    }
    f.state.calendars().refresh(false);
    QCheckBox* home = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Looked up afresh on each poll: a rebuild replaces the checkboxes, so an earlier
            // pointer may be dangling.
            home = page.calendarSection()->findChild<QCheckBox*>(ToolsPage::calendarSwitchName("home"));
            return home && home->isVisibleTo(&page);
        },
        2000));
    QCheckBox* work = page.calendarSection()->findChild<QCheckBox*>(ToolsPage::calendarSwitchName("work"));
    ASSERT_TRUE(work);
    // The tags stay in the text as typed.
    EXPECT_EQ(work->text(), QStringLiteral("<b>Work</b>"));
    EXPECT_FALSE(f.visibleTexts().contains(QStringLiteral("No calendars available")));

    const bool homeWasOn = home->isChecked();
    home->click();
    // A missing key counts as an empty selection.
    const auto stored = [&] { return f.preferences->stringList(PersonalCalendars::selectionKey).value_or(std::vector<std::string>{}); };
    const auto contains = [&](const char* id) {
        const auto list = stored();
        return std::find(list.begin(), list.end(), id) != list.end();
    };
    // The test does not assume the starting state. If home was on, the click must have removed its
    // id; if it was off, the click must have added it.
    EXPECT_EQ(contains("home"), !homeWasOn);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The click leads to a rebuild, so the old pointer is dropped. The wait lasts until
            // the box found by name is a visible one in the new state.
            home = page.calendarSection()->findChild<QCheckBox*>(ToolsPage::calendarSwitchName("home"));
            return home && home->isVisibleTo(&page) && home->isChecked() == !homeWasOn;
        },
        2000));
    home->click();
    EXPECT_EQ(contains("home"), homeWasOn);
}

TEST(ToolsPage, ChosenCalendarFilesConnectAndShowSwitchedOn)
{
    PageFixture f;
    f.state.setLanguage(QStringLiteral("en"));
    ToolsPage& page = f.page();
    // Cancelled: nothing happens.
    page.addFilesButton()->click();
    // Asked exactly once, and for files instead of a folder.
    EXPECT_EQ(f.asked, std::vector<bool>{false});
    EXPECT_TRUE(f.events->addedSources.empty());
    EXPECT_FALSE(f.state.calendars().hasFullAccess());

    // A stored choice that predates the new calendar.
    f.preferences->set(PersonalCalendars::selectionKey, std::vector<std::string>{});
    // The folder need not exist: the fake store records the path it is given.
    f.chosen = {"/home/user/Calendars"};
    // The calendar the fake store gives for the added sources.
    f.events->calendarsOfSources = {f.calendar("club", "Club")};
    page.addFolderButton()->click();
    EXPECT_EQ(f.asked.back(), true);
    ASSERT_EQ(f.events->addedSources, f.chosen);
    EXPECT_TRUE(f.state.calendars().hasFullAccess());
    QCheckBox* club = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            club = page.calendarSection()->findChild<QCheckBox*>(ToolsPage::calendarSwitchName("club"));
            return club && club->isVisibleTo(&page);
        },
        2000));
    // The stored selection was an empty list, so the box is on because adding the source selected
    // its calendar.
    EXPECT_TRUE(club->isChecked());
    EXPECT_EQ(f.preferences->stringList(PersonalCalendars::selectionKey), (std::vector<std::string>{"club"}));
}

TEST(ToolsPage, CalendarFailuresAndAFailedReadAreSaidInTheLanguage)
{
    // Each language gets a fixture of its own, so no failure or stored value carries over from one
    // round to the next.
    for (const bool fa : {false, true}) {
        SCOPED_TRACE(fa ? "fa" : "en");
        PageFixture f;
        f.state.setLanguage(QString::fromLatin1(fa ? "fa" : "en"));
        {
            std::lock_guard lock(f.events->mutex);
            f.events->calendarList = {f.calendar("home", "Home")};
        }
        f.page();
        f.events->requestFailure = CalendarFailure::settingNotSaved();
        f.state.calendars().connectCalendars();
        // The expected text comes from the failure itself, so the test holds when the wording
        // changes.
        const QString unsaved = QString::fromStdString(CalendarFailure::settingNotSaved().text(fa));
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.visibleTexts().contains(unsaved); }, 2000));

        // A read of the events that fails, even the first one, is said too.
        f.events->requestFailure.reset();
        {
            std::lock_guard lock(f.events->mutex);
            // An empty optional means the read failed; an optional holding an empty vector would
            // mean it worked and found no events.
            f.events->onRead = [](const testing::FakeEventStore::Read&, std::stop_token) {
                return std::optional<std::vector<SharedEvent>>{};
            };
        }
        f.state.calendars().connectCalendars();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return f.visibleTexts().contains(PersonalCalendars::readFailedText(fa)); }, 2000));
        // The second connection had no request failure set, so the first message must be gone even
        // though another error now shows.
        EXPECT_FALSE(f.visibleTexts().contains(unsaved)) << "a later success clears the failure";
    }
}

TEST(ToolsPage, FailedConnectShowsItsMessageAndSourcesFoldOut)
{
    PageFixture f;
    // Holds the English and the Persian message. With no language chosen, the page shows the
    // English one.
    f.events->requestFailure = CalendarFailure{"The calendar folder cannot be read.", "پوشه\u200cی تقویم خوانده نمی\u200cشود."};
    ToolsPage& page = f.page();
    f.state.calendars().connectCalendars();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return f.visibleTexts().contains(QStringLiteral("The calendar folder cannot be read.")); }, 2000));

    EXPECT_FALSE(page.sourcesBody()->isVisibleTo(&page));
    page.sourcesToggle()->click();
    EXPECT_TRUE(page.sourcesBody()->isVisibleTo(&page));
    auto* link = page.sourcesBody()->findChild<QPushButton*>(QStringLiteral("settings.sources.link"));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->text(), QStringLiteral("University of Tehran Calendar Center"));
    link->click();
    // Asserted, since the next line reads the first element.
    ASSERT_EQ(f.opened.size(), 1u);
    EXPECT_EQ(f.opened[0], QString::fromLatin1(ToolsPage::calendarCentre));
}

TEST(ToolsPage, OpenSourcesLeaveTheRowsAboveWhereTheyWere)
{
    // The card grows down, or the page scrolls; the rows above neither close
    // up nor widen.
    struct Case {
        const char* language;
        int height;
    };
    // Both languages are tried at two heights: a tall page, and a short one where the content may
    // have to scroll.
    for (const Case c : {Case{"fa", 900}, Case{"en", 900}, Case{"fa", 420}, Case{"en", 420}}) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.height));
        PageFixture f;
        f.state.setLanguage(QString::fromLatin1(c.language));
        ToolsPage& page = f.page();
        page.setLayoutDirection(std::string(c.language) == "fa" ? Qt::RightToLeft : Qt::LeftToRight);
        page.resize(700, c.height);
        QApplication::processEvents();
        QWidget* card = page.findChild<QWidget*>(QStringLiteral("settings.card"));
        ASSERT_TRUE(card);
        AppearanceControls& appearance = *page.appearance();
        QWidget* rows[] = {appearance.colorModePicker(), appearance.themePicker(),
                           appearance.simpleAppSwitch(), appearance.simplePriceCardsSwitch(),
                           appearance.simpleWidgetsSwitch(), page.languagePicker(),
                           page.calendarSection(), page.sourcesToggle()};
        // Measured against the card and not the page, so scrolling does not count as a move.
        const auto place = [&](QWidget* row) { return QRect(row->mapTo(card, QPoint(0, 0)), row->size()); };
        std::vector<QRect> folded;
        // The places are taken while the sources are folded, to be compared row by row once they
        // are open.
        for (QWidget* row : rows) folded.push_back(place(row));

        page.sourcesToggle()->click();
        QApplication::processEvents();
        ASSERT_TRUE(page.sourcesBody()->isVisible());
        for (std::size_t i = 0; i < std::size(rows); ++i) {
            SCOPED_TRACE(rows[i]->objectName().toStdString());
            const QRect open = place(rows[i]);
            // Comparing whole rectangles catches a change of size as well as a move.
            EXPECT_EQ(open, folded[i]) << "at " << open.x() << "," << open.y() << " " << open.width() << "x"
                                       << open.height() << ", was at " << folded[i].x() << "," << folded[i].y()
                                       << " " << folded[i].width() << "x" << folded[i].height();
            // Rows squeezed both before and after would still compare equal, so each height is
            // also held against the row's own size hint.
            EXPECT_GE(rows[i]->height(), rows[i]->sizeHint().height());
        }
        // The sources end inside the card.
        EXPECT_LE(QRect(page.sourcesBody()->mapTo(card, QPoint(0, 0)), page.sourcesBody()->size()).bottom(),
                  card->height() - 20);
        // The wrapped text needs more height the narrower it is, so the height is checked at the
        // width the body really got.
        EXPECT_GE(page.sourcesBody()->height(), page.sourcesBody()->heightForWidth(page.sourcesBody()->width()));
    }
}

} // namespace
} // namespace tirak

