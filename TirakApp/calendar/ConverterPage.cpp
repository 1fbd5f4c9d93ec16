/*
 * Builds the converter's widgets once, then rewrites their texts, colours and visibility from
 * converter_, which holds the typed date, the input calendar and the copied flag. Edits and
 * calendar switches go into converter_ first and then to refreshResult(), which decides between
 * the prompt, the error and the answer. retitle() sets the fonts and the texts that depend on
 * language alone. Where both run, retitle() has to come first, because refreshResult() sizes the
 * error icon from the message's font.
 */
#include "TirakApp/calendar/ConverterPage.h"

#include "TirakApp/calendar/AgendaParts.h"
#include "TirakApp/calendar/CalendarBounds.h"
#include "TirakApp/calendar/CalendarSymbols.h"
#include "TirakApp/fields/DateFields.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/style/DesktopSurfaces.h"
#include "TirakApp/style/Headings.h"
#include "TirakCore/views/common/SegmentLook.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace tirak {
namespace {

// The literals are decoded as UTF-8, so this source has to stay in that encoding for the Persian
// texts to come out right.
QString text(bool persian, const char* fa, const char* en) { return QString::fromUtf8(persian ? fa : en); }

QLabel* plainLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    // QLabel otherwise guesses from the text whether it is rich text; this shows markup characters
    // as they are.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Labels draw their text with WindowText and buttons with ButtonText, so setting the roles
// together lets one helper serve both. Starting from the widget's own palette leaves its other
// roles alone.
void paint(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

} // namespace

// DateConverter has no default constructor, so converter_ gets the selected day already here;
// restart() at the end builds it anew and fills the widgets, which must all exist by then.
ConverterPage::ConverterPage(AppState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , converter_(state.calendarNavigation().selectedDay, state.fa())
{
    setObjectName(QStringLiteral("converter.page"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // The scroll area resizes the content with its viewport, so the word-wrapped labels can reflow
    // when the window changes width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A viewport fills its background by default and would cover what lies behind the page.
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    // Created without a parent; setWidget() below makes the scroll area its owner.
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 21, 24, 21);
    column->setSpacing(29);
    scroll->setWidget(content);
    // The scenery shows through; setWidget() turns the content's fill on.
    content->setAutoFillBackground(false);

    pageHeading_ = new PageHeading(QString(), content);
    // Placed by the layout, which mirrors under right to left.
    column->addWidget(pageHeading_, 0, Qt::AlignLeading);

    auto* card = new ScenicGlass(0, 16, content);
    card->setObjectName(QStringLiteral("converter.card"));
    card->setMaximumWidth(498);
    auto* inner = new QWidget;
    auto* stack = new QVBoxLayout(inner);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(15);
    card->setContent(inner);
    column->addWidget(card, 0, Qt::AlignLeading);
    // Takes up the spare height, so the heading and the card stay at the top of a tall window.
    column->addStretch(1);

    auto* inputBlock = new QVBoxLayout;
    inputBlock->setSpacing(8);
    inputTitle_ = plainLabel(inner);
    inputBlock->addWidget(inputTitle_);
    auto* segments = new QWidget(inner);
    segments->setMaximumWidth(235);
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    solarHijri_ = new QPushButton(segments);
    gregorian_ = new QPushButton(segments);
    calendars_ = new QButtonGroup(this);
    // Checking one segment unchecks the other, and a click on the checked one leaves it checked,
    // so one calendar stays chosen.
    calendars_->setExclusive(true);
    for (QPushButton* segment : {solarHijri_, gregorian_}) {
        segment->setCheckable(true);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        calendars_->addButton(segment);
        segmentRow->addWidget(segment);
    }
    solarHijri_->setObjectName(QStringLiteral("converter.solarHijri"));
    gregorian_->setObjectName(QStringLiteral("converter.gregorian"));
    inputBlock->addWidget(segments, 0, Qt::AlignLeading);
    stack->addLayout(inputBlock);

    fields_ = new DateFields(true, inner);
    stack->addWidget(fields_);

    auto* divider = new Rule(Qt::Horizontal, inner);
    // Comes on top of the column's own spacing, so the rule stands further from its neighbours
    // than the other blocks do.
    stack->addSpacing(7);
    stack->addWidget(divider);
    stack->addSpacing(7);

    auto* result = new QVBoxLayout;
    result->setSpacing(12);
    resultHeading_ = plainLabel(inner);
    result->addWidget(resultHeading_);
    auto* messageRow = new QHBoxLayout;
    messageRow->setSpacing(6);
    messageIcon_ = new QLabel(inner);
    message_ = plainLabel(inner);
    message_->setObjectName(QStringLiteral("converter.message"));
    message_->setWordWrap(true);
    // Aligned to the top so that the icon stays beside the first line when the message wraps.
    messageRow->addWidget(messageIcon_, 0, Qt::AlignTop);
    messageRow->addWidget(message_, 1);
    result->addLayout(messageRow);

    // Groups the date, the buttons and the range note, so that refreshResult() can hide or show
    // the whole answer with one call. The note also has its own visibility inside it.
    answer_ = new QWidget(inner);
    auto* answerColumn = new QVBoxLayout(answer_);
    answerColumn->setContentsMargins(0, 0, 0, 0);
    answerColumn->setSpacing(12);
    auto* dateBlock = new QVBoxLayout;
    dateBlock->setSpacing(3);
    dateLine_ = plainLabel(answer_);
    dateLine_->setObjectName(QStringLiteral("converter.result"));
    dateLine_->setWordWrap(true);
    // Lets a part of the answer be selected and copied without the Copy button.
    dateLine_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    weekday_ = plainLabel(answer_);
    dateBlock->addWidget(dateLine_);
    dateBlock->addWidget(weekday_);
    answerColumn->addLayout(dateBlock);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 2, 0, 0);
    buttons->setSpacing(13);
    showInCalendar_ = new QPushButton(answer_);
    showInCalendar_->setObjectName(QStringLiteral("converter.showInCalendar"));
    copy_ = new QToolButton(answer_);
    copy_->setObjectName(QStringLiteral("converter.copy"));
    copy_->setAutoRaise(true);
    copy_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    buttons->addWidget(showInCalendar_);
    buttons->addWidget(copy_);
    buttons->addStretch(1);
    answerColumn->addLayout(buttons);
    outOfRange_ = plainLabel(answer_);
    outOfRange_->setObjectName(QStringLiteral("converter.outOfRange"));
    outOfRange_->setWordWrap(true);
    answerColumn->addWidget(outOfRange_);
    result->addWidget(answer_);
    stack->addLayout(result);

    // The segments use clicked rather than toggled: refreshResult() checks them from code, which
    // emits toggled but not clicked, so a refresh can't start another calendar switch.
    connect(solarHijri_, &QPushButton::clicked, this, [this] { pickCalendar(true); });
    connect(gregorian_, &QPushButton::clicked, this, [this] { pickCalendar(false); });
    connect(fields_, &DateFields::edited, this, &ConverterPage::fieldsEdited);
    connect(showInCalendar_, &QPushButton::clicked, this, &ConverterPage::showInCalendar);
    connect(copy_, &QToolButton::clicked, this, &ConverterPage::copy);
    connect(&state_, &AppState::languageChanged, this, [this] {
        retitle();
        refreshResult();
    });
    restart();
}

void ConverterPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored. Those keep the typed date; a show made by the application, such as a switch to
    // this page, starts afresh.
    if (!event->spontaneous())
        restart();
}

void ConverterPage::restart()
{
    // Replacing the whole object resets the fields, the input calendar and the copied flag in one
    // step, with nothing left over from the last visit.
    converter_ = DateConverter(state_.calendarNavigation().selectedDay, state_.fa());
    fields_->setTexts(converter_.year(), converter_.month(), converter_.day());
    retitle();
    refreshResult();
}

// The converter rewrites its three texts for the new calendar, so they have to be put back into
// the fields: 1405, 1, 1 in Solar Hijri becomes 2026, 3, 21 in Gregorian. A click on the segment
// already checked takes the same path, which replaces an unreadable or invalid date with the
// selected day.
void ConverterPage::pickCalendar(bool persianInput)
{
    converter_.setPersianInput(persianInput, state_.calendarNavigation().selectedDay);
    fields_->setTexts(converter_.year(), converter_.month(), converter_.day());
    refreshResult();
}

void ConverterPage::fieldsEdited()
{
    // All three texts are handed over whichever one changed; the setters compare them with the
    // stored ones, so unchanged texts don't clear the copied flag.
    converter_.setYear(fields_->year());
    converter_.setMonth(fields_->month());
    converter_.setDay(fields_->day());
    refreshResult();
}

void ConverterPage::showInCalendar()
{
    const auto day = converter_.converted();
    if (!day)
        return;
    const auto next = CalendarBounds::selecting(state_.calendarNavigation(), *day);
    if (!next)
        return; // the button is off and the note says why
    // Stored before the page is switched, so the calendar's navigation already points at the day
    // when that page is asked for.
    state_.setCalendarNavigation(*next);
    state_.navigate(Destination::calendar, false);
}

void ConverterPage::copy()
{
    const auto day = converter_.converted();
    if (!day)
        return;
    QApplication::clipboard()->setText(converter_.copyText(*day), QClipboard::Clipboard);
    // The refresh turns the button's label into "Copied". It stays so until a field's text
    // changes, a calendar segment is clicked or the page restarts.
    converter_.markCopied();
    refreshResult();
}

// Leaves the colour of the message and of the Copy button to refreshResult(), because the
// message's colour depends on whether it is a prompt or an error, and the button's icon is redrawn
// there in the same accent.
void ConverterPage::retitle()
{
    const bool fa = state_.fa();
    const bool dark = AppColorScheme::isDark();
    pageHeading_->setText(text(fa, "تبدیل تاریخ", "Date converter"));
    inputTitle_->setText(text(fa, "تقویم ورودی", "Input calendar"));
    inputTitle_->setFont(TirakFonts::font(TextStyle::headline, fa));
    paint(inputTitle_, TirakColors::ink(dark));
    SegmentLook::apply(solarHijri_->parentWidget(), dark);
    solarHijri_->setText(text(fa, "خورشیدی", "Solar Hijri"));
    gregorian_->setText(text(fa, "میلادی", "Gregorian"));
    for (QPushButton* segment : {solarHijri_, gregorian_})
        segment->setFont(TirakFonts::font(TextStyle::body, fa));
    // Names the pair of segments after the visible title, so a screen reader can say what the
    // choice is for. The title's text must be set before this line.
    solarHijri_->parentWidget()->setAccessibleName(inputTitle_->text());
    fields_->setPersian(fa);
    resultHeading_->setFont(TirakFonts::font(TextStyle::headline, fa));
    paint(resultHeading_, TirakColors::ink(dark));
    message_->setFont(TirakFonts::font(TextStyle::callout, fa));
    dateLine_->setFont(TirakFonts::font(28, QFont::Medium, fa));
    paint(dateLine_, TirakColors::ink(dark));
    weekday_->setFont(TirakFonts::font(TextStyle::callout, fa));
    paint(weekday_, TirakColors::muted(dark));
    showInCalendar_->setText(text(fa, "نمایش در تقویم", "Show in calendar"));
    showInCalendar_->setFont(TirakFonts::font(TextStyle::body, fa));
    outOfRange_->setText(text(fa, "این روز بیرون از گستره\u200cی تقویم است و در آن نشان داده نمی\u200cشود.",
                              "This day is outside the calendar's range and can't be shown there."));
    outOfRange_->setFont(TirakFonts::font(TextStyle::callout, fa));
    paint(outOfRange_, TirakColors::muted(dark));
    copy_->setFont(TirakFonts::font(TextStyle::body, fa));
}

// Reads everything from converter_ again, so it can follow any change. With 1405, 13, 1 the fields
// are full but name no day, which gives the red error with its icon; with the month left blank it
// gives the muted prompt without one; with 1405, 1, 1 it shows the answer.
void ConverterPage::refreshResult()
{
    const bool fa = state_.fa();
    const bool dark = AppColorScheme::isDark();
    // An exclusive group ignores unchecking its checked button, so when the input turns Gregorian
    // this line alone has no effect; checking the other segment on the next line is what clears
    // this one.
    solarHijri_->setChecked(converter_.persianInput());
    gregorian_->setChecked(!converter_.persianInput());
    // The heading names the calendar of the answer, which is the opposite of the input calendar.
    resultHeading_->setText(converter_.persianInput() ? text(fa, "معادل میلادی", "Gregorian equivalent")
                                                      : text(fa, "معادل خورشیدی", "Solar Hijri equivalent"));
    const auto day = converter_.converted();
    answer_->setVisible(day.has_value());
    message_->setVisible(!day);
    messageIcon_->setVisible(!day && converter_.allFilled());
    if (!day) {
        if (converter_.allFilled()) {
            message_->setText(text(fa, "تاریخ معتبری برای این تقویم وارد کنید.", "Enter a valid date for this calendar."));
            paint(message_, TirakColors::holiday(dark));
            // One text line high, so the icon matches the message's first line at the font set for
            // the current language.
            const qreal size = QFontMetricsF(message_->font()).height();
            messageIcon_->setPixmap(symbolPixmap(CalendarSymbol::exclamationCircle, TirakColors::holiday(dark), size));
        } else {
            message_->setText(text(fa, "سال، ماه و روز را وارد کنید.", "Enter a year, month, and day."));
            paint(message_, TirakColors::muted(dark));
        }
        // The labels inside the hidden answer keep their last texts, so they only count while
        // converted() gives a day.
        return;
    }
    dateLine_->setText(converter_.dateLine(*day));
    weekday_->setText(QString::fromStdString(day->weekdayName(fa)));
    // A valid date can still lie in a month the calendar doesn't show. The answer and Copy then
    // stay usable; only the button goes off and the note appears.
    const bool showable = CalendarBounds::showsMonthOf(*day);
    showInCalendar_->setEnabled(showable);
    outOfRange_->setVisible(!showable);
    const QColor accent = TirakColors::jade(dark);
    paint(copy_, accent);
    if (converter_.copied()) {
        copy_->setText(text(fa, "کپی شد", "Copied"));
        // The icon is drawn in a given colour and doesn't follow the palette, so it is made again
        // with the accent on each refresh.
        copy_->setIcon(symbolIcon(CalendarSymbol::checkmark, accent, 14));
    } else {
        copy_->setText(text(fa, "کپی", "Copy"));
        copy_->setIcon(symbolIcon(CalendarSymbol::copy, accent, 14));
    }
}

} // namespace tirak
