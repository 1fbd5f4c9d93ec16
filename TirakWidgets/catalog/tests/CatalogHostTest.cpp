/*
 * Checks the widget catalogue at three depths: directly through its kinds, through the real host
 * program run as a child process, and through the host's controller inside this process. The
 * HostProgram tests root the child's directories in a temporary one and judge it by exit status,
 * picture and region file. The CatalogHost tests move a test clock by hand and take the date of a
 * timeline's first entry as the sign of a reload, so the clock has to move before the reload is
 * asked for.
 */
#include "TirakCore/tasks/TaskStore.h"
#include "TirakCore/views/prices/PriceFixture.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakWidgets/catalog/tests/CatalogTestApplication.h"
#include "TirakWidgets/catalog/TirakWidgetCatalog.h"
#include "TirakCore/testing/BusTesting.h"
#include "TirakCore/storage/SharedSpace.h"
#include "TirakWidgets/host/ConfigurationDialog.h"
#include "TirakWidgets/host/DesktopWidgetWindow.h"
#include "TirakWidgets/host/HostTexts.h"
#include "TirakWidgets/host/TrayWatch.h"
#include "TirakWidgets/host/WidgetGallery.h"
#include "TirakWidgets/host/WidgetHostController.h"
#include "TirakWidgets/host/WidgetRenderer.h"
#include "TirakWidgets/testing/WidgetTestWorld.h"
#include "TirakWidgets/timelines/TirakEntry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <fstream>

#include <csignal>

