#pragma once

// What the whole application follows rather than each window: the language's
// layout direction (every window, popup, menu and painter starts from it) and
// the program's icon on every window.

namespace tirak {

void applyApplicationDirection(bool fa);
void applyApplicationIcon();

} // namespace tirak
