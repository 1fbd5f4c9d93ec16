#pragma once

// The style kit's one padding rule for plain controls: a push button keeps
// at least `buttonPadding` beside its label on each side and a text field
// `fieldPadding` inside its frame, whatever the platform style would give
// (some give 2 px, which Persian labels touch).

#include <QProxyStyle>

namespace tirak {

class ControlPaddingStyle : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr int buttonPadding = 12;
    static constexpr int fieldPadding = 6;

    using QProxyStyle::QProxyStyle;

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;
};

// Puts the rule over the application's style.
void applyControlPadding();

} // namespace tirak
