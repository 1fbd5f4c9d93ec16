/*
 * Exercises the host's windows, configuration dialog, gallery, link opener and placement
 * functions. Tests with a window add a widget to the controller, wait until the scheduler has its
 * timeline, and then build the window over it. Time is moved by hand on the plug-in's clock, which
 * all tests of the process share, so expected ticks are computed from its current time and not
 * from a fixed date. Drawing and intents finish later, so their results are awaited by running the
 * event loop. URL handlers and association files reach beyond one test, so the tests that set them
 * remove them again.
 */
#include "TirakCore/testing/TempDir.h"
#include "TirakWidgets/host/ConfigurationDialog.h"
#include "TirakWidgets/host/DesktopWidgetWindow.h"
#include "TirakWidgets/host/LinkOpener.h"
#include "TirakWidgets/host/WidgetGallery.h"
#include "TirakWidgets/host/WidgetHostController.h"
#include "TirakWidgets/host/WidgetPlacement.h"
#include "TirakWidgets/host/tests/HostTesting.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QScreen>
#include <QThreadPool>
#include <QJsonArray>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

namespace tirak::widgets {
namespace {

using namespace std::chrono_literals;

// Receives the URLs the windows open through the desktop's URL handler.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    // Must be a slot, because QDesktopServices calls the handler by its method name through the
    // meta-object system.
    void open(const QUrl& url) { opened << url; }
};

// Sends a full left click at `point`, in the widget's own coordinates. The release reports no
// button still held, as a real one does. sendEvent delivers directly, so both handlers have run
// when this returns.
void clickAt(QWidget& widget, QPointF point)
{
    QMouseEvent press(QEvent::MouseButtonPress, point, widget.mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, point, widget.mapToGlobal(point), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
    QCoreApplication::sendEvent(&widget, &release);
}

void writeFile(const QString& path, const QByteArray& text)
{
    // Makes missing parent folders first, since QFile creates a file but not its folder. The file
    // is closed on return, so a reader called next sees the whole text.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed ASSERT leaves this helper only; the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A controller over a temporary instance store, as each test's own. The controller is declared
// last and so is destroyed before the folder.
class Views : public ::testing::Test {
protected:
    Views()
    {
        SchedulerOptions options;
        // Lets a test ask for a reload while the manual clock has hardly moved since the last one,
        // as the test of a live window's new entry does.
        options.minimumReloadInterval = 0s;
        controller = std::make_unique<WidgetHostController>(*plugin.bundle, *plugin.services,
                                                            WidgetInstanceStore(dir / "instances.json"), options);
        controller->start();
    }

    const testing::TestPlugin& plugin = testing::testPlugin();
    tirak::testing::TempDir dir;
    std::unique_ptr<WidgetHostController> controller;
};

TEST_F(Views, AWindowOpensLinksThroughTheDesktopAndRunsIntents)
{
    const QString id = controller->addWidget(QStringLiteral("test.steps"), WidgetFamily::systemSmall, {100, 60});
    // The timeline arrives through the event loop. Waiting for it first means the window's face is
    // drawn from a real entry, with the regions the clicks below need.
    ASSERT_TRUE(testing::waitUntil([&] { return controller->scheduler().timeline(id).has_value(); }));
    DesktopWidgetWindow window(*controller, id, {});
    EXPECT_EQ(window.size(), QSize(170, 170));
    EXPECT_EQ(window.pos(), QPoint(100, 60));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnBottomHint));
    // The link and the two intent buttons clicked below.
    ASSERT_EQ(window.face().regions.size(), 3u);

    // The desktop knows a handler of the scheme, so the link goes to its opener.
    writeFile(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/mimeapps.list"),
              "[Default Applications]\nx-scheme-handler/lomarin=lomarin.desktop\n");
    UrlCatcher catcher;
    // Sends URLs of this scheme to the catcher inside the process, so no program is started.
    QDesktopServices::setUrlHandler(QStringLiteral("lomarin"), &catcher, "open");
    std::vector<bool> intents;
    QObject::connect(controller.get(), &WidgetHostController::intentFinished,
                     [&](const QString&, bool succeeded, const QString&) { intents.push_back(succeeded); });

    clickAt(window, {85, 40}); // the face's link
    clickAt(window, {20, 150}); // the succeeding intent's button, on top of the link
    clickAt(window, {150, 150}); // the failing one
    // Undone before the assertions: a failed ASSERT returns at once and would leave the desktop
    // services holding a catcher that has gone with this stack frame, and the association file in
    // place for later tests.
    QDesktopServices::unsetUrlHandler(QStringLiteral("lomarin"));
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/mimeapps.list"));
    // Exactly one: the button clicked at (20, 150) lies over the link, and its click must not open
    // the link as well.
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0], QUrl(QStringLiteral("lomarin://date/2026-03-21")));
    // Intents finish after the click has returned. The results are expected in the order of the
    // clicks, success first.
    ASSERT_TRUE(testing::waitUntil([&] { return intents.size() == 2; }));
    EXPECT_TRUE(intents[0]);
    EXPECT_FALSE(intents[1]);
}

