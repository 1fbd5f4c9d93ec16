#pragma once

// The host's style: the platform's, with push-button labels laid out right
// under a right-to-left application.

#include <QProxyStyle>

namespace tirak::widgets {

class HostStyle final : public QProxyStyle {
    Q_OBJECT

public:
    explicit HostStyle(const QString& base);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};

// Puts HostStyle over the application's style, once; nothing without widgets.
void useHostStyle();

} // namespace tirak::widgets
