#pragma once

// The thread that closes files written by atomicWrite (SharedFile.h), whose
// last close may take milliseconds the writer need not wait for.

namespace tirak {

// Closes what the thread still holds and ends it, so that it does not
// outlive main(); later writes close their files themselves. The quit calls
// it (NetworkExecutor::shutDownOrLeave).
void finishDeferredCloses();

} // namespace tirak