// The opener gets its surroundings as callables (the desktop's opener, the program starter and the
// handler check), so each case records which way a link went without starting anything.
TEST(LinkOpener, TheApplicationsLinksStartTheProgramBesideWhenTheDesktopHasNoHandler)
{
    tirak::testing::TempDir dir;
    const QString program = QString::fromStdString((dir / "lomarin").string());
    writeFile(program, "#!/bin/sh\n");
    // Makes the script executable, so it can pass for a program that could be started.
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    const QString missing = QString::fromStdString((dir / "nothing-here").string());
    struct Case {
        const char* name;
        const char* url;
        bool registered;
        QString program;
        bool started; // else handed to the desktop's opener
    };
    const Case cases[] = {
        {"no handler: the program beside", "lomarin://prices/usd", false, program, true},
        {"the second scheme, in capitals", "TIRAK://board", false, program, true},
        {"a registered handler: the desktop", "lomarin://board", true, program, false},
        {"no program beside: the desktop", "lomarin://board", false, missing, false},
        {"another scheme: the desktop", "https://example.com/", false, program, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<QUrl> opened;
        QStringList started;
        const LinkOpener opener([&](const QUrl& url) { opened << url; return true; },
                                [&](const QString& path, const QStringList& arguments) {
                                    started << path << arguments;
                                    return true;
                                },
                                c.program, [&](const QString&) { return c.registered; });
        EXPECT_TRUE(opener.open(QUrl(QString::fromLatin1(c.url))));
        if (c.started) {
            // The path followed by exactly one argument, the link in fully encoded form.
            EXPECT_EQ(started, QStringList({program, QUrl(QString::fromLatin1(c.url)).toString(QUrl::FullyEncoded)}));
            EXPECT_TRUE(opened.isEmpty());
        } else {
            EXPECT_TRUE(started.isEmpty());
            EXPECT_EQ(opened, QList<QUrl>{QUrl(QString::fromLatin1(c.url))});
        }
    }
}

TEST(LinkOpener, AHandlerIsKnownFromTheAssociationsOrTheDesktopDatabase)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString associations = config + QStringLiteral("/mimeapps.list");
    const QString database = data + QStringLiteral("/applications/mimeinfo.cache");
    // Starts from neither file, as one left behind would decide the first answer.
    QFile::remove(associations);
    QFile::remove(database);
    EXPECT_FALSE(LinkOpener::handlerRegistered(QStringLiteral("lomarin")));
    // Two near misses that must not count: the right scheme in the section of removed
    // associations, and a default for a longer scheme that merely begins with "lomarin".
    writeFile(associations,
              "[Removed Associations]\nx-scheme-handler/lomarin=lomarin.desktop;\n"
              "[Default Applications]\nx-scheme-handler/lomarinx=other.desktop\n");
    EXPECT_FALSE(LinkOpener::handlerRegistered(QStringLiteral("lomarin")));
    // The association file still lists the removal; an entry in the database is enough for the
    // answer to turn true. The answer must follow the files as they change, without holding on to
    // an earlier result.
    writeFile(database,
              "[MIME Cache]\nx-scheme-handler/lomarin=lomarin.desktop;\n");
    EXPECT_TRUE(LinkOpener::handlerRegistered(QStringLiteral("lomarin")));
    EXPECT_FALSE(LinkOpener::handlerRegistered(QStringLiteral("tirak")));
    QFile::remove(associations);
    QFile::remove(database);
}

