#pragma once

// One thread for the user's data: its writes (the task board, the preferences
// a widget's action changes), one at a time in the order given, and the reads
// that must come after them. A quitting program waits for every job queued
// here before it gives the rest of its work a bound
// (NetworkExecutor::shutDownOrLeave), so each job must bound its own waits.
//
// The widget host and its plug-in each link their own copy of this library;
// the pool is the application's child of one name, so both queue on the same
// thread and the host's quit waits for the plug-in's writes.

#include <functional>

class QThreadPool;

namespace tirak {

// Needs the QCoreApplication, and goes with it.
QThreadPool& orderedPool();

// Runs `job` on the ordered pool, after every job given before it.
void runInOrder(std::function<void()> job);

} // namespace tirak