namespace tirak::widgets {
namespace {

using namespace std::chrono_literals;
using testing::TestWorld;
using testing::utc;

QApplication& application() { return testing::catalogApplication(); }

// Polls the condition while running this thread's event loop, because results made on pool threads
// need events delivered before they show here. At the limit the condition is asked once more and
// that answer returned, so a change during the last round still counts. With a condition that
// stays false it serves as a timed pause that keeps events flowing.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s)
{
    application();
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count()) return done();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}


// The expected kinds and their families, in the order the gallery shows them. The catalogue tests
// compare by index, so the order counts, and the legacy set has to match the same table. The host
// program tests loop over it to render each pair of kind and family.
const std::vector<std::pair<const char*, std::vector<WidgetFamily>>> gallery{
    {"app.tirak.widget.calendar", {WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge}},
    {"app.tirak.widget.asset", {WidgetFamily::systemSmall, WidgetFamily::systemMedium}},
    {"app.tirak.widget.priceRows", {WidgetFamily::systemSmall}},
    {"app.tirak.widget.rotatingPrice", {WidgetFamily::systemSmall}},
    {"app.tirak.widget.prices", {WidgetFamily::systemMedium, WidgetFamily::systemLarge}},
    {"app.tirak.widget.combined", {WidgetFamily::systemLarge}},
    {"app.tirak.widget.tasks", {WidgetFamily::systemMedium, WidgetFamily::systemLarge}},
    {"app.tirak.widget.digitalClockPrices", {WidgetFamily::systemMedium}},
    {"app.tirak.widget.analogClockPrices", {WidgetFamily::systemMedium}},
};

// A host reduced to what the catalogue asks of it: a fixed time, an English system and the choice
// between the two sets. Reload requests are dropped, since no scheduler stands behind it.
class FixedHost final : public WidgetHostServices {
public:
    explicit FixedHost(bool legacy) : legacy_(legacy) {}
    void reloadTimelines(const QString&) override {}
    void reloadAllTimelines() override {}
    WidgetDate now() const override { return utc("2026-05-12T06:30:00"); }
    QString systemLanguage() const override { return QStringLiteral("en"); }
    bool legacyWidgets() const override { return legacy_; }

private:
    bool legacy_;
};

// Two catalogues share one world and differ in what their host answers to legacyWidgets(). That
// answer is read at each kinds() call and reaches the catalogue through initialize(), so
// initialize() has to come first.
TEST(Catalog, OffersTheNineWidgetsInGalleryOrderAndTheLegacySetInTheLegacyMode)
{
    TestWorld world;
    TirakWidgetCatalog catalog(world.world);
    FixedHost host(false);
    catalog.initialize(host);
    const auto kinds = catalog.kinds();
    ASSERT_EQ(kinds.size(), gallery.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const auto description = kinds[i]->description();
        EXPECT_EQ(description.kind, QString::fromLatin1(gallery[i].first));
        EXPECT_EQ(description.families, gallery[i].second) << gallery[i].first;
        EXPECT_FALSE(description.displayName.isEmpty());
        EXPECT_FALSE(description.description.isEmpty());
    }
    TirakWidgetCatalog legacy(world.world);
    FixedHost legacyHost(true);
    legacy.initialize(legacyHost);
    const auto legacyKinds = legacy.kinds();
    ASSERT_EQ(legacyKinds.size(), gallery.size());
    for (std::size_t i = 0; i < legacyKinds.size(); ++i) {
        // The same kinds, so reloads by kind reach either set; nothing to configure.
        EXPECT_EQ(legacyKinds[i]->description().kind, QString::fromLatin1(gallery[i].first));
        EXPECT_EQ(legacyKinds[i]->description().families, gallery[i].second) << gallery[i].first;
        EXPECT_TRUE(legacyKinds[i]->configurationSchema().parameters.empty()) << gallery[i].first;
        // Equal kind strings alone would also hold if both catalogues gave out the same objects;
        // different pointers show that these are separate ones.
        EXPECT_NE(legacyKinds[i], kinds[i]);
    }
}

// Asks the kinds for their choices and defaults without a configuration, with two favourites
// stored beforehand so that a default taken from them can be told from a fixed one.
TEST(Catalog, ConfigurationSchemasOfferTheOfferedInstrumentsAndFavouriteDefaults)
{
    TestWorld world;
    world.defaults().set("market.favoriteIDs", PreferenceValue::StringList{"BTC", "XAU"});
    TirakWidgetCatalog catalog(world.world);
    FixedHost host(false);
    catalog.initialize(host);
    // The pointers stay valid after the temporary vector is gone because the catalogue owns the
    // kinds. The cast gives both returns the same type, which a lambda without a written return
    // type requires; a bare nullptr would not compile.
    const auto kind = [&](const char* name) {
        for (const auto* k : catalog.kinds())
            if (k->description().kind == QString::fromLatin1(name)) return k;
        return static_cast<const WidgetKind*>(nullptr);
    };
    const auto* prices = kind("app.tirak.widget.prices");
    // An empty search lists the whole offer of 76. The asset parameter further down holds 88
    // options, so the two counts pin different lists and need not change together.
    EXPECT_EQ(prices->options(QStringLiteral("second"), {}).size(), 76u);
    EXPECT_EQ(prices->defaultValue(QStringLiteral("first")), QJsonValue(QStringLiteral("BTC")));
    // Two favourites cannot fill three slots. The first slot takes BTC, and the third, beyond the
    // end of the favourites, falls back to USD.
    EXPECT_EQ(prices->defaultValue(QStringLiteral("third")), QJsonValue(QStringLiteral("USD")));
    const auto schema = kind("app.tirak.widget.asset")->configurationSchema();
    ASSERT_EQ(schema.parameters.size(), 3u);
    EXPECT_EQ(schema.parameters[0].options.size(), 88u); // every stored value decodes
    EXPECT_EQ(schema.parameters[0].defaultValue, QStringLiteral("USDT"));
    const auto* clock = kind("app.tirak.widget.digitalClockPrices");
    // Without a search text the list starts with USD. A search for words of the name, "gold
    // ounce", has to bring XAU to the front, although the code itself does not contain them.
    EXPECT_EQ(clock->options(QStringLiteral("prices"), {}).front().value, QStringLiteral("USD"));
    EXPECT_EQ(clock->options(QStringLiteral("prices"), QStringLiteral("gold ounce")).front().value, QStringLiteral("XAU"));
    EXPECT_EQ(clock->defaultValue(QStringLiteral("prices")), QJsonValue(QJsonArray{QStringLiteral("USD")}));
}

// ---- Through the real host program ------------------------------------------

class HostProgram : public ::testing::Test {
protected:
    // Prepares the environment each child process gets. The home, data, configuration and cache
    // directories all lie in the temporary directory, so the tester's own settings neither
    // influence the run nor get changed by it.
    HostProgram()
    {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // on disk before a child reads it.
        std::ofstream(dir / "tirak.conf") << R"({"TIRAKAppGroup": "group.app.tirak.shared", "TIRAKLocalBuild": true,
            "TIRAKDirectDistribution": false, "services": {}})";
        environment.insert(QStringLiteral("TIRAK_CONFIG"), QString::fromStdString((dir / "tirak.conf").string()));
        environment.insert(QStringLiteral("HOME"), QString::fromStdString(dir.path().string()));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString((dir / "data").string()));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((dir / "config").string()));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString((dir / "cache").string()));
        // A fixed zone keeps dates the same on any machine: 2026-05-12T06:30Z is 10:00 in Tehran,
        // still the 12th, the day the calendar link is expected to name.
        environment.insert(QStringLiteral("TZ"), QStringLiteral("Asia/Tehran"));
        // The offscreen platform lets the host paint without a display server.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // A value inherited from the tester's shell could otherwise point the child at another
        // plug-in.
        environment.remove(QStringLiteral("TIRAK_WIDGETS_PLUGIN"));
    }

    // Runs the host to its end and returns its exit status, or -1 when it did not start, took over
    // two minutes or crashed. A status other than 0 also records a test failure, so this suits
    // commands that are meant to succeed; a command expected to fail goes through runTimed()
    // instead.
    int run(const QStringList& arguments, QString* output = nullptr)
    {
        QProcess host;
        host.setProcessEnvironment(environment);
        host.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tirak-widget-host"), arguments);
        if (!host.waitForFinished(120000)) {
            host.kill();
            return -1;
        }
        if (output) *output = QString::fromUtf8(host.readAllStandardOutput());
        const QByteArray errors = host.readAllStandardError();
        // The child's error output goes into the failure message here, because the caller gets no
        // more than the number.
        if (host.exitCode() != 0) ADD_FAILURE() << arguments.join(' ').toStdString() << ": " << errors.toStdString();
        // QProcess's exit code means something after a normal exit only, so a crash is turned into
        // -1.
        return host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
    }

    tirak::testing::TempDir dir;
    // Starts as a copy of the test's own environment, so that things like library paths still
    // reach the child; the constructor then overrides selected variables.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