// A live face's next picture is drawn while the window waits for its tick,
// so the tick only shows it.
TEST_F(Views, ALiveWindowDrawsItsNextTickAheadAndShowsItWhenTheTickComes)
{
    const QString id = controller->addWidget(QStringLiteral("test.live"), WidgetFamily::systemLarge, {100, 60});
    ASSERT_TRUE(testing::waitUntil([&] { return controller->scheduler().timeline(id).has_value(); }));
    DesktopWidgetWindow window(*controller, id, {});
    EXPECT_EQ(window.face().refresh, LiveRefresh::everySecond);
    EXPECT_EQ(window.picture().size(), familySize(WidgetFamily::systemLarge));
    // A copy, because the window's own list moves on as ticks are shown, while the pictures
    // further down are compared with these first requests.
    const auto ahead = window.preparedTicks();
    ASSERT_FALSE(ahead.empty());
    const WidgetDate tick = ahead.front().environment.now;
    EXPECT_EQ(tick, nextTick(LiveRefresh::everySecond, controller->clock()->now()));
    // The prepared ticks follow one another without a gap: each is the tick next after the one
    // before.
    for (std::size_t i = 1; i < ahead.size(); ++i)
        EXPECT_EQ(ahead[i].environment.now, nextTick(LiveRefresh::everySecond, ahead[i - 1].environment.now));
    // Each with the entry the timeline shows at its moment: the second entry is due two seconds on.
    const auto timeline = controller->scheduler().timeline(id);
    ASSERT_TRUE(timeline && timeline->entries.size() == 2);
    for (const auto& tick : ahead) EXPECT_EQ(tick.entry, entryAt(*timeline, tick.environment.now));
    // The drawing ahead reaches past the change of entry. With entries due at 0 s and 2 s, the
    // tick at 1 s carries the first and the one at 2 s the second.
    EXPECT_EQ(ahead.back().entry, timeline->entries.back());

    // Moves the clock exactly onto the tick, whatever fraction of a second earlier tests left on
    // it.
    plugin.clock->advance(std::chrono::duration_cast<std::chrono::microseconds>(tick - controller->clock()->now()));
    // A tick that has been shown leaves the list, so a later tick at the front is the sign that
    // this one is on screen.
    ASSERT_TRUE(testing::waitUntil([&] {
        const auto next = window.preparedTicks();
        return !next.empty() && next.front().environment.now > tick;
    }));
    EXPECT_EQ(window.preparedTicks().front().environment.now, nextTick(LiveRefresh::everySecond, tick));
    EXPECT_EQ(window.face().refresh, LiveRefresh::everySecond);
    // Compares pixels with a full drawing of the same request, so showing a prepared picture must
    // give the same image as drawing it on the spot.
    EXPECT_EQ(window.picture(), renderWindowFace(ahead[0], 20).image);

    // The next tick comes as the pixels that changed, put on the picture shown.
    ASSERT_GE(ahead.size(), 2u);
    const WidgetDate second = ahead[1].environment.now;
    plugin.clock->advance(std::chrono::duration_cast<std::chrono::microseconds>(second - controller->clock()->now()));
    ASSERT_TRUE(testing::waitUntil([&] {
        const auto next = window.preparedTicks();
        return !next.empty() && next.front().environment.now > second;
    }));
    // The patched picture must equal a complete drawing of the second tick; a changed pixel
    // missing from the patch would show up here.
    EXPECT_EQ(window.picture(), renderWindowFace(ahead[1], 20).image);
}

