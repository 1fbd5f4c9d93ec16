// The program under a StatusNotifier tray, as KDE Plasma and most panels
// provide: the tray says where its item was clicked (Activate(x, y)), never
// where the icon is. The panel hangs at that point, wherever the pointer is,
// inside the screen's usable area: below a bar along the top, above one along
// the bottom.

#include "TirakCore/platform/Preferences.h"
#include "TirakCore/testing/BusTesting.h"
#include "TirakCore/testing/DesktopTesting.h"
#include "TirakCore/testing/ProgramTesting.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QMutex>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace tirak {
namespace {

using testing::TestDesktop;
using testing::waitFor;

// The desktop's StatusNotifier watcher, with a host registered. It answers on
// a thread of its own: the program asks it synchronously while the test waits.
class Watcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const
    {
        QMutexLocker lock(&mutex_);
        return items_;
    }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service)
    {
        QMutexLocker lock(&mutex_);
        items_ << service;
    }
    void RegisterStatusNotifierHost(const QString&) {}

private:
    mutable QMutex mutex_;
    QStringList items_;
};

std::optional<TestDesktop::Window> panelOf(const TestDesktop& desktop, const std::set<unsigned>& before)
{
    for (const auto& window : desktop.windows(QStringLiteral("lomarin")))
        if (window.viewable && !before.contains(window.id) && window.frame.width() >= 200 && window.frame.height() >= 200)
            return window;
    return std::nullopt;
}

TEST(StatusNotifierPanel, ThePanelHangsWhereTheTrayWasClickedInsideTheUsableArea)
{
    viewtesting::application();
    const QString lomarin = testing::programBesideTests(QStringLiteral("lomarin"));
    ASSERT_TRUE(QFileInfo::exists(lomarin));
    // openbox with a 28-pixel bar along the top (trayer, which reserves its
    // strip); the program's item goes to the StatusNotifier watcher instead.
    TestDesktop desktop(TestDesktop::Session::windowManagerAndTray);
    if (!desktop.error().isEmpty()) {
        if (qEnvironmentVariableIsSet("CI")) FAIL() << desktop.error().toStdString();
        GTEST_SKIP() << desktop.error().toStdString();
    }
    testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.started()) << bus.error();

    Watcher watcher;
    // Stopped however the test ends, so that a failed check cannot leave a running thread behind.
    struct WatcherThread : QThread {
        ~WatcherThread() override
        {
            quit();
            wait();
        }
    } watcherThread;
    watcherThread.start();
    watcher.moveToThread(&watcherThread);
    QDBusConnection watcherBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("test.watcher"));
    ASSERT_TRUE(watcherBus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    ASSERT_TRUE(watcherBus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                          QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSlots));
    QDBusConnection hostBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("test.host"));

    testing::ProgramHome home;
    {
        std::filesystem::create_directories(home.sharedPreferences().parent_path());
        Preferences stored(home.sharedPreferences().string() + ".json");
        ASSERT_FALSE(stored.set("language", "fa"));
    }
    QProcess program;
    program.setProcessEnvironment(home.environment(desktop.name()));
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(lomarin, {});
    ASSERT_TRUE(program.waitForStarted(10'000));
    ASSERT_TRUE(waitFor([&] { return !watcher.items().isEmpty(); })) << "the item never registered with the watcher";
    const QString item = watcher.items().constLast();

    // The main window opens at start; the panel is the large window an activation adds.
    ASSERT_TRUE(waitFor([&] { return panelOf(desktop, {}).has_value(); })) << "no main window at start";
    // Until the window manager has given it the keyboard, the main window's
    // activation may still come, and a main window taking the keyboard closes
    // the panel, as it should.
    const unsigned mainWindow = panelOf(desktop, {})->id;
    ASSERT_TRUE(waitFor([&] { return desktop.activeWindow() == mainWindow; }, std::chrono::seconds(20)))
        << "the main window never became active";
    std::set<unsigned> before;
    for (const auto& window : desktop.windows(QStringLiteral("lomarin")))
        if (window.viewable) before.insert(window.id);
    const auto activate = [&](QPoint at) {
        QDBusMessage call = QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                                           QStringLiteral("org.kde.StatusNotifierItem"),
                                                           QStringLiteral("Activate"));
        call << at.x() << at.y();
        return hostBus.call(call, QDBus::Block, 10'000).type() == QDBusMessage::ReplyMessage;
    };

    // The pointer stays in the middle of the screen, away from every click.
    ASSERT_TRUE(desktop.xdotool({QStringLiteral("mousemove"), QStringLiteral("512"), QStringLiteral("384")}));
    const QRect screen(0, 0, 1024, 768);
    const int barBottom = 28;
    const struct {
        const char* name;
        QPoint click;
        bool below; // else above
    } cases[] = {
        {"in the top bar, at the right", {900, 12}, true},
        {"in the top bar, at the left edge", {6, 4}, true},
        {"along the bottom edge", {300, 760}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(activate(c.click));
        ASSERT_TRUE(waitFor([&] { return panelOf(desktop, before).has_value(); }, std::chrono::seconds(30)))
            << "the activation opened no panel";
        // Placed once; a settled frame is the one it keeps.
        QThread::msleep(300);
        const auto opened = panelOf(desktop, before);
        ASSERT_TRUE(opened.has_value()) << "the panel closed by itself";
        const QRect panel = opened->frame;
        EXPECT_LE(panel.left(), c.click.x()) << "not under the click: " << panel.x() << "," << panel.y();
        EXPECT_GE(panel.right(), c.click.x()) << "not under the click: " << panel.x() << "," << panel.y();
        EXPECT_TRUE(screen.contains(panel));
        EXPECT_GE(panel.top(), barBottom) << "over the top bar";
        if (c.below)
            EXPECT_LE(panel.top(), barBottom + 8) << "not hanging from the bar";
        else
            EXPECT_LE(panel.bottom(), c.click.y()) << "not above the click";
        // A second activation closes it.
        ASSERT_TRUE(activate(c.click));
        ASSERT_TRUE(waitFor([&] { return !panelOf(desktop, before).has_value(); }, std::chrono::seconds(20)))
            << "the second activation did not close the panel";
    }

    EXPECT_TRUE(testing::endedPromptly(testing::terminateProgram(program), 0));
    watcherBus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    QDBusConnection::disconnectFromBus(QStringLiteral("test.watcher"));
    QDBusConnection::disconnectFromBus(QStringLiteral("test.host"));
}

} // namespace
} // namespace tirak

#include "StatusNotifierPanelTest.moc"
