#pragma once

namespace tirak::testing {

// Root reads and writes any file whatever its mode, so a file of mode 0 is
// unreadable only to a regular user. A child process that must meet such a
// file gives up that override for the rest of its life; for a regular user
// this changes nothing. False when the capabilities could not be changed.
bool dropFileAccessOverride();

} // namespace tirak::testing
