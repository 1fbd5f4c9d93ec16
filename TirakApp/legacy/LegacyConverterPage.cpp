/*
 * Shows one instant as a day in two calendars and lets it be changed from either side. The
 * workspace's conversionDate is the single source: a pick in either picker writes it, then
 * refresh() reads it back into both pickers and both labels. The day is derived from that instant
 * in the workspace clock's time zone, in reading and writing alike.
 */
#include "TirakApp/legacy/LegacyConverterPage.h"

#include "TirakApp/legacy/LegacyDatePicker.h"
#include "TirakApp/legacy/LegacyWorkspace.h"
#include "TirakApp/state/AppState.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace tirak {

LegacyConverterPage::LegacyConverterPage(LegacyWorkspace& workspace, QWidget* parent)
    : QWidget(parent)
    , workspace_(workspace)
    , persian_(new LegacyDatePicker(LegacyDatePicker::Calendar::persian, this))
    , gregorian_(new LegacyDatePicker(LegacyDatePicker::Calendar::gregorian, this))
    , agenda_(new QLabel(this))
    , gregorianText_(new QLabel(this))
{
    setObjectName(QStringLiteral("legacy.converter"));
    const bool fa = workspace_.state().fa();
    persian_->setObjectName(QStringLiteral("legacy.converter.persian"));
    gregorian_->setObjectName(QStringLiteral("legacy.converter.gregorian"));
    agenda_->setObjectName(QStringLiteral("legacy.converter.agenda"));
    gregorianText_->setObjectName(QStringLiteral("legacy.converter.gregorianLabel"));
    for (QLabel* label : {agenda_, gregorianText_}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
    tirakFont(agenda_, TextStyle::headline, fa);
    tirakFont(gregorianText_, TextStyle::body, fa);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(16);
    auto* pickers = new QFormLayout;
    pickers->setLabelAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    pickers->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    pickers->setFormAlignment(Qt::AlignLeading | Qt::AlignTop);
    pickers->addRow(QString::fromUtf8(fa ? "تاریخ شمسی" : "Solar Hijri"), persian_);
    pickers->addRow(QString::fromUtf8(fa ? "تاریخ میلادی" : "Gregorian"), gregorian_);
    page->addLayout(pickers);
    page->addWidget(agenda_);
    page->addWidget(gregorianText_);
    page->addStretch(1);

    // A pick keeps the time of day of the conversion date, on the picked day.
    const auto pick = [this](const CivilDay& day) {
        const TimeZoneID zone = workspace_.clock().zone();
        const CivilDay before = CivilDay::from(workspace_.conversionDate, zone);
        const DateInterval old = before.interval(zone);
        const DateInterval picked = day.interval(zone);
        // The offset is the time elapsed since the old day's start, cut to the last second of the
        // picked day. From 23:59:59 it is 86399 s; if the picked day has only 23 hours, 82800 s,
        // it becomes 82799 s, so the result cannot spill into the next day.
        const auto offset = std::min(workspace_.conversionDate - old.start, picked.end - picked.start - std::chrono::seconds(1));
        workspace_.conversionDate = picked.start + offset;
        refresh();
    };
    // Both pickers share one handler, as picked carries the same CivilDay whichever calendar it
    // came from.
    connect(persian_, &LegacyDatePicker::picked, this, pick);
    connect(gregorian_, &LegacyDatePicker::picked, this, pick);
    refresh();
}

void LegacyConverterPage::refresh()
{
    const bool fa = workspace_.state().fa();
    const CivilDay day = CivilDay::from(workspace_.conversionDate, workspace_.clock().zone());
    // setDay does not emit picked, so writing back into the picker that was just edited starts no
    // loop.
    persian_->setDay(day);
    gregorian_->setDay(day);
    agenda_->setText(QString::fromStdString(day.agendaDateLabel(fa)));
    gregorianText_->setText(QString::fromStdString(day.gregorianLabel(fa)));
}

} // namespace tirak
