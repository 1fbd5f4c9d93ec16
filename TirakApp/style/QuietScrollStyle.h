#pragma once

// Under the control rules of ControlStyle: Fusion, with one quiet scroll bar for every
// scroll area: a thin rounded handle without arrows or groove, over the
// content, shown while the user scrolls or points at it, in the text colour of
// the surface so it fits both appearances.

#include <QProxyStyle>

namespace tirak {

class QuietScrollStyle final : public QProxyStyle {
    Q_OBJECT
public:
    QuietScrollStyle();

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option, const QPoint& point,
                                     const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
};

} // namespace tirak
