/*
 * Builds the month jump's widgets and keeps its form in step with them. A typed year or a picked
 * month goes into the form, and refresh() then enables Go only while the form has a destination.
 * start() fills in the texts, language and values, so it has to run before each showing; popUp()
 * does that, then places the popup and focuses the year. Go emits jumped, which hides the popup,
 * and hiding emits closed.
 */
#include "TirakApp/calendar/MonthJumpView.h"

#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tirak {
namespace {

QString text(bool persian, const char* fa, const char* en) { return QString::fromUtf8(persian ? fa : en); }

QLabel* plainLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// The navigation needs a day to be constructed with, so the first day of 1405 holds the place
// until start() replaces it.
MonthJumpView::MonthJumpView(QWidget* parent)
    : QFrame(parent)
    , navigation_(CivilDay::validated(1405, 1, 1).value())
    , heading_(plainLabel(this))
    , monthLabel_(plainLabel(this))
    , yearLabel_(plainLabel(this))
    , month_(new QComboBox(this))
    , year_(new QLineEdit(this))
    , go_(new QPushButton(this))
{
    setObjectName(QStringLiteral("calendar.monthJump"));
    setFixedWidth(235);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(13);
    column->addWidget(heading_);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(9);
    grid->addWidget(monthLabel_, 0, 0);
    grid->addWidget(month_, 0, 1);
    grid->addWidget(yearLabel_, 1, 0);
    grid->addWidget(year_, 1, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(go_);
    column->addLayout(row);

    month_->setObjectName(QStringLiteral("calendar.monthJump.month"));
    year_->setObjectName(QStringLiteral("calendar.monthJump.year"));
    go_->setObjectName(QStringLiteral("calendar.monthJump.go"));
    go_->setDefault(true);
    go_->setAutoDefault(true);

    // textEdited fires for the user's typing but not for setText(), so start() can fill the field
    // without passing through here.
    connect(year_, &QLineEdit::textEdited, this, [this](const QString& value) {
        form_.year = value;
        refresh();
    });
    // activated likewise answers a user's choice and not setCurrentIndex(). Rows count from 0 and
    // months from 1, so row 0 stores month 1.
    connect(month_, &QComboBox::activated, this, [this](int index) {
        form_.month = index + 1;
        refresh();
    });
    connect(go_, &QPushButton::clicked, this, &MonthJumpView::go);
}

void MonthJumpView::start(const CalendarNavigation& navigation, bool persian)
{
    navigation_ = navigation;
    persian_ = persian;
    form_ = MonthJumpForm::showing(navigation.visibleMonth, persian);

    tirakFont(this, TextStyle::body, persian);
    tirakFont(heading_, TextStyle::headline, persian);
    heading_->setText(text(persian, "رفتن به ماه", "Go to month"));
    monthLabel_->setText(text(persian, "ماه", "Month"));
    yearLabel_->setText(text(persian, "سال", "Year"));
    month_->setAccessibleName(monthLabel_->text());
    year_->setAccessibleName(yearLabel_->text());
    year_->setPlaceholderText(yearLabel_->text());
    // Digits alone read left to right; the year still starts at the page's reading side.
    year_->setAlignment((persian ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter);
    go_->setText(text(persian, "برو", "Go"));
    QPalette prominent = go_->palette();
    prominent.setColor(QPalette::Button, TirakColors::selectedFill(AppColorScheme::isDark()));
    prominent.setColor(QPalette::ButtonText, Qt::white);
    go_->setPalette(prominent);

    // The names depend on the language, so the list is emptied and refilled on each start; without
    // clear() a second opening would show 24 rows.
    month_->clear();
    for (int m = 1; m <= 12; ++m)
        month_->addItem(QString::fromStdString(CivilDay::validated(1405, m, 1)->monthName(persian)), m);
    month_->setCurrentIndex(form_.month - 1);
    year_->setText(form_.year);
    // Filling the fields from code fires neither connected signal, so Go's state has to be brought
    // up to date here.
    refresh();
}

void MonthJumpView::go()
{
    // A form without a destination emits nothing, so a direct call to go() is harmless while the
    // button is disabled.
    if (const auto next = form_.go(navigation_))
        Q_EMIT jumped(*next);
}

// A popup has no default button, so Return reaches here from whichever field
// had it: the year field and a closed month picker both pass it on.
void MonthJumpView::keyPressEvent(QKeyEvent* event)
{
    // Qt reports the main key as Return and the keypad's as Enter. Both are accepted even while Go
    // is disabled, so the key travels no further.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        if (go_->isEnabled()) go();
        return;
    }
    QFrame::keyPressEvent(event);
}

void MonthJumpView::refresh() { go_->setEnabled(form_.destination().has_value()); }

MonthJumpPopup::MonthJumpPopup(QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , view_(new MonthJumpView(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(view_);
    // This connection is made before a host can reach the view, and Qt runs slots in the order
    // they were connected, so with direct connections closed is emitted before a host's own jumped
    // slot runs.
    connect(view_, &MonthJumpView::jumped, this, [this] { hide(); });
}

void MonthJumpPopup::popUp(QWidget* anchor, const CalendarNavigation& navigation, bool persian)
{
    setLayoutDirection(persian ? Qt::RightToLeft : Qt::LeftToRight);
    setLocale(QLocale(persian ? QStringLiteral("fa_IR") : QStringLiteral("en_US")));
    view_->start(navigation, persian);
    // The size must be settled after start() has set the texts and before the placement below,
    // which uses width() and height().
    adjustSize();
    QPoint origin = anchor->mapToGlobal(QPoint(0, anchor->height() + 4));
    // In Persian the right edges line up instead of the left ones. Under an anchor 100 wide, a
    // popup of 237 (235 plus 1 on each side) moves left by 137.
    if (persian)
        origin.rx() += anchor->width() - width();
    if (const QScreen* screen = anchor->screen()) {
        const QRect available = screen->availableGeometry();
        // std::clamp needs its lower bound not to exceed the upper. For a popup larger than the
        // screen, std::max makes both bounds equal, and the popup then starts at the left or top
        // edge.
        origin.setX(std::clamp(origin.x(), available.left(), std::max(available.left(), available.right() - width())));
        origin.setY(std::clamp(origin.y(), available.top(), std::max(available.top(), available.bottom() - height())));
    }
    move(origin);
    show();
    view_->yearField()->setFocus(Qt::PopupFocusReason);
    // With the year selected, the first digit typed replaces it.
    view_->yearField()->selectAll();
}

void MonthJumpPopup::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    Q_EMIT closed();
}

void MonthJumpPopup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = AppColorScheme::isDark();
    painter.setPen(QPen(TirakColors::line(dark), 0.5));
    painter.setBrush(TirakColors::card(dark));
    // The half-pixel inset keeps the whole outline inside the widget, where it isn't clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

} // namespace tirak
