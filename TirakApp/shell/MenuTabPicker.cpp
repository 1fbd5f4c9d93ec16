/*
 * Lays out five checkable buttons in a row and keeps them in step with the chosen tab and
 * language. A button stands for a position, not for a tab: update() asks segmentOrder() which tab
 * a position holds and puts its title, object name and check mark there, and selectSegment() uses
 * the same order to turn a clicked position back into a tab. A click emits tabSelected;
 * setSelection() and setPersian() change the display without emitting it.
 */
#include "TirakApp/shell/MenuTabPicker.h"

#include "TirakApp/shell/ShellTables.h"
#include "TirakApp/style/SurfaceLook.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace tirak {

MenuTabPicker::MenuTabPicker(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("menu.tabs"));
    setLayoutDirection(Qt::LeftToRight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    for (int i = 0; i < 5; ++i) {
        auto* segment = new QToolButton;
        segment->setCheckable(true);
        segment->setAutoRaise(true);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        segment->setFocusPolicy(Qt::TabFocus);
        layout->addWidget(segment, 1);
        // The position doubles as the group id, so idClicked hands selectSegment() an index into
        // the segment order, whichever language is shown.
        group_->addButton(segment, i);
        segments_[std::size_t(i)] = segment;
    }
    connect(group_, &QButtonGroup::idClicked, this, &MenuTabPicker::selectSegment);
    update();
}

void MenuTabPicker::setPersian(bool persian)
{
    if (persian_ == persian)
        return;
    persian_ = persian;
    update();
}

void MenuTabPicker::setSelection(MenuTab tab)
{
    if (selection_ == tab)
        return;
    selection_ = tab;
    update();
}

void MenuTabPicker::selectSegment(int position)
{
    if (position < 0 || position >= 5)
        return;
    const MenuTab tab = segmentOrder(persian_)[std::size_t(position)];
    selection_ = tab;
    update();
    Q_EMIT tabSelected(tab);
}

// Hides QWidget::update() within this class: a plain update() here relabels and restyles the
// segments, and the base call at the end asks for the repaint.
void MenuTabPicker::update()
{
    const bool dark = SurfaceLook::current().dark;
    setAccessibleName(persian_ ? QStringLiteral("نمای نوار منو") : QStringLiteral("Menu bar view"));
    const QFont font = TirakFonts::editorFont(12, persian_);
    const auto order = segmentOrder(persian_);
    QColor hover = TirakColors::ink(dark);
    hover.setAlphaF(0.08);
    const QString style = QStringLiteral("QToolButton { border: none; border-radius: 6px; padding: 0 4px; color: %1; }"
                                         "QToolButton:hover:!checked { background: %2; }"
                                         "QToolButton:checked { background: %3; color: white; }")
                              .arg(TirakColors::ink(dark).name(QColor::HexArgb), hover.name(QColor::HexArgb),
                                   TirakColors::selectedFill(dark).name(QColor::HexRgb));
    for (std::size_t i = 0; i < order.size(); ++i) {
        QToolButton* segment = segments_[i];
        const QString title = menuTabTitle(order[i], persian_);
        segment->setText(title);
        segment->setAccessibleName(title);
        segment->setObjectName(QStringLiteral("menu.tab.") + menuTabName(order[i]));
        segment->setFont(font);
        segment->setStyleSheet(style);
        // An exclusive group ignores an attempt to uncheck its checked button, so the old segment
        // lets go when the loop checks the new one.
        segment->setChecked(order[i] == selection_);
    }
    QWidget::update();
}

void MenuTabPicker::paintEvent(QPaintEvent*)
{
    const bool dark = SurfaceLook::current().dark;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The inset of 0.5 keeps the 0.75 outline, which reaches 0.375 to either side of the path,
    // inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    QColor fill = TirakColors::card(dark);
    fill.setAlphaF(dark ? 0.35 : 0.6);
    QColor outline = TirakColors::line(dark);
    outline.setAlphaF(0.3);
    painter.fillPath(path, fill);
    painter.setPen(QPen(outline, 0.75));
    painter.drawPath(path);
}

} // namespace tirak