// A new entry for a live face shown already (a price reload) is drawn on the
// pool with the ticks after it, and shown once drawn; a window closed
// meanwhile is not called back. One the next tick has drawn ahead is left to it.
TEST_F(Views, ALiveWindowsNewEntryIsDrawnAheadAndShownOnceDrawn)
{
    const QString id = controller->addWidget(QStringLiteral("test.live"), WidgetFamily::systemLarge, {100, 60});
    ASSERT_TRUE(testing::waitUntil([&] { return controller->scheduler().timeline(id).has_value(); }));
    // Kept to recognise the reload: entries are compared as pointers, so a new timeline differs
    // even where its entries hold the same data.
    const auto old = controller->scheduler().timeline(id)->entries;
    // On the heap, so the test can destroy the window at a chosen moment below.
    auto window = std::make_unique<DesktopWidgetWindow>(*controller, id, WidgetEnvironment{});
    ASSERT_FALSE(window->picture().isNull());

    // Just before a tick, the entry the scheduler shows then is drawn ahead already.
    const auto ahead = window->preparedTicks();
    ASSERT_FALSE(ahead.empty());
    // Stops 2 ms short of the first prepared tick: if it is 1000 ms away, the clock moves 998 ms.
    plugin.clock->advance(std::chrono::duration_cast<std::chrono::microseconds>(ahead.front().environment.now -
                                                                                controller->clock()->now()) - 2ms);
    window->refresh();
    // An unchanged list means refresh() queued no extra drawing for an entry the coming tick
    // already holds.
    EXPECT_EQ(window->preparedTicks(), ahead);

    ASSERT_TRUE(controller->scheduler().reloadKind(QStringLiteral("test.live")));
    ASSERT_TRUE(testing::waitUntil([&] { return controller->scheduler().timeline(id)->entries != old; }));
    const WidgetEntryPtr entry = controller->scheduler().currentEntry(id);
    window->refresh();
    // Taken right after refresh(), before any events run, so the new picture is still waiting at
    // the front and has not been shown.
    const auto queued = window->preparedTicks();
    ASSERT_GE(queued.size(), 2u);
    const PictureRequest shown = queued.front();
    EXPECT_EQ(shown.entry, entry);
    // The front request is for the present moment and not for a tick, so it lies before the next
    // one; the regular ticks follow from the second place on.
    EXPECT_LT(shown.environment.now, nextTick(LiveRefresh::everySecond, controller->clock()->now()));
    EXPECT_EQ(queued[1].environment.now, nextTick(LiveRefresh::everySecond, shown.environment.now));

    ASSERT_TRUE(testing::waitUntil([&] {
        const auto next = window->preparedTicks();
        return !next.empty() && next.front().environment.now > shown.environment.now;
    }));
    // The picture shown is the one queued for the new entry, drawn for the moment of the request
    // and not for the tick after it.
    EXPECT_EQ(window->picture(), renderWindowFace(shown, 20).image);
    // Showing the new entry uses up one request and leaves the tick prepared along with it at the
    // front.
    EXPECT_EQ(window->preparedTicks().front(), queued[1]);

    // Starts another drawing and destroys the window while it may still be running.
    window->refresh();
    window.reset();
    // The order matters: first the pool finishes and posts its results, then the events are
    // delivered. A result still aimed at the destroyed window would come to light in
    // drainEvents().
    QThreadPool::globalInstance()->waitForDone();
    testing::drainEvents();
}

TEST(WidgetPlacement, AWidgetNoScreenShowsMovesOntoTheNearestScreen)
{
    // Two screens side by side with different heights: the second begins at x = 1280 and reaches
    // down to 1080, the first only to 800.
    const std::vector<QRect> screens{{0, 0, 1280, 800}, {1280, 0, 1920, 1080}};
    const QSize small(170, 170);
    struct Case {
        const char* name;
        QPoint saved;
        QPoint placed;
    };
    // A widget stays where enough of it can be grabbed: at (1200, -100) its lower 70 px still
    // show. At x = -160 just 10 of 170 px do, so it moves to 0. Moved widgets end up wholly on the
    // nearest screen: (5000, 3000) goes to x = 1280 + 1920 - 170 = 3030 and y = 1080 - 170 = 910,
    // and (300, 900) to y = 800 - 170 = 630.
    const Case cases[] = {
        {"inside the first screen", {40, 40}, {40, 40}},
        {"on the second screen", {2000, 500}, {2000, 500}},
        {"half off an edge, still grabbable", {1200, -100}, {1200, -100}},
        {"only a sliver shows", {-160, 300}, {0, 300}},
        {"far below and right", {5000, 3000}, {3030, 910}},
        {"below the shorter first screen", {300, 900}, {300, 630}},
        {"far up and left", {-4000, -4000}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placeOnScreens(c.saved, small, screens), c.placed);
    }
    EXPECT_EQ(placeOnScreens({5000, 3000}, small, {}), QPoint(5000, 3000)); // no screens known
}