// Renders each pair of the table in a process of its own and checks the picture's size and the
// kind named in the region file beside it.
TEST_F(HostProgram, EveryKindRendersInEachOfItsFamilies)
{
    application();
    QString listed;
    ASSERT_EQ(run({QStringLiteral("list")}, &listed), 0);
    for (const auto& [kind, families] : gallery) {
        EXPECT_TRUE(listed.contains(QString::fromLatin1(kind))) << kind;
        for (const auto family : families) {
            // All renders share this path, and the picture is deleted at the end of each round. A
            // render that wrote nothing would therefore leave no picture, and the size check would
            // fail rather than pass on the previous one.
            const QString out = QString::fromStdString((dir / "face.png").string());
            const QStringList arguments{QStringLiteral("render"), QStringLiteral("--kind"), QString::fromLatin1(kind),
                                        QStringLiteral("--family"), familyName(family), QStringLiteral("--at"),
                                        QStringLiteral("2026-05-12T06:30:00Z"), QStringLiteral("--scheme"),
                                        QStringLiteral("dark"), QStringLiteral("--out"), out};
            ASSERT_EQ(run(arguments), 0) << kind;
            const QImage image(out);
            EXPECT_EQ(image.size(), familySize(family)) << kind << " " << familyName(family).toStdString();
            // The region file stands next to the picture under a derived name: face.png gives
            // face.regions.json.
            QFile regions(QString(out).replace(QStringLiteral(".png"), QStringLiteral(".regions.json")));
            ASSERT_TRUE(regions.open(QIODevice::ReadOnly));
            EXPECT_EQ(QJsonDocument::fromJson(regions.readAll()).object().value(QStringLiteral("kind")).toString(),
                      QString::fromLatin1(kind));
            QFile::remove(out);
        }
    }
    // A configuration naming a retired coin still renders (as Tether).
    const QString out = QString::fromStdString((dir / "asset.png").string());
    // Exit status 0 is the whole check here: the old stored value must not make the command fail.
    EXPECT_EQ(run({QStringLiteral("render"), QStringLiteral("--kind"), QStringLiteral("app.tirak.widget.asset"),
                   QStringLiteral("--family"), QStringLiteral("small"), QStringLiteral("--config"),
                   QStringLiteral(R"({"asset": "HYPE"})"), QStringLiteral("--out"), out}),
              0);
}

// Renders at scale 2 on a light scheme while the configuration asks for dark, so size, paper and
// link each show that their own option took effect.
TEST_F(HostProgram, CalendarAndBoardFacesRenderWithTheirLinksAndForcedPaper)
{
    application();
    struct Case {
        const char* kind;
        const char* family;
        QSize size;
        const char* url;
    };
    // The sizes are in pixels at scale 2: the medium face of 364 by 170 becomes 728 by 340, the
    // large one of 364 by 382 becomes 728 by 764. The date in the calendar link comes from the
    // --at argument below.
    const Case cases[] = {
        {"app.tirak.widget.calendar", "medium", {728, 340}, "lomarin://date/2026-05-12"},
        {"app.tirak.widget.tasks", "large", {728, 764}, "lomarin://board"},
    };
    for (const auto& c : cases) {
        const QString out = QString::fromStdString((dir / "forced.png").string());
        ASSERT_EQ(run({QStringLiteral("render"), QStringLiteral("--kind"), QString::fromLatin1(c.kind), QStringLiteral("--family"),
                       QString::fromLatin1(c.family), QStringLiteral("--at"), QStringLiteral("2026-05-12T06:30:00Z"),
                       QStringLiteral("--scheme"), QStringLiteral("light"), QStringLiteral("--scale"), QStringLiteral("2"),
                       QStringLiteral("--config"), QStringLiteral(R"({"appearance": "dark", "background": "simple"})"),
                       QStringLiteral("--out"), out}),
                  0)
            << c.kind;
        const QImage image(out);
        EXPECT_EQ(image.size(), c.size) << c.kind;
        // A widget set to dark on a light desktop stands on the dark paper.
        EXPECT_EQ(image.pixelColor(2, 2).rgb(), QColor(0x10, 0x1E, 0x44).rgb()) << c.kind;
        QFile regions(regionFilePath(out));
        ASSERT_TRUE(regions.open(QIODevice::ReadOnly));
        const auto list = QJsonDocument::fromJson(regions.readAll()).object().value(QStringLiteral("regions")).toArray();
        ASSERT_FALSE(list.isEmpty()) << c.kind;
        // The face's own link is expected in the first region, so the order of the regions in the
        // file is part of what is checked.
        EXPECT_EQ(list.first().toObject().value(QStringLiteral("url")).toString(), QString::fromLatin1(c.url)) << c.kind;
    }
}

// How soon a program must end after its work. The sanitizers' leak check runs
// at exit and takes seconds of its own on a loaded machine; a hang takes forever.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 endsWithinMs = 10000;
#else
constexpr qint64 endsWithinMs = 1000;
#endif

// What a command printed, how it ended, and how long it took to end after
// its last output (its work is done by then: the output is flushed last).
struct TimedRun {
    bool ended = false;
    bool crashed = false;
    int status = -1;
    QString out;
    QString err;
    // Stays -1 when nothing was printed. Since -1 would pass an upper limit, the test checks
    // separately that there was output.
    qint64 afterOutputMs = -1;
};

// Follows a started process to its end without an event loop, taking its output piece by piece so
// that the time from the last piece to the exit can be told from the time spent working. A child
// still running after two minutes is reported as not ended and then killed.
TimedRun runTimed(QProcess& host)
{
    TimedRun result;
    QElapsedTimer sinceOutput;
    const auto drained = [&] {
        if (host.bytesAvailable() == 0) return;
        result.out += QString::fromUtf8(host.readAllStandardOutput());
        sinceOutput.restart();
    };
    QElapsedTimer total;
    total.start();
    while (host.state() != QProcess::NotRunning && total.elapsed() < 120000) {
        // Returns as soon as output arrives or the process ends, and after 50 ms at the latest, so
        // the loop notices either promptly without spinning. The wait also lets QProcess update
        // its state, which state() in the loop condition relies on.
        host.waitForReadyRead(50);
        drained();
    }
    // Output that arrived together with the exit may still be buffered when the loop stops.
    drained();
    // Gives a process that is just ending one more second before it counts as hanging.
    result.ended = host.state() == QProcess::NotRunning || host.waitForFinished(1000);
    result.afterOutputMs = sinceOutput.isValid() ? sinceOutput.elapsed() : -1;
    result.crashed = host.exitStatus() != QProcess::NormalExit;
    result.status = host.exitCode();
    // Error output is read once, at the end; until then QProcess buffers it while the loop waits,
    // so a talkative child does not block on a full pipe.
    result.err = QString::fromUtf8(host.readAllStandardError());
    if (!result.ended) {
        // The result is already filled in, so the kill does not show up as a crash or a status of
        // the program's own. Waiting afterwards lets the killed process be collected before the
        // caller's QProcess goes.
        host.kill();
        host.waitForFinished(5000);
    }
    return result;
}

