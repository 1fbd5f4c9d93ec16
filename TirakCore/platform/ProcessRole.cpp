/*
 * Keeps one process-wide role that any thread can read or replace.
 */
#include "TirakCore/platform/ProcessRole.h"

#include <atomic>

namespace tirak {

namespace {
// Constant-initialized, so it reads as other until set.
std::atomic<ProcessRole> currentRole{ProcessRole::other};
}

ProcessRole processRole() { return currentRole.load(); }
void setProcessRole(ProcessRole role) { currentRole.store(role); }

} // namespace tirak
