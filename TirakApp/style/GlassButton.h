#pragma once

// The bordered button look of the welcome view's language buttons and the
// task board's new-task button.

class QAbstractButton;

namespace tirak {

enum class ControlSize { regular, large };

void lomarinDesktopGlassButton(QAbstractButton* button, ControlSize size = ControlSize::regular);

} // namespace tirak