// Every headless command of the real host and plug-in (from this build) ends
// with its status within a second of its work; none hangs in its exit.
TEST_F(HostProgram, EveryCommandEndsWithItsStatusWithinASecondOfItsWork)
{
    application();
    const QString out = QString::fromStdString((dir / "ends.png").string());
    // The name appears in failure messages; the status is the exit code the command has to give.
    struct Case {
        const char* name;
        QStringList arguments;
        int status;
    };
    const QStringList clock{QStringLiteral("--kind"), QStringLiteral("app.tirak.widget.analogClockPrices"),
                            QStringLiteral("--family"), QStringLiteral("medium")};
    // Covers both sets and the three headless commands, with one case meant to fail: an unknown
    // kind has to end with status 1, which shows that the error path leaves the process as well.
    const Case cases[] = {
        {"list", {QStringLiteral("list")}, 0},
        {"list, legacy", {QStringLiteral("list"), QStringLiteral("--legacy")}, 0},
        {"render", QStringList{QStringLiteral("render")} + clock + QStringList{QStringLiteral("--out"), out}, 0},
        {"render, calendar", {QStringLiteral("render"), QStringLiteral("--kind"), QStringLiteral("app.tirak.widget.calendar"),
                              QStringLiteral("--family"), QStringLiteral("large"), QStringLiteral("--out"), out}, 0},
        {"render, legacy board", {QStringLiteral("render"), QStringLiteral("--legacy"), QStringLiteral("--kind"),
                                  QStringLiteral("app.tirak.widget.tasks"), QStringLiteral("--family"),
                                  QStringLiteral("medium"), QStringLiteral("--out"), out}, 0},
        {"timeline", QStringList{QStringLiteral("timeline")} + clock, 0},
        {"timeline, rotating", {QStringLiteral("timeline"), QStringLiteral("--kind"), QStringLiteral("app.tirak.widget.rotatingPrice"),
                                QStringLiteral("--family"), QStringLiteral("small")}, 0},
        {"unknown kind", {QStringLiteral("timeline"), QStringLiteral("--kind"), QStringLiteral("app.tirak.widget.none"),
                          QStringLiteral("--family"), QStringLiteral("small")}, 1},
    };
    // A hang at exit can depend on timing and stay out of a single run, so each command is started
    // three times.
    for (int round = 0; round < 3; ++round) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            QProcess host;
            host.setProcessEnvironment(environment);
            host.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tirak-widget-host"), c.arguments);
            ASSERT_TRUE(host.waitForStarted(10000));
            const TimedRun run = runTimed(host);
            // Comes before the other checks, since the status of a process that is still running
            // says nothing.
            ASSERT_TRUE(run.ended) << "still running; printed: " << run.out.toStdString();
            EXPECT_FALSE(run.crashed) << run.err.toStdString();
            EXPECT_EQ(run.status, c.status) << run.err.toStdString();
            // The failing command may print nothing to standard output, and then there is no last
            // output to measure from; so the time limit applies to the successful ones.
            if (c.status == 0) {
                EXPECT_FALSE(run.out.isEmpty());
                EXPECT_LE(run.afterOutputMs, endsWithinMs);
            }
        }
    }
}

// The desktop mode ends with status 0 within a second of SIGTERM, and a
// second start hands over to the running host (which opens its gallery).
TEST_F(HostProgram, TheDesktopHostEndsOnSigtermAndASecondStartHandsOver)
{
    application();
    // A bus of its own keeps this test apart from a widget host that may already be running in the
    // tester's session. The child finds it through the address put into its environment.
    tirak::testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.started()) << bus.error();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromStdString(bus.address()));
    // The sanitizers' leak check at exit can crash reading GLib's thread-local
    // blocks once the gallery has opened; Qt's own event loop has none, and a
    // signal reaches the host through it the same way.
    environment.insert(QStringLiteral("QT_NO_GLIB"), QStringLiteral("1"));
    // The test's own connection to the same bus, used to ask who is registered there.
    QDBusConnection watcher = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), QStringLiteral("desktop-test"));
    // The registered service name is the sign that the host is ready. The process having started
    // is not enough: a second start before the name is taken could become the first host itself.
    const auto hostRuns = [&] {
        return watcher.interface()->isServiceRegistered(QStringLiteral("app.tirak.WidgetHost")).value();
    };

    QProcess host;
    host.setProcessEnvironment(environment);
    host.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tirak-widget-host"), {});
    ASSERT_TRUE(host.waitForStarted(10000));
    ASSERT_TRUE(waitUntil(hostRuns)) << host.readAllStandardError().toStdString();

    // The second start: over to the first, and status 0.
    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tirak-widget-host"), {});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    // Handing over must leave the first host alive; only the second process may have ended.
    EXPECT_EQ(host.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(host.processId()), SIGTERM);
    QElapsedTimer sinceSignal;
    sinceSignal.start();
    // Waits ten seconds longer than the limit allows, so a host that ends late is reported by the
    // measured time below, and one that does not end at all by this line.
    ASSERT_TRUE(host.waitForFinished(endsWithinMs + 10000)) << "the desktop host did not end on SIGTERM";
    const qint64 took = sinceSignal.elapsed();
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();
    EXPECT_LE(took, endsWithinMs);
    // QtDBus keeps connections by name for the whole process, so the name is released for later
    // use.
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop-test"));
}

