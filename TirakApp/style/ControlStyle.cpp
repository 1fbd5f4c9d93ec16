/*
 * Lets the base style do its work first in most calls and then corrects the result: sizes are
 * widened, text rectangles narrowed and indicators outlined on top. Menu items differ, as their
 * text is changed in a copy of the option before the base style draws it. The toolbar extension
 * icons are not fetched at all when asked for; an icon engine holds a function that fetches them
 * on first use. Installing the style twice has no further effect.
 */
#include "TirakApp/style/ControlStyle.h"

#include "TirakApp/style/QuietScrollStyle.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>

#include <functional>
#include <optional>

namespace tirak {

namespace {

// An icon made the first time it is asked for anything.
class DeferredIconEngine final : public QIconEngine {
public:
    explicit DeferredIconEngine(std::function<QIcon()> make) : make_(std::move(make)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The scale goes on as the device pixel ratio, with the size left in logical units.
        return icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    // Even this question makes the icon, since only the real one can tell whether it is null.
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("tirak.deferred"); }
    // The copy takes the maker but not an icon already made, so it makes its own at its first use.
    QIconEngine* clone() const override { return new DeferredIconEngine(make_); }

private:
    QIcon& icon()
    {
        if (!icon_)
            icon_ = make_();
        return *icon_;
    }

    std::function<QIcon()> make_;
    std::optional<QIcon> icon_;
};

} // namespace

// --- Padding ---------------------------------------------------------------

QSize ControlStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                                     const QWidget* widget) const
{
    QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
    const int frame = 2 * pixelMetric(PM_DefaultFrameWidth, option, widget);
    // Buttons and fields get a minimum, while a spin box always grows: with a frame of 1 its width
    // gains 12 + 2 = 14.
    if (type == CT_PushButton)
        size.setWidth(std::max(size.width(), contents.width() + 2 * buttonPadding + frame));
    else if (type == CT_LineEdit)
        size.setWidth(std::max(size.width(), contents.width() + 2 * fieldPadding + frame));
    else if (type == CT_SpinBox)
        // The field inside keeps `fieldPadding` and a frame's width clear on
        // each side (SE_LineEditContents), which the spin box's text width leaves out.
        size.setWidth(size.width() + 2 * fieldPadding + frame);
    return size;
}

QRect ControlStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    QRect rect = QProxyStyle::subElementRect(element, option, widget);
    if (element != SE_LineEditContents || !option) return rect;
    // The text keeps clear of the frame on both sides.
    const int inset = pixelMetric(PM_DefaultFrameWidth, option, widget) + fieldPadding;
    // The inset only ever narrows the base rectangle. For an option 100 wide at 0 with a frame of
    // 1, the inset is 7 and the text spans 7 to 92, as the right edge counts as inside.
    rect.setLeft(std::max(rect.left(), option->rect.left() + inset));
    rect.setRight(std::min(rect.right(), option->rect.right() - inset));
    return rect;
}

// --- Indicators ------------------------------------------------------------

void ControlStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    if (element == CE_MenuItem && option->direction == Qt::RightToLeft) {
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            if (const qsizetype tab = item->text.indexOf(QLatin1Char('\t')); tab >= 0) {
                QStyleOptionMenuItem isolated(*item);
                // The tab parts label from shortcut and stays outside the isolate. U+2066 opens a
                // left-to-right isolate and U+2069 closes it, so the label keeps its own
                // direction.
                isolated.text = item->text.left(tab + 1) + QChar(0x2066) + item->text.mid(tab + 1) + QChar(0x2069);
                QProxyStyle::drawControl(element, &isolated, painter, widget);
                return;
            }
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void ControlStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (!option || (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton)) return;
    QColor edge = option->palette.color(QPalette::Text);
    edge.setAlphaF(option->state & State_Enabled ? 0.75 : 0.4);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(edge, 1));
    painter->setBrush(Qt::NoBrush);
    // Half a pixel in on each side puts the 1-wide line on whole pixels and keeps it inside the
    // rectangle: a 16 by 16 box is outlined from 0.5 to 15.5.
    const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    if (element == PE_IndicatorRadioButton)
        painter->drawEllipse(box);
    else
        painter->drawRoundedRect(box, 2, 2);
    painter->restore();
}

int ControlStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const
{
    if (hint == SH_EtchDisabledText || hint == SH_DitherDisabledText) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QIcon ControlStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    if (icon != SP_ToolBarHorizontalExtensionButton && icon != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(icon, option, widget);
    // The arrow points by the direction of its time of asking.
    QStyleOption direction;
    // Only the direction is copied, because the caller's option may be gone by the time the icon
    // is drawn.
    direction.direction = option ? option->direction : QGuiApplication::layoutDirection();
    // The guarded pointer gives an empty icon if the style has been deleted meanwhile. The call
    // names the base class because the override would return yet another deferred icon.
    return QIcon(new DeferredIconEngine([style = QPointer<const ControlStyle>(this), icon, direction] {
        return style ? style->QProxyStyle::standardIcon(icon, &direction, nullptr) : QIcon();
    }));
}

void applyControlStyle()
{
    // Replacing the style would make the application polish its widgets again, so an installed one
    // is kept.
    if (qobject_cast<ControlStyle*>(QApplication::style())) return;
    QApplication::setStyle(new ControlStyle(new QuietScrollStyle));
}

} // namespace tirak
