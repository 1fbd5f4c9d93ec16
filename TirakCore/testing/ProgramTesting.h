#pragma once

// Tests that run the real programs (lomarin, tirak-widget-host): a run that
// notes how long the program lingered after its work, and a fresh home for it.

#include "TirakCore/testing/TempDir.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <vector>

namespace tirak::testing {

// How long a program may take to end after its work is done.
inline constexpr std::chrono::seconds promptExit{10};

struct ProgramRun {
    bool ended = false; // false: still running at the limit, then killed
    bool crashed = false;
    int status = -1;
    // From the end of its work (its last output, the newest change of a
    // watched file, or the signal asking it to end) to its exit.
    std::chrono::milliseconds lingered{0};
    QString out;
    QString err;
};

// Runs `program` to its end, killing it at `limit`. Its work ends with its last
// output on stdout or stderr or the last change of one of `outputs`.
ProgramRun runProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                      const std::vector<std::filesystem::path>& outputs = {},
                      std::chrono::seconds limit = std::chrono::seconds(120));

// Sends SIGTERM to a started program and waits (up to `limit`) for its exit.
ProgramRun terminateProgram(QProcess& process, std::chrono::seconds limit = std::chrono::seconds(60));

// The program ended by itself, with `status`, within promptExit of its work.
::testing::AssertionResult endedPromptly(const ProgramRun& run, int status = 0);

// A fresh HOME with its own XDG folders and a configuration that calls no
// outside service and keeps every file in that home.
class ProgramHome {
public:
    ProgramHome();
    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }
    // The preferences every Lomarin program of this home reads.
    std::filesystem::path sharedPreferences() const;
    // The system environment pointed at this home (and at `display` when given).
    QProcessEnvironment environment(const QString& display = {}) const;

private:
    TempDir dir_;
};

// A program next to this test executable.
QString programBesideTests(const QString& name);

} // namespace tirak::testing