// With the fixture prices in the shared caches, every price and clock face
// links its prices, and the rotating face carries the next-price intent.
TEST_F(HostProgram, PriceFacesLinkTheirPricesInTheRegionFile)
{
    application();
    const auto prices = pricefixture::snapshots();
    // The directory carries the group name written as TIRAKAppGroup in tirak.conf, under the
    // XDG_DATA_HOME given to the child. The names have to agree, or the host would look for its
    // caches elsewhere.
    const auto group = dir / "data" / "group.app.tirak.shared";
    std::filesystem::create_directories(group);
    // As with tirak.conf, each stream closes at the end of its statement, so the caches are
    // complete before the first render.
    std::ofstream(group / "markets.json") << prices->crypto.encode();
    std::ofstream(group / "fiat-rates.json") << prices->fiat.encode();
    std::filesystem::create_directories(dir / "config");

    // priceLinks lists the expected links in the order of their regions. An empty list expects no
    // price link apart from the widget-wide one, which the loop leaves out.
    const struct {
        const char* kind;
        const char* family;
        const char* config;
        std::vector<QString> priceLinks;
        bool nextPrice;
    } cases[]{
        {"app.tirak.widget.asset", "medium", R"({"asset": "BTC"})", {}, false},
        {"app.tirak.widget.priceRows", "small", R"({"first": "USD", "second": "BTC", "third": "GOLD18K"})",
         {QStringLiteral("lomarin://prices/USD"), QStringLiteral("lomarin://prices/BTC"), QStringLiteral("lomarin://prices/GOLD18K")},
         false},
        {"app.tirak.widget.rotatingPrice", "small", "{}", {}, true},
        {"app.tirak.widget.prices", "medium", R"({"first": "EUR", "second": "BTC", "third": "XAU"})",
         {QStringLiteral("lomarin://prices/EUR"), QStringLiteral("lomarin://prices/BTC"), QStringLiteral("lomarin://prices/XAU")},
         false},
        {"app.tirak.widget.prices", "large", R"({"first": "EUR", "second": "BTC", "third": "XAU"})",
         {QStringLiteral("lomarin://prices/EUR"), QStringLiteral("lomarin://prices/BTC"), QStringLiteral("lomarin://prices/XAU")},
         false},
        {"app.tirak.widget.combined", "large", R"({"first": "USD", "second": "EUR", "third": "AED"})",
         {QStringLiteral("lomarin://prices/USD"), QStringLiteral("lomarin://prices/EUR"), QStringLiteral("lomarin://prices/AED")},
         false},
        {"app.tirak.widget.analogClockPrices", "medium", R"({"prices": ["USD", "BTC"]})",
         {QStringLiteral("lomarin://prices/USD"), QStringLiteral("lomarin://prices/BTC")}, false},
    };
    for (const auto& c : cases) {
        // The links must not depend on the colours, so both schemes are held to the same
        // expectations.
        for (const char* scheme : {"light", "dark"}) {
            const QString out = QString::fromStdString((dir / "face.png").string());
            ASSERT_EQ(run({QStringLiteral("render"), QStringLiteral("--kind"), QString::fromLatin1(c.kind),
                           QStringLiteral("--family"), QString::fromLatin1(c.family), QStringLiteral("--config"),
                           QString::fromLatin1(c.config), QStringLiteral("--at"), QStringLiteral("2026-12-14T10:00:00Z"),
                           QStringLiteral("--scheme"), QString::fromLatin1(scheme), QStringLiteral("--out"), out}),
                      0)
                << c.kind;
            QFile file(regionFilePath(out));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const auto regions = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("regions")).toArray();
            std::vector<QString> links;
            bool next = false;
            for (const auto& value : regions) {
                const QJsonObject region = value.toObject();
                const QString url = region.value(QStringLiteral("url")).toString();
                // The region identified as widget.url covers the widget's own link and may also
                // point to a price. Counting it would add an entry that belongs to no single price
                // on the face.
                if (url.startsWith(QStringLiteral("lomarin://prices/")) && region.value(QStringLiteral("identifier")).toString() != QStringLiteral("widget.url"))
                    links.push_back(url);
                // A region without an intent passes through harmlessly: Qt's JSON gives an empty
                // object for a missing key, and so an empty name that does not match.
                if (region.value(QStringLiteral("intent")).toObject().value(QStringLiteral("name")).toString()
                    == QStringLiteral("NextWidgetPrice")) {
                    next = true;
                    // The case's configuration is empty, so these three prices are the widget's
                    // default selection, carried along in the intent for the next step.
                    EXPECT_EQ(region.value(QStringLiteral("intent")).toObject().value(QStringLiteral("parameters")).toObject()
                                  .value(QStringLiteral("prices")).toArray().size(),
                              3);
                }
            }
            // Compares whole lists, so a missing, doubled or misplaced link fails. For priceRows
            // with USD, BTC and GOLD18K the links have to come in just that order.
            EXPECT_EQ(links, c.priceLinks) << c.kind << " " << c.family;
            EXPECT_EQ(next, c.nextPrice) << c.kind;
            EXPECT_FALSE(QImage(out).isNull());
        }
    }
}

