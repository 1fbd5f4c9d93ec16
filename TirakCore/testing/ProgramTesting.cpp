/*
 * Runs programs as child processes and measures how long each takes to end once its work is over.
 * runProgram and terminateProgram both hand their process to waitForExit, which fills a
 * ProgramRun, and endedPromptly turns that into a test result. ProgramHome supplies the folders,
 * configuration and environment such a run needs, so the environment must not outlive the home it
 * points to.
 */
#include "TirakCore/testing/ProgramTesting.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <algorithm>
#include <csignal>
#include <fstream>

namespace tirak::testing {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Waits for the exit, noting when output last arrived. QProcess emits its
// signals from inside waitForFinished, so no event loop is needed.
ProgramRun waitForExit(QProcess& process, std::chrono::seconds limit, Clock::time_point workEnded,
                       const std::vector<fs::path>& outputs)
{
    ProgramRun run;
    // A program that writes nothing is measured from here: its start in runProgram, the signal in
    // terminateProgram.
    Clock::time_point lastOutput = workEnded;
    const auto noteOutput = [&] { lastOutput = Clock::now(); };
    const auto outConnection = QObject::connect(&process, &QProcess::readyReadStandardOutput, noteOutput);
    const auto errConnection = QObject::connect(&process, &QProcess::readyReadStandardError, noteOutput);
    // waitForFinished returns false for a process that has already ended, which would then pass
    // for one still running, so the state is checked first.
    const bool ended = process.state() == QProcess::NotRunning
                       || process.waitForFinished(int(std::chrono::milliseconds(limit).count()));
    const auto exited = Clock::now();
    // The handlers write to a local variable, while terminateProgram's process belongs to the
    // caller and lives on after this function.
    QObject::disconnect(outConnection);
    QObject::disconnect(errConnection);
    if (!ended) {
        // A killed process also reports CrashExit, so both `ended` is false and `crashed` is true;
        // endedPromptly therefore looks at `ended` first.
        process.kill();
        process.waitForFinished(10'000);
    }
    // A watched file's last change is on the file system's clock; turn it into
    // an age at the exit.
    const auto fileNow = fs::file_time_type::clock::now();
    for (const auto& output : outputs) {
        std::error_code error;
        const auto changed = fs::last_write_time(output, error);
        // An output that does not exist or cannot be read has no say in when the work ended.
        if (error) continue;
        const auto age = std::chrono::duration_cast<Clock::duration>(fileNow - changed);
        // A file changed 3 s ago puts the end of the work 3 s before the exit, unless something
        // was printed later than that.
        lastOutput = std::max(lastOutput, exited - age);
    }
    run.ended = ended;
    run.crashed = process.exitStatus() == QProcess::CrashExit;
    run.status = ended && !run.crashed ? process.exitCode() : -1;
    // A file time in the future would put the last output after the exit; the min makes that 0 ms
    // instead of a negative time.
    run.lingered = std::chrono::duration_cast<std::chrono::milliseconds>(exited - std::min(lastOutput, exited));
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

ProgramRun runProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                      const std::vector<fs::path>& outputs, std::chrono::seconds limit)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // A program that does not start gives the default run, with `ended` false and status -1, and
    // the reason in `err`.
    if (!process.waitForStarted(30'000)) {
        ProgramRun run;
        run.err = process.errorString();
        return run;
    }
    return waitForExit(process, limit, Clock::now(), outputs);
}

ProgramRun terminateProgram(QProcess& process, std::chrono::seconds limit)
{
    // The process id of a QProcess that is not running is 0, and kill with 0 would signal the
    // tests' own process group.
    if (process.state() != QProcess::NotRunning) ::kill(pid_t(process.processId()), SIGTERM);
    return waitForExit(process, limit, Clock::now(), {});
}

::testing::AssertionResult endedPromptly(const ProgramRun& run, int status)
{
    const std::string err = run.err.toStdString();
    if (!run.ended) return ::testing::AssertionFailure() << "still running at the limit; it wrote: " << err;
    if (run.crashed) return ::testing::AssertionFailure() << "crashed; it wrote: " << err;
    if (run.status != status)
        return ::testing::AssertionFailure() << "ended with status " << run.status << ", not " << status << ": " << err;
    // Exactly 10000 ms still passes.
    if (run.lingered > promptExit)
        return ::testing::AssertionFailure() << "ended " << run.lingered.count() << " ms after its work";
    return ::testing::AssertionSuccess();
}

ProgramHome::ProgramHome()
{
    for (const char* folder : {"config", "data", "cache", "runtime"})
        fs::create_directories(dir_ / folder);
    // The XDG rules want the runtime folder open to its owner alone, and programs may refuse one
    // with wider access.
    fs::permissions(dir_ / "runtime", fs::perms::owner_all);
    // No outside service is called, and the shared folder is in this home.
    std::ofstream(dir_ / "tirak.conf") << R"({"TIRAKAppGroup": "group.app.tirak.shared", "TIRAKLocalBuild": false,
        "TIRAKDirectDistribution": false, "calendarFolders": [], "services": {}})";
}

fs::path ProgramHome::sharedPreferences() const
{
    // The folder's name is the TIRAKAppGroup value that the constructor writes to tirak.conf;
    // change the two together.
    return dir_ / "config" / "group.app.tirak.shared" / "preferences";
}

QProcessEnvironment ProgramHome::environment(const QString& display) const
{
    const auto path = [&](const char* name) { return QString::fromStdString((dir_ / name).string()); };
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TIRAK_CONFIG"), path("tirak.conf"));
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(dir_.path().string()));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), path("cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
    // The X keyboard library hands strndup unterminated buffers, which strict
    // string checks take for overflows; the system libraries' own leaks are
    // not these programs' either.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:strict_string_checks=0"));
    // Without a display given, the caller's own DISPLAY and platform settings pass through
    // unchanged.
    if (!display.isEmpty()) {
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }
    return environment;
}

QString programBesideTests(const QString& name)
{
    // Needs a living QCoreApplication, as Qt cannot tell the folder without one.
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

} // namespace tirak::testing
