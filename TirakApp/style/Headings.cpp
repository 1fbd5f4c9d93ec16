/*
 * Paints the headings and captions that lie over the scenery, and the plate behind a heading's
 * row. Both painting widgets read SurfaceLook::current() afresh in paintEvent, so a repaint is
 * enough to follow a new look. The size hints and the drawing share headingFont(), which keeps the
 * measured width and the drawn words in step. The caption paints nothing itself: it sets its own
 * font and palette, and does so again when its locale or palette changes.
 */
#include "TirakApp/style/Headings.h"

#include "TirakApp/style/SurfaceLook.h"
#include "TirakCore/views/kit/BackdropScrim.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

namespace tirak {
namespace {

bool localeIsPersian(const QWidget& widget)
{
    return widget.locale().language() == QLocale::Persian;
}

} // namespace

ScenicHeading::ScenicHeading(QString text, qreal pixelSize, int weight, std::optional<bool> persian, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), pixelSize_(pixelSize), weight_(weight), persian_(persian)
{
    setAccessibleName(text_);
    // The height stays at the size hint; only the width gives way to the layout.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ScenicHeading::setText(const QString& text)
{
    if (text_ == text)
        return;
    text_ = text;
    setAccessibleName(text_);
    updateGeometry();
    update();
}

void ScenicHeading::setOnPlate(bool onPlate)
{
    if (onPlate_ == onPlate)
        return;
    onPlate_ = onPlate;
    // No updateGeometry() here: the font and text stay, so the size does too.
    update();
}

QColor ScenicHeading::ink() const
{
    const SurfaceLook look = SurfaceLook::current();
    return look.plainHeading() || onPlate_ ? TirakColors::ink(look.dark) : QColor(Qt::white);
}

QFont ScenicHeading::headingFont() const
{
    // An explicit script wins; without one the widget's locale decides at each call.
    return TirakFonts::font(pixelSize_, weight_, persian_.value_or(localeIsPersian(*this)));
}

QSize ScenicHeading::sizeHint() const
{
    const QFontMetrics metrics(headingFont());
    return {metrics.horizontalAdvance(text_) + 2, metrics.height() + 2};
}

QSize ScenicHeading::minimumSizeHint() const
{
    const QFontMetrics metrics(headingFont());
    // Width 0 lets a layout squeeze the heading below its text; paintEvent then elides the words.
    return {0, metrics.height() + 2};
}

void ScenicHeading::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(headingFont());
    const SurfaceLook look = SurfaceLook::current();
    // The bottom pixel row is kept free for the shadow, which is drawn one pixel lower. The ink
    // form uses the same area, so the words don't move when the look changes.
    const QRect area = rect().adjusted(0, 0, 0, -1);
    // The painter does not mirror a leading alignment: right to left is said outright.
    const int leading = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    const int flags = Qt::AlignVCenter | Qt::AlignAbsolute | leading | Qt::TextSingleLine;
    const QString shown = QFontMetrics(painter.font()).elidedText(text_, Qt::ElideRight, area.width());
    if (look.plainHeading() || onPlate_) {
        painter.setPen(ink());
        painter.drawText(area, flags, shown);
        return;
    }
    // 255 * 0.65 rounds to alpha 166. The shadow goes first so that the white words cover all but
    // its lower edge.
    painter.setPen(QColor(0, 0, 0, qRound(255 * 0.65)));
    painter.drawText(area.translated(0, 1), flags, shown);
    painter.setPen(Qt::white);
    painter.drawText(area, flags, shown);
}

void ScenicHeading::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange) {
        // With no fixed script the new locale can change the font, and with it the width.
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

PageHeading::PageHeading(QString title, QWidget* parent)
    : ScenicHeading(std::move(title), 28, QFont::DemiBold, std::nullopt, parent)
{
    setObjectName(QStringLiteral("page.heading"));
}

HeadingPlate::HeadingPlate(QWidget* parent) : QWidget(parent), row_(new QHBoxLayout(this))
{
    row_->setContentsMargins(12, 4, 12, 4);
    row_->setSpacing(10);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void HeadingPlate::paintEvent(QPaintEvent*)
{
    const SurfaceLook look = SurfaceLook::current();
    if (look.plainHeading())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The paper a price card lays under its texts, and the card's hairline.
    const qreal lineWidth = 0.65;
    // A stroke lies half on each side of its path, so the box shrinks by 0.325 on each side to
    // keep the whole line inside the widget.
    const QRectF box = QRectF(rect()).adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, BackdropScrim::paper(look.dark));
    QColor line = TirakColors::line(look.dark);
    line.setAlphaF(0.31f);
    painter.strokePath(capsule, QPen(line, lineWidth));
}

SectionCaption::SectionCaption(const QString& text, QWidget* parent) : QLabel(parent)
{
    // Set before the text, so markup in it is never detected as rich text.
    setTextFormat(Qt::PlainText);
    setText(text);
    restyle();
}

void SectionCaption::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::PaletteChange)
        restyle();
    QLabel::changeEvent(event);
}

void SectionCaption::restyle()
{
    const QFont font = TirakFonts::font(11, QFont::DemiBold, localeIsPersian(*this));
    if (this->font() != font)
        setFont(font);
    QPalette palette = this->palette();
    const QColor muted = TirakColors::muted(SurfaceLook::current().dark);
    // setPalette() sends another PaletteChange, which calls restyle() again; the comparison ends
    // that loop.
    if (palette.color(QPalette::WindowText) != muted) {
        palette.setColor(QPalette::WindowText, muted);
        setPalette(palette);
    }
}

} // namespace tirak