// Repeats the listing and rendering with --legacy for the same table of kinds and families, then
// turns the mode on through the environment instead of the argument.
TEST_F(HostProgram, TheLegacyModeOffersAndRendersTheLegacySet)
{
    application();
    QString listed;
    ASSERT_EQ(run({QStringLiteral("list"), QStringLiteral("--legacy")}, &listed), 0);
    for (const auto& [kind, families] : gallery) {
        EXPECT_TRUE(listed.contains(QString::fromLatin1(kind))) << kind;
        for (const auto family : families) {
            const QString out = QString::fromStdString((dir / "legacy.png").string());
            ASSERT_EQ(run({QStringLiteral("render"), QStringLiteral("--legacy"), QStringLiteral("--kind"),
                           QString::fromLatin1(kind), QStringLiteral("--family"), familyName(family), QStringLiteral("--at"),
                           QStringLiteral("2026-05-12T06:30:00Z"), QStringLiteral("--out"), out}),
                      0)
                << kind;
            EXPECT_EQ(QImage(out).size(), familySize(family)) << kind;
        }
    }
    // The legacy set takes no configuration: a stored one changes nothing.
    environment.insert(QStringLiteral("TIRAK_LEGACY"), QStringLiteral("1"));
    const QString out = QString::fromStdString((dir / "legacy-asset.png").string());
    // There is no --legacy here: TIRAK_LEGACY alone has to select the set.
    ASSERT_EQ(run({QStringLiteral("render"), QStringLiteral("--kind"), QStringLiteral("app.tirak.widget.asset"),
                   QStringLiteral("--family"), QStringLiteral("small"), QStringLiteral("--at"),
                   QStringLiteral("2026-05-12T06:30:00Z"), QStringLiteral("--out"), out}),
              0);
    QFile file(regionFilePath(out));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto regions = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("regions")).toArray();
    ASSERT_FALSE(regions.isEmpty());
    // USD tells the sets apart: the configurable asset widget's schema defaults to USDT, so a link
    // to USD comes from the legacy widget's own choice.
    EXPECT_EQ(regions.first().toObject().value(QStringLiteral("url")).toString(), QStringLiteral("lomarin://prices/USD"));
}

// ---- Through the host's controller, in this process --------------------------

class CatalogHost : public ::testing::Test {
protected:
    // Joins a real task store, the host services, the catalogue and the controller in one process.
    // The hooks of the world are set before the controller starts, so the first timeline already
    // reads its tasks from the store.
    CatalogHost()
    {
        application();
        test.setNow(utc("2026-05-12T06:30:00"));
        // A price refresh answers with empty snapshots, so no test here depends on market data.
        test.prices->refreshedMarket = MarketSnapshot::empty();
        test.prices->refreshedFiat = FiatSnapshot::empty();
        // These hooks close the circle: the intent writes to the store, the provider reads the
        // same store, and the reload request goes back to the host services. They capture the
        // fixture and may run on pool threads, which the order of the members below allows for.
        test.world->advanceTask = [this](const Uuid& id, TaskColumn from) { store.advance(id, from); };
        test.world->tasks = [this] { return store.tasks(); };
        test.world->reloadKind = [this](const QString& kind) { services.reloadTimelines(kind); };
        // The catalogue was given its world, so this call hands it the host without building
        // another world.
        catalog.initialize(services);
        SchedulerOptions options;
        // Zero, so that a reload shortly after the last one is not held back; one test moves the
        // clock by just 5 seconds.
        options.minimumReloadInterval = 0s;
        controller = std::make_unique<WidgetHostController>(catalog, services,
                                                            WidgetInstanceStore(dir / "instances.json"), options);
        controller->start();
    }

    // The date of the first entry tells when the timeline was made, since the test clock stands
    // still between the steps. An instance without a timeline, or with an empty one, gives the
    // default date, so waiting for a given time simply goes on.
    Date madeAt(const QString& id)
    {
        const auto timeline = controller->scheduler().timeline(id);
        return timeline && !timeline->entries.empty() ? timeline->entries.front()->date() : Date{};
    }

    // Returns a plain pointer into the scheduler's timeline, null when there is none or the entry
    // is of another type. A reload may replace that timeline, so ask again afterwards instead of
    // keeping the pointer. The timeline must have an entry, which waiting on madeAt() establishes.
    const TirakEntry* boardEntry(const QString& id)
    {
        const auto timeline = controller->scheduler().timeline(id);
        return timeline ? dynamic_cast<const TirakEntry*>(timeline->entries.front().get()) : nullptr;
    }

    // The order matters, because members are destroyed from the last to the first. The controller
    // goes before the catalogue it refers to, and the catalogue's destructor waits for running
    // providers and intents, which still use the services, the store and the test world declared
    // above it.
    TestWorld test;
    tirak::testing::TempDir dir;
    TaskStore store{dir / "tasks.sqlite"};
    HostServices services{test.clock};
    TirakWidgetCatalog catalog{test.world};
    std::unique_ptr<WidgetHostController> controller;
};

