#pragma once

// What the whole application follows rather than each window: the language's
// layout direction (every window, popup, menu and painter starts from it) and
// name, and the program's icon on every window.

namespace tirak {

void applyApplicationDirection(bool fa);
// The name the window manager shows after each window's title ("US Dollar —
// Lomarin!"), in the language of the titles: a Persian title followed by a
// Latin name is drawn turned about ("!Lomarin — !لومارین"). None follows a
// title that is the name itself.
void applyApplicationName(bool fa);
void applyApplicationIcon();

} // namespace tirak
