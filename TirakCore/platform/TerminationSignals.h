#pragma once

// SIGTERM, SIGINT and SIGHUP end the event loop, so a program leaves through
// its ordinary shutdown (saving, joining its workers) instead of being cut off.

namespace tirak {

// Once, after the QCoreApplication exists.
void quitOnTerminationSignals();

} // namespace tirak
