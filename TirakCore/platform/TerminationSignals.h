#pragma once

// SIGTERM, SIGINT and SIGHUP end the event loop, so a program leaves through
// its ordinary shutdown (saving, joining its workers) instead of being cut off.
// Once the first has arrived, or the event loop has ended, the next one ends
// the program at once.

namespace tirak {

// Once, after the QCoreApplication exists.
void quitOnTerminationSignals();

} // namespace tirak
