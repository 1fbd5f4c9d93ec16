/*
 * Puts two checkable buttons side by side and leaves the selection to the button group, which
 * keeps one of them checked. A click and setSelected() both end in a button's checked state, and
 * the group's toggles come out as one signal per move.
 */
#include "TirakCore/views/common/SegmentedControl.h"

#include "TirakCore/views/common/SegmentLook.h"
#include "TirakCore/views/kit/AppColorScheme.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace tirak {

SegmentedControl::SegmentedControl(const QString& first, const QString& second, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    int id = 0;
    for (const QString& title : {first, second}) {
        auto* button = new QToolButton(this);
        button->setText(title);
        button->setCheckable(true);
        button->setAccessibleName(title);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group_.addButton(button, id++);
        row->addWidget(button);
    }
    group_.setExclusive(true);
    // Checked before the connection below exists, so building the control emits nothing.
    group_.button(0)->setChecked(true);
    SegmentLook::apply(this, AppColorScheme::isDark());
    connect(&group_, &QButtonGroup::idToggled, this, [this](int index, bool checked) {
        // A move toggles two buttons, one off and one on; the one switched on gives the new index.
        if (checked) Q_EMIT selectedChanged(index);
    });
}

void SegmentedControl::setSelected(int index)
{
    // An index other than 0 or 1 finds no button and is ignored.
    if (auto* button = group_.button(index); button && !button->isChecked()) button->setChecked(true);
}

QToolButton* SegmentedControl::segment(int index) const { return static_cast<QToolButton*>(group_.button(index)); }

void SegmentedControl::setSegmentToolTips(const QString& first, const QString& second)
{
    segment(0)->setToolTip(first);
    segment(1)->setToolTip(second);
}

} // namespace tirak
