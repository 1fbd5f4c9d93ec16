#pragma once

// The style kit's rules for the plain controls, over the platform style:
// - padding: a push button keeps at least `buttonPadding` beside its label on
//   each side and a text field `fieldPadding` inside its frame, whatever the
//   platform style gives (some give 2 px, which Persian labels touch);
// - indicators: a check box or radio button is outlined in the text colour,
//   so it stands out from dark paper as well as light;
// - disabled text is greyed, never etched: an etched shadow is a bright copy
//   of the text on dark paper, which makes disabled items the boldest;
// - the menu bar's overflow arrow is read when it is first drawn: reading it
//   as the menu bar is made loaded every image plug-in before the first paint;
// - a menu item's shortcut ("Ctrl+,") is left-to-right text, isolated in a
//   right-to-left menu, where the bidi rules would otherwise move its
//   trailing punctuation to the front (",+Ctrl").

#include <QProxyStyle>

namespace tirak {

class ControlStyle : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr int buttonPadding = 12;
    static constexpr int fieldPadding = 6;

    using QProxyStyle::QProxyStyle;

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

// Puts the rules, over the quiet scroll bars, on the application (once; later calls keep it).
void applyControlStyle();

} // namespace tirak
