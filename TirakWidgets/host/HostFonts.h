#pragma once

namespace tirak::widgets {

// Makes the bundled typefaces available to the faces, so renders look the
// same on every machine. Safe to call more than once; needs a QGuiApplication.
void registerBundledFonts();

} // namespace tirak::widgets