TEST(WidgetPlacement, ANewWidgetTakesFreeRoomBeforeCoveringAnother)
{
    const QRect area(0, 0, 1280, 800);
    const QSize small(170, 170);
    const QSize medium(364, 170);
    struct Case {
        const char* name;
        std::vector<QRect> widgets;
        QSize size;
        QPoint placed;
    };
    // The places follow from a margin of 40 and a gap of 16. Beside the first widget x is 40 + 170
    // + 16 = 226; the wide one finds 202 px between its neighbours, needs 364, and goes to 412 +
    // 170 + 16 = 598. In the last case the row is taken up to 986 + 254 = 1240, the right margin,
    // so the next row starts at y = 40 + 170 + 16 = 226.
    const Case cases[] = {
        {"an empty screen", {}, small, {40, 40}},
        {"beside the first", {QRect(QPoint(40, 40), small)}, small, {226, 40}},
        {"the first moved away leaves its corner free", {QRect(QPoint(600, 300), small)}, small, {40, 40}},
        {"a wide one where it fits in the row", {QRect(QPoint(40, 40), small), QRect(QPoint(412, 40), small)}, medium, {598, 40}},
        {"the next row when the first is full",
         {QRect(QPoint(40, 40), small), QRect(QPoint(226, 40), medium), QRect(QPoint(606, 40), medium), QRect(QPoint(986, 40), QSize(254, 170))},
         small, {40, 226}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(freePosition(c.size, c.widgets, area), c.placed);
    }

    // Added one after another, none covers another while the screen has room
    // (6 columns by 3 rows of small ones inside the margins), and every one is on the screen.
    std::vector<QRect> placed;
    // Six columns take 6 * 170 + 5 * 16 = 1100 of the 1200 px between the margins, and a seventh
    // would need 1286. Three rows take 542 of 720 px, and a fourth would need 728. So 18 fit, and
    // the last two must cover others yet stay on the screen.
    for (int i = 0; i < 20; ++i) {
        const QRect next(freePosition(small, placed, area), small);
        SCOPED_TRACE(i);
        EXPECT_TRUE(area.contains(next));
        if (i < 18) {
            for (const QRect& other : placed) EXPECT_FALSE(other.intersects(next)) << next.x() << "," << next.y();
        }
        placed.push_back(next);
    }
}

TEST_F(Views, AWidgetSavedOutsideEveryScreenOpensOnAScreen)
{
    const QString id = controller->addWidget(QStringLiteral("test.steps"), WidgetFamily::systemSmall, {5000, 3000});
    // The window corrects its own place and leaves the instance's stored position alone, as the
    // last check shows.
    DesktopWidgetWindow window(*controller, id, {});
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(window.geometry())) << window.x() << "," << window.y();
    // The saved place stays for a screen that comes back.
    EXPECT_EQ(controller->instance(id)->position, QPoint(5000, 3000));
}

