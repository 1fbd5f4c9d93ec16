#include "TirakApp/legacy/LegacyDatePicker.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLocale>
#include <QSpinBox>

#include <algorithm>

namespace tirak {

namespace {

const char* const gregorianMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};

// A spin box as wide as the widest of its values: digits of a proportional
// face differ in width, so the ends of the range ("1", "31") are not always
// the widest text ("۲۲", "۱۴۰۵").
class FittedSpinBox final : public QSpinBox {
public:
    // Measured up to `last` at least: a day field is as wide for a month of 29 days as for one of 31.
    FittedSpinBox(int last, QWidget* parent) : QSpinBox(parent), last_(last) {}

    QSize sizeHint() const override { return fitted(QSpinBox::sizeHint()); }
    QSize minimumSizeHint() const override { return fitted(QSpinBox::minimumSizeHint()); }

private:
    QSize fitted(QSize hint) const
    {
        const QFontMetrics metrics(font());
        const auto advance = [&](int value) { return metrics.horizontalAdvance(textFromValue(value)); };
        const Measure now{font().key(), locale().name(), minimum(), maximum()};
        if (!(now == measured_)) {
            measured_ = now;
            widest_ = 0;
            for (int value = minimum(); value <= std::max(last_, maximum()); ++value)
                widest_ = std::max(widest_, advance(value));
        }
        // The spin box measures the two ends of its range; what a wider value lacks is added.
        const int ends = std::max(advance(minimum()), advance(maximum()));
        return {std::max(hint.width(), QSpinBox::sizeHint().width() + widest_ - ends), hint.height()};
    }

    struct Measure {
        QString font, locale;
        int minimum = 0, maximum = -1;
        bool operator==(const Measure&) const = default;
    };
    int last_;
    mutable Measure measured_;
    mutable int widest_ = 0;
};

} // namespace

// Solar Hijri 1300 to 1500: both pickers offer exactly these days, so a day
// picked in one can always be shown by the other.
const CivilDay& LegacyDatePicker::firstDay()
{
    static const CivilDay first = *CivilDay::validated(1300, 1, 1);
    return first;
}

const CivilDay& LegacyDatePicker::lastDay()
{
    static const CivilDay last = *CivilDay::validated(1500, 12, CivilDay::validated(1500, 12, 1)->monthLength());
    return last;
}

LegacyDatePicker::LegacyDatePicker(Calendar calendar, QWidget* parent)
    : QWidget(parent)
    , calendar_(calendar)
    , day_(*CivilDay::validated(1404, 1, 1))
    , dayField_(new FittedSpinBox(31, this))
    , monthField_(new QComboBox(this))
    , yearField_(new FittedSpinBox(0, this))
{
    const bool persian = calendar_ == Calendar::persian;
    // The picker reads in its own calendar's language, left to right in either window.
    const QLocale locale = persian ? QLocale(QStringLiteral("fa_IR")) : QLocale(QStringLiteral("en_US"));
    setLocale(locale);
    for (QWidget* field : std::initializer_list<QWidget*>{dayField_, monthField_, yearField_})
        field->setLocale(locale);
    setLayoutDirection(persian ? Qt::RightToLeft : Qt::LeftToRight);
    dayField_->setObjectName(QStringLiteral("day"));
    monthField_->setObjectName(QStringLiteral("month"));
    yearField_->setObjectName(QStringLiteral("year"));
    yearField_->setGroupSeparatorShown(false);

    for (int month = 1; month <= 12; ++month) {
        monthField_->addItem(persian ? QString::fromStdString(CivilDay::validated(1404, month, 1)->monthName(true))
                                     : QString::fromLatin1(gregorianMonths[month - 1]));
    }
    if (persian)
        yearField_->setRange(int(firstDay().year()), int(lastDay().year()));
    else
        yearField_->setRange(int(firstDay().gregorian().year), int(lastDay().gregorian().year));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(dayField_);
    row->addWidget(monthField_);
    row->addWidget(yearField_);

    connect(dayField_, &QSpinBox::valueChanged, this, &LegacyDatePicker::edited);
    connect(yearField_, &QSpinBox::valueChanged, this, &LegacyDatePicker::edited);
    connect(monthField_, &QComboBox::currentIndexChanged, this, &LegacyDatePicker::edited);
    show(day_);
}

void LegacyDatePicker::setDay(const CivilDay& day)
{
    day_ = std::clamp(day, firstDay(), lastDay());
    show(day_);
}

void LegacyDatePicker::show(const CivilDay& day)
{
    filling_ = true;
    if (calendar_ == Calendar::persian) {
        dayField_->setRange(1, day.monthLength());
        yearField_->setValue(int(day.year()));
        monthField_->setCurrentIndex(int(day.month()) - 1);
        dayField_->setValue(int(day.day()));
    } else {
        const GregorianDate date = day.gregorian();
        dayField_->setRange(1, QDate(int(date.year), int(date.month), 1).daysInMonth());
        yearField_->setValue(int(date.year));
        monthField_->setCurrentIndex(int(date.month) - 1);
        dayField_->setValue(int(date.day));
    }
    filling_ = false;
}

void LegacyDatePicker::edited()
{
    if (filling_) return;
    const int year = yearField_->value();
    const int month = monthField_->currentIndex() + 1;
    std::optional<CivilDay> day;
    if (calendar_ == Calendar::persian) {
        // A day past the end of the chosen month lands on its last day.
        const std::optional<CivilDay> first = CivilDay::validated(year, month, 1);
        if (!first) return show(day_);
        const int length = first->monthLength();
        day = CivilDay::validated(year, month, std::min(dayField_->value(), length));
    } else {
        const int length = QDate(year, month, 1).daysInMonth();
        day = CivilDay::fromGregorian(year, month, std::min(dayField_->value(), length));
    }
    if (!day) {
        show(day_);
        return;
    }
    // Past either end of the range the nearest day in it is picked, and shown.
    day_ = std::clamp(*day, firstDay(), lastDay());
    show(day_);
    Q_EMIT picked(day_);
}

} // namespace tirak
