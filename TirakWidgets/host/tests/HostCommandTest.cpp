/*
 * Runs the widget host as a separate process and checks its exit status, its output and the files
 * it writes. The helper picks the test plug-in through the environment and collects what the
 * process printed, and the tests then compare that text, the PNG or its JSON companion. Exit
 * status 0 means success, 1 a request that was understood but could not be carried out, and 2 a
 * command line that could not be parsed. Most bad command lines are checked by calling the parser
 * directly, without starting a process.
 */
#include "TirakCore/testing/TempDir.h"
#include "TirakWidgets/host/HostCommandLine.h"
#include "TirakWidgets/host/tests/HostTesting.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>
#include <filesystem>
#include <map>

namespace tirak::widgets {
namespace {

// A status of -1 stands for a process that did not end normally or in time, so it cannot be
// mistaken for the statuses 0, 1 and 2 that the tests expect.
struct HostRun {
    int status = -1;
    QString out;
    QString err;
};

HostRun runHost(const QStringList& arguments, const QString& plugin = QStringLiteral("TirakWidgetsTest"),
               const std::map<QString, QString>& variables = {})
{
    QProcess process;
    // The child inherits this process's environment. The plug-in path and the platform are
    // inserted after the caller's variables and so win over them; the offscreen platform lets it
    // run without a display.
    auto environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : variables) environment.insert(name, value);
    environment.insert(QStringLiteral("TIRAK_WIDGETS_PLUGIN"), testing::pluginPath(plugin));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(testing::hostProgram(), arguments);
    // After two minutes the run is given up and the default HostRun is returned, with status -1
    // and no text, so the status check in the caller fails.
    if (!process.waitForFinished(120000)) return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

QJsonObject readJson(const std::filesystem::path& path)
{
    // Text that is not a JSON object gives an empty object, so the lookups in the tests yield
    // defaults and fail their expectations without crashing.
    return QJsonDocument::fromJson(QByteArray::fromStdString(tirak::testing::readFile(path))).object();
}

TEST(RenderCommand, WritesAPngOfTheFamilysSizeAndItsClickRegions)
{
    tirak::testing::TempDir dir;
    const auto png = dir / "steps.png";
    const HostRun run = runHost({QStringLiteral("render"), QStringLiteral("--kind"), QStringLiteral("test.steps"),
                             QStringLiteral("--family"), QStringLiteral("medium"), QStringLiteral("--at"),
                             QStringLiteral("2026-03-21T06:30:00Z"), QStringLiteral("--scale"), QStringLiteral("2"),
                             QStringLiteral("--scheme"), QStringLiteral("dark"), QStringLiteral("--config"),
                             QStringLiteral(R"({"price": "BTC"})"), QStringLiteral("--out"),
                             QString::fromStdString(png.string())});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();

    const QImage image(QString::fromStdString(png.string()));
    ASSERT_FALSE(image.isNull());
    // The medium family is 364 by 170 points, so scale 2 gives 728 by 340 pixels.
    EXPECT_EQ(image.size(), QSize(728, 340));
    EXPECT_EQ(image.pixelColor(4, 4), QColor(16, 30, 68)); // the dark scheme reached the face

    // The click regions land beside the picture, with the ending .png replaced: steps.png has
    // steps.regions.json.
    const QJsonObject regions = readJson(dir / "steps.regions.json");
    EXPECT_EQ(regions.value(QStringLiteral("kind")).toString(), QStringLiteral("test.steps"));
    EXPECT_EQ(regions.value(QStringLiteral("family")).toString(), QStringLiteral("systemMedium"));
    // Sizes in this file are in points and the scale is given apart, so the width stays 364
    // although the picture is 728 pixels wide.
    EXPECT_EQ(regions.value(QStringLiteral("size")).toObject().value(QStringLiteral("width")).toInt(), 364);
    EXPECT_EQ(regions.value(QStringLiteral("scale")).toDouble(), 2.0);
    // The time given without a fraction comes back with milliseconds, still in UTC.
    EXPECT_EQ(regions.value(QStringLiteral("entryDate")).toString(), QStringLiteral("2026-03-21T06:30:00.000Z"));
    const QJsonArray list = regions.value(QStringLiteral("regions")).toArray();
    ASSERT_EQ(list.size(), 3);
    // The first region is as high as the face, 170 points, and opens a link. The second carries an
    // intent with its parameters and has no "url" key at all.
    const QJsonObject face = list[0].toObject();
    EXPECT_EQ(face.value(QStringLiteral("url")).toString(), QStringLiteral("lomarin://date/2026-03-21"));
    EXPECT_EQ(face.value(QStringLiteral("accessibility")).toString(), QStringLiteral("Entry 0"));
    EXPECT_EQ(face.value(QStringLiteral("rect")).toObject().value(QStringLiteral("height")).toDouble(), 170.0);
    const QJsonObject intent = list[1].toObject().value(QStringLiteral("intent")).toObject();
    EXPECT_EQ(intent.value(QStringLiteral("name")).toString(), QStringLiteral("test.succeed"));
    EXPECT_EQ(intent.value(QStringLiteral("parameters")).toObject().value(QStringLiteral("entry")).toInt(), 0);
    EXPECT_FALSE(list[1].toObject().contains(QStringLiteral("url")));
}

// Each render is a process of its own: the setup of the bundled fonts, and
// fontconfig's record of the faces in it, are kept for the next render
// rather than made, and every face read, again.
TEST(RenderCommand, KeepsTheBundledFontSetupForTheNextRender)
{
    tirak::testing::TempDir dir;
    // The cache home points into the temporary directory, so the first render starts without any
    // kept setup and the user's own cache takes no part.
    const auto render = [&] {
        return runHost({QStringLiteral("render"), QStringLiteral("--kind"), QStringLiteral("test.steps"),
                        QStringLiteral("--family"), QStringLiteral("small"), QStringLiteral("--out"),
                        QString::fromStdString((dir / "face.png").string())},
                       QStringLiteral("TirakWidgetsTest"),
                       {{QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString((dir / "cache").string())}});
    };
    // Takes a picture of the font cache as paths with their write times, so two of them can be
    // compared for files that were added, removed or rewritten.
    const auto files = [&] {
        std::map<std::string, std::filesystem::file_time_type> found;
        std::error_code error;
        // With an error code the iterator starts at its end when the directory is absent. The map
        // is then empty and the check for a cache file fails, with no exception thrown. Links get
        // a fixed time, because asking for their write time would follow them to the file they
        // point at.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "cache" / "lomarin" / "fonts", error))
            found[entry.path().string()] = std::filesystem::symlink_status(entry.path()).type()
                    == std::filesystem::file_type::symlink
                ? std::filesystem::file_time_type()
                : entry.last_write_time();
        return found;
    };
    const HostRun first = render();
    ASSERT_EQ(first.status, 0) << first.err.toStdString();
    const auto kept = files();
    // Without this check two empty maps would compare equal, and the test would pass although
    // nothing had been kept.
    EXPECT_TRUE(std::any_of(kept.begin(), kept.end(),
                            [](const auto& file) { return file.first.find(".cache-") != std::string::npos; }))
        << "fontconfig's record of the faces";
    const HostRun second = render();
    ASSERT_EQ(second.status, 0) << second.err.toStdString();
    // Equal maps mean that the second render neither added a file nor wrote one again.
    EXPECT_EQ(files(), kept);
}

TEST(TimelineCommand, PrintsTheEntryDatesAndThePolicy)
{
    const HostRun run = runHost({QStringLiteral("timeline"), QStringLiteral("--kind"), QStringLiteral("test.steps"),
                             QStringLiteral("--family"), QStringLiteral("systemSmall"), QStringLiteral("--at"),
                             QStringLiteral("2026-03-21T06:30:00Z"), QStringLiteral("--config"),
                             QStringLiteral(R"({"policy": "after"})")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // Three entries lie one minute apart from the requested time, one per line, and the policy
    // line closes the output with the moment to ask again, five minutes after the start.
    EXPECT_EQ(run.out, QStringLiteral("2026-03-21T06:30:00.000Z\n2026-03-21T06:31:00.000Z\n"
                                      "2026-03-21T06:32:00.000Z\npolicy: after 2026-03-21T06:35:00.000Z\n"));
}

TEST(HostCommand, BadOptionsPrintTheUsageWithStatusTwo)
{
    // One case for each way a command line can fail to parse: an unknown command, a missing
    // option, a value out of range or not known, a date that is none, and an option without its
    // value. The text [1] is valid JSON but not an object, so it is refused as a configuration.
    const QStringList cases[] = {
        {QStringLiteral("paint")},
        {QStringLiteral("render"), QStringLiteral("--kind"), QStringLiteral("test.steps"), QStringLiteral("--family"),
         QStringLiteral("small")}, // no --out
        {QStringLiteral("render"), QStringLiteral("--kind"), QStringLiteral("test.steps"), QStringLiteral("--family"),
         QStringLiteral("small"), QStringLiteral("--out"), QStringLiteral("x.png"), QStringLiteral("--scale"),
         QStringLiteral("0")},
        {QStringLiteral("render"), QStringLiteral("--kind"), QStringLiteral("test.steps"), QStringLiteral("--family"),
         QStringLiteral("small"), QStringLiteral("--out"), QStringLiteral("x.png"), QStringLiteral("--scheme"),
         QStringLiteral("sepia")},
        {QStringLiteral("render"), QStringLiteral("--kind"), QStringLiteral("test.steps"), QStringLiteral("--family"),
         QStringLiteral("huge"), QStringLiteral("--out"), QStringLiteral("x.png")},
        {QStringLiteral("timeline"), QStringLiteral("--kind"), QStringLiteral("test.steps"),
         QStringLiteral("--family"), QStringLiteral("small"), QStringLiteral("--at"), QStringLiteral("yesterday")},
        {QStringLiteral("timeline"), QStringLiteral("--kind"), QStringLiteral("test.steps"),
         QStringLiteral("--family"), QStringLiteral("small"), QStringLiteral("--config"), QStringLiteral("[1]")},
        {QStringLiteral("timeline"), QStringLiteral("--kind")},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        // The parser reports a problem through a non-empty error text, so these cases need neither
        // a process nor a plug-in.
        const CommandLine line = parseCommandLine(arguments);
        EXPECT_FALSE(line.error.isEmpty());
    }
    // One bad line goes through the real program, to check that the parser's error reaches the
    // error output together with the usage and sets status 2.
    const HostRun run = runHost(cases[0]);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("usage:"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("unknown command \"paint\""))) << run.err.toStdString();
}

TEST(HostCommand, WhatDoesNotExistIsAClearError)
{
    struct Case {
        QStringList arguments;
        const char* message;
    };
    // The output path cannot be written in any of the cases. The other messages therefore also
    // show that the kind, family and configuration are checked before the file is written.
    const QStringList render{QStringLiteral("render"), QStringLiteral("--out"), QStringLiteral("/nonexistent/x.png")};
    // These lines parse well and fail later, against the plug-in or the file system. The short
    // family name "large" is reported as systemLarge, and the last case has nothing wrong but its
    // output path.
    const Case cases[] = {
        {render + QStringList{QStringLiteral("--kind"), QStringLiteral("app.tirak.widget.none"),
                              QStringLiteral("--family"), QStringLiteral("small")},
         "no widget kind \"app.tirak.widget.none\""},
        {render + QStringList{QStringLiteral("--kind"), QStringLiteral("test.steps"), QStringLiteral("--family"),
                              QStringLiteral("large")},
         "the kind test.steps has no family systemLarge"},
        {render + QStringList{QStringLiteral("--kind"), QStringLiteral("test.steps"), QStringLiteral("--family"),
                              QStringLiteral("small"), QStringLiteral("--config"), QStringLiteral(R"({"colour": 1})")},
         "has no configuration parameter \"colour\""},
        {render + QStringList{QStringLiteral("--kind"), QStringLiteral("test.steps"), QStringLiteral("--family"),
                              QStringLiteral("small"), QStringLiteral("--config"),
                              QStringLiteral(R"({"policy": "sometimes"})")},
         "bad configuration for test.steps"},
        {render + QStringList{QStringLiteral("--kind"), QStringLiteral("test.steps"), QStringLiteral("--family"),
                              QStringLiteral("small")},
         "cannot write /nonexistent/x.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const HostRun run = runHost(c.arguments);
        // Status 1 keeps these failures apart from a misused command line, which ends with 2.
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
    }
}

TEST(HostCommand, APlugInOfAnotherInterfaceVersionIsRefused)
{
    // The same list command works with the usual test plug-in below, so the refusal here comes
    // from the other library. The needed version is taken from the constant, so the expected text
    // follows when the interface version is raised.
    const HostRun run = runHost({QStringLiteral("list")}, QStringLiteral("TirakWidgetsOtherVersion"));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(
        QStringLiteral("implements widget interface version 1, but this host needs version %1").arg(widgetInterfaceVersion)))
        << run.err.toStdString();
}

TEST(HostCommand, ListsTheKindsOfTheChosenSet)
{
    const HostRun run = runHost({QStringLiteral("list")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // Each kind takes one line: its identifier, title and families, parted by tabs, with commas
    // between the families.
    EXPECT_EQ(run.out, QStringLiteral("test.steps\tSteps\tsystemSmall,systemMedium\ntest.live\tLive\tsystemLarge\n"));
    // The option selects another set of kinds from the same plug-in; here test.live is missing
    // from it.
    const HostRun legacy = runHost({QStringLiteral("list"), QStringLiteral("--legacy")});
    ASSERT_EQ(legacy.status, 0) << legacy.err.toStdString();
    EXPECT_EQ(legacy.out, QStringLiteral("test.steps\tSteps\tsystemSmall,systemMedium\n"));
    // The option is recognised even when no command comes with it.
    EXPECT_TRUE(parseCommandLine({QStringLiteral("--legacy")}).legacy);
}

} // namespace
} // namespace tirak::widgets