TEST_F(Views, TheConfigurationFormFollowsTheSchema)
{
    const WidgetKind& kind = plugin.kind(QStringLiteral("test.steps"));
    // `policy` is left out to see its default, and `price` holds a value the plug-in no longer
    // offers.
    ConfigurationDialog dialog(kind, {{QStringLiteral("price"), QStringLiteral("HYPE")},
                                      {QStringLiteral("prices"), QJsonArray{QStringLiteral("USD")}}});
    auto* policy = dialog.findChild<QComboBox*>(QStringLiteral("widget.configuration.policy"));
    auto* price = dialog.findChild<QComboBox*>(QStringLiteral("widget.configuration.price"));
    ASSERT_TRUE(policy && price);
    // Three choices: unset is the default, which is among them. A value
    // without a default may be chosen as none, by name.
    EXPECT_EQ(policy->count(), 3);
    EXPECT_EQ(policy->currentData().toString(), QStringLiteral("atEnd"));
    EXPECT_EQ(price->findData(QString()), 0);
    EXPECT_EQ(price->itemText(0), QStringLiteral("None"));
    // The stored value that is no longer offered still shows, by its title.
    EXPECT_EQ(price->currentText(), QStringLiteral("Hyperliquid"));
    // Chosen by its stored value, so the test depends on neither the order of the choices nor
    // their titles.
    policy->setCurrentIndex(policy->findData(QStringLiteral("never")));
    EXPECT_EQ(dialog.configuration().value(QStringLiteral("policy")).toString(), QStringLiteral("never"));

    auto* prices = dialog.findChild<QWidget*>(QStringLiteral("widget.configuration.prices"));
    ASSERT_TRUE(prices);
    auto* chosen = prices->findChild<QListWidget*>(QStringLiteral("chosen"));
    auto* results = prices->findChild<QListWidget*>(QStringLiteral("results"));
    auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    ASSERT_EQ(chosen->count(), 1);
    EXPECT_EQ(results->count(), 4);
    // Remove acts on the current row, so one has to be selected before the click.
    chosen->setCurrentRow(0);
    // The buttons are found by their visible text, so this needs the dialog in English; a language
    // left stored by another test would make the loop click nothing.
    for (auto* button : prices->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Remove")) button->click();
    EXPECT_EQ(chosen->count(), 0);
    EXPECT_FALSE(ok->isEnabled()); // at least one price
    // The last of the four results, whose stored value is the code "BTC" checked below.
    results->setCurrentRow(3);
    for (auto* button : prices->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Add")) button->click();
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(dialog.configuration().value(QStringLiteral("prices")).toArray(), QJsonArray{QStringLiteral("BTC")});
}

TEST_F(Views, TheGalleryOffersEveryKindInEachOfItsFamilies)
{
    WidgetGallery gallery(*controller, {});
    QStringList buttons;
    for (const auto* button : gallery.findChildren<QToolButton*>()) buttons << button->objectName();
    // The order counts too: kinds one after another, and within a kind its families from small to
    // large.
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("widget.gallery.test.steps.systemSmall"),
                                    QStringLiteral("widget.gallery.test.steps.systemMedium"),
                                    QStringLiteral("widget.gallery.test.live.systemLarge")}));
    std::vector<std::pair<QString, WidgetFamily>> chosen;
    QObject::connect(&gallery, &WidgetGallery::widgetChosen,
                     [&](const QString& kind, WidgetFamily family) { chosen.emplace_back(kind, family); });
    // click() emits in place, so the choice can be checked on the next line without running
    // events.
    gallery.findChild<QToolButton*>(QStringLiteral("widget.gallery.test.steps.systemMedium"))->click();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].first, QStringLiteral("test.steps"));
    EXPECT_EQ(chosen[0].second, WidgetFamily::systemMedium);

    // Previews are smaller than the face, and the whole face must shrink into them.
    const QImage preview =
        WidgetGallery::preview(plugin.kind(QStringLiteral("test.steps")), WidgetFamily::systemMedium, {}, 0.5);
    // Half of the medium face's 364 by 170.
    EXPECT_EQ(preview.size(), QSize(182, 85));
    bool buttonDrawn = false; // the bottom-left button's outline, at (8, 134) points
    // At half scale the button's corner falls at (4, 67), inside the part searched. A face drawn
    // at full size and cut off would have it at y = 134, below the 85 rows of the picture, and
    // nothing dark would be found.
    for (int x = 0; x < 40; ++x)
        for (int y = 60; y < 85; ++y) buttonDrawn = buttonDrawn || preview.pixelColor(x, y).lightness() < 150;
    EXPECT_TRUE(buttonDrawn);
}

} // namespace
} // namespace tirak::widgets

#include "HostViewsTest.moc"