// Follows a press the whole way: the region painted on the face gives the intent, the controller
// runs it, the store changes and the timelines are made anew. Three widgets are placed so that the
// reach of the reload can be seen too.
TEST_F(CatalogHost, AdvanceOnTheBoardFaceMovesTheTaskAndReloadsTheBoard)
{
    // Added before the widget, so that the board's first timeline already holds the card.
    const BoardTask task = store.add("Write the report", TaskColumn::todo, std::nullopt);
    const QString id = controller->addWidget(QStringLiteral("app.tirak.widget.tasks"), WidgetFamily::systemMedium, {});
    const QString calendar = controller->addWidget(QStringLiteral("app.tirak.widget.calendar"), WidgetFamily::systemLarge, {});
    const QString price = controller->addWidget(QStringLiteral("app.tirak.widget.asset"), WidgetFamily::systemSmall, {});
    ASSERT_FALSE(id.isEmpty());
    const Date first = test.clock->now();
    // All three must have their first timeline before the clock moves; otherwise a late first one
    // would carry the new date and look like a reload.
    for (const auto& made : {id, calendar, price}) ASSERT_TRUE(waitUntil([&] { return madeAt(made) == first; }));
    const TirakEntry* entry = boardEntry(id);
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->cards.size(), 1u);

    // The face's advance button for the card.
    QImage image(familySize(WidgetFamily::systemMedium), QImage::Format_ARGB32_Premultiplied);
    // The picture itself is not looked at. Painting is needed because the click regions come back
    // as its result.
    QPainter painter(&image);
    WidgetEnvironment environment;
    environment.family = WidgetFamily::systemMedium;
    const auto face = controller->kind(QStringLiteral("app.tirak.widget.tasks"))->paint(painter, *entry, environment);
    painter.end();
    // Copies the intent out of the face's regions. There is one card on the board, so one advance
    // button is expected.
    std::optional<WidgetIntent> press;
    for (const auto& region : face.regions)
        if (region.intent && region.intent->name == QStringLiteral("AdvanceTask")) press = region.intent;
    ASSERT_TRUE(press);

    // From 06:30:00 to 06:30:05: with the clock unmoved, the new timeline would carry the old date
    // and the wait below would prove nothing.
    test.clock->advance(5s);
    controller->runIntent(id, *press);
    ASSERT_TRUE(waitUntil([&] { return madeAt(id) == test.clock->now(); }));
    EXPECT_EQ(store.tasks().front().column, TaskColumn::inProgress);
    // Fetched again, as the reload may have replaced the entry that the earlier pointer referred
    // to.
    ASSERT_TRUE(boardEntry(id));
    EXPECT_EQ(boardEntry(id)->cards.front().column, TaskColumn::inProgress);
    EXPECT_EQ(boardEntry(id)->cards.front().id, task.id);
    // The intent itself asks for the calendar too, which shows the tasks.
    EXPECT_TRUE(waitUntil([&] { return madeAt(calendar) == test.clock->now(); }));
    // Prices do not depend on tasks, so this widget has to keep its first timeline.
    EXPECT_EQ(madeAt(price), first);
}

// Every text of a widget window's menu, the gallery and a configuration form.
QStringList shownTexts(QWidget& window)
{
    QStringList texts;
    if (!window.windowTitle().isEmpty()) texts << window.windowTitle();
    // Asks isHidden() and not isVisible(): the window is not shown by these tests, so its children
    // are not visible, yet they count as hidden only when hidden on purpose.
    for (const auto* label : window.findChildren<QLabel*>())
        if (!label->isHidden() && !label->text().isEmpty()) texts << label->text();
    for (const auto* button : window.findChildren<QAbstractButton*>())
        if (!button->text().isEmpty()) texts << button->text();
    // Takes all the choices of a box, not just the current one, so that an untranslated option
    // further down is found as well.
    for (const auto* box : window.findChildren<QComboBox*>())
        for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
    // A menu keeps its entries as actions rather than child widgets. Separators are passed over
    // because they carry no text.
    for (const auto* action : window.actions())
        if (!action->isSeparator()) texts << action->text();
    return texts;
}

TEST_F(CatalogHost, APersianChoiceShowsEveryTextOfTheHostInPersianOnAnEnglishSystem)
{
    // The application's choice; the system stays English.
    ASSERT_FALSE(test.defaults().set("language", "fa"));
    // Stored in the preferences shared within the process as well as in the test world's, so it
    // outlives the fixture's own world and is removed at the end.
    ASSERT_FALSE(SharedSpace::defaults().set("language", "fa"));
    // As the desktop host: the application's direction follows the choice.
    const HostDirection direction;
    // Accepts a text that reads right to left and has no letter below U+0600, where the Arabic
    // block begins. Digits and punctuation may stand beside Persian words, but a text of digits
    // alone fails, since it has no right-to-left letter.
    const auto persian = [](const QString& text) {
        const bool latin = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter() && c.unicode() < 0x0600; });
        return !text.trimmed().isEmpty() && !latin && text.isRightToLeft();
    };
    // Checks direction and texts of one window. At least three texts are demanded, as a window
    // with nothing in it would otherwise pass, and each text is an expectation of its own, so one
    // run names all those left in English.
    const auto expectPersian = [&](QWidget& window, const char* what) {
        EXPECT_EQ(window.layoutDirection(), Qt::RightToLeft) << what;
        const QStringList texts = shownTexts(window);
        EXPECT_GE(texts.size(), 3) << what;
        for (const QString& text : texts) EXPECT_TRUE(persian(text)) << what << ": " << text.toStdString();
    };

    // Made after the choice was stored, as are the menu and the form below, so their texts are
    // built with Persian already chosen.
    WidgetGallery gallery(*controller, {});
    expectPersian(gallery, "gallery");
    EXPECT_EQ(gallery.windowTitle(), QStringLiteral("ویجت\u200cها"));

    const QString id = controller->addWidget(QStringLiteral("app.tirak.widget.calendar"), WidgetFamily::systemSmall, {});
    DesktopWidgetWindow window(*controller, id, {});
    const auto menu = window.makeContextMenu();
    expectPersian(*menu, "widget menu");

    // The form is filled from the stored configuration of the widget added above, as it would be
    // for a widget on the desktop.
    ConfigurationDialog form(*controller->kind(QStringLiteral("app.tirak.widget.calendar")),
                             controller->instance(id)->configuration);
    expectPersian(form, "configuration form");
    // This is the entry for "Widget appearance" in the configuration table.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("ظاهر ویجت"));

    // Later tests in this process would otherwise start in Persian. The direction is applied after
    // the removal, because it follows the stored choice.
    ASSERT_FALSE(SharedSpace::defaults().remove("language"));
    applyHostDirection();
}

// Places two boards beside a calendar and a price widget, then reloads by kind twice. Both boards
// have to follow, whatever their size, and the others must keep their dates.
TEST_F(CatalogHost, ReloadByKindReachesOnlyThatKindsInstances)
{
    const QString calendar = controller->addWidget(QStringLiteral("app.tirak.widget.calendar"), WidgetFamily::systemSmall, {});
    const QString board = controller->addWidget(QStringLiteral("app.tirak.widget.tasks"), WidgetFamily::systemLarge, {});
    const QString otherBoard = controller->addWidget(QStringLiteral("app.tirak.widget.tasks"), WidgetFamily::systemMedium, {});
    const QString price = controller->addWidget(QStringLiteral("app.tirak.widget.prices"), WidgetFamily::systemMedium, {});
    const Date first = test.clock->now();
    for (const auto& id : {calendar, board, otherBoard, price})
        ASSERT_TRUE(waitUntil([&] { return madeAt(id) == first; })) << id.toStdString();

    // Each reload gets its own time, so a date says which of them made the timeline: first, 100
    // seconds later or 200 seconds later.
    test.clock->advance(100s);
    controller->reloadTimelines(QStringLiteral("app.tirak.widget.tasks"));
    EXPECT_TRUE(waitUntil([&] { return madeAt(board) == test.clock->now() && madeAt(otherBoard) == test.clock->now(); }));
    // Runs the event loop for 200 ms more, so that a reload wrongly sent to the other kinds has
    // time to arrive before their dates are compared. The result is false by design and not used.
    waitUntil([] { return false; }, 200ms);
    EXPECT_EQ(madeAt(calendar), first);
    EXPECT_EQ(madeAt(price), first);

    test.clock->advance(100s);
    controller->reloadTimelines(QStringLiteral("app.tirak.widget.prices"));
    EXPECT_TRUE(waitUntil([&] { return madeAt(price) == test.clock->now(); }));
    // After two reloads of other kinds the calendar still has its very first timeline.
    EXPECT_EQ(madeAt(calendar), first);
}

// Lets a tray appear and vanish on a private bus and watches one placed clock change between the
// two sets without being placed again.
TEST_F(CatalogHost, TheWidgetSetFollowsTheTrayThatAppearsAfterTheHost)
{
    tirak::testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.started()) << bus.error();
    const QString address = QString::fromStdString(bus.address());
    TrayWatch tray(QDBusConnection::connectToBus(address, QStringLiteral("widget-set-host")));
    ASSERT_FALSE(tray.available());
    // Sets the starting state by hand, since the signal connected next reports later changes only.
    controller->setLegacyWidgets(legacyWidgetsWanted(false, tray.available()));
    // The controller is the context object, so Qt drops this connection when the controller is
    // destroyed.
    QObject::connect(&tray, &TrayWatch::availabilityChanged, controller.get(),
                     [this](bool available) { controller->setLegacyWidgets(legacyWidgetsWanted(false, available)); });
    int setChanges = 0;
    // Connected after the starting state was set, so the count covers just the changes the tray
    // brings about.
    QObject::connect(controller.get(), &WidgetHostController::widgetSetChanged, [&] { ++setChanges; });

    // Without a tray: the legacy clock shows the favourites topped up to three.
    const QString clock = controller->addWidget(QStringLiteral("app.tirak.widget.digitalClockPrices"),
                                                WidgetFamily::systemMedium, {},
                                                WidgetConfiguration{{QStringLiteral("prices"), QJsonArray{QStringLiteral("USD")}}});
    ASSERT_FALSE(clock.isEmpty());
    // Gives an empty list until a clock entry is there, so the waits below go on instead of
    // failing early. Otherwise it lists the prices the current entry selected.
    const auto shownPrices = [&]() -> QStringList {
        const auto* entry = dynamic_cast<const ClockPriceEntry*>(controller->scheduler().currentEntry(clock).get());
        QStringList ids;
        if (entry && controller->scheduler().timeline(clock))
            for (const auto& instrument : entry->quote.selectedPrices) ids << QString::fromStdString(instrument.id());
        return ids;
    };
    // The stored configuration names USD alone, so three prices can only come from the legacy
    // clock, which does not use it.
    ASSERT_TRUE(waitUntil([&] { return shownPrices().size() == 3; })) << shownPrices().join(',').toStdString();

    // The panel's tray comes up: the configured set, the same instance, its one price.
    QDBusConnection panel = QDBusConnection::connectToBus(address, QStringLiteral("widget-set-panel"));
    // A second connection plays the panel: owning the watcher's service name is what makes a tray
    // count as available here.
    ASSERT_TRUE(panel.registerService(QString::fromLatin1(TrayWatch::statusNotifierWatcher)));
    // The list shrinks from three prices to just USD, which shows that the configuration was kept
    // while the legacy set was in use and applies again.
    EXPECT_TRUE(waitUntil([&] { return shownPrices() == QStringList{QStringLiteral("USD")}; }))
        << shownPrices().join(',').toStdString();
    EXPECT_FALSE(controller->legacyWidgets());
    // One appearance of the tray is one change of set, and the widget keeps its instance and id
    // through it.
    EXPECT_EQ(setChanges, 1);
    ASSERT_EQ(controller->instances().size(), 1u);
    EXPECT_EQ(controller->instances()[0].id, clock);

    // The tray goes away again: back to the legacy set.
    panel.unregisterService(QString::fromLatin1(TrayWatch::statusNotifierWatcher));
    // Waits for both the mode and the three prices, as the new timeline is made on another thread
    // and can come after the switch.
    EXPECT_TRUE(waitUntil([&] { return controller->legacyWidgets() && shownPrices().size() == 3; }));
    QDBusConnection::disconnectFromBus(QStringLiteral("widget-set-panel"));
    QDBusConnection::disconnectFromBus(QStringLiteral("widget-set-host"));
}

} // namespace
} // namespace tirak::widgets
