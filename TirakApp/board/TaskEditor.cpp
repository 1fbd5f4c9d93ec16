/*
 * Edits one task's title and optional due day. The constructor fills the fields from the task and
 * then connects them to refresh(), which shows or hides the date part and enables Save through
 * canSave(). save() puts the edits into a copy of the task and hands it to TaskWrites; the editor
 * never removes itself but calls close_, as cancel() does too. Return and Escape come in through
 * keyPressEvent and take the same two paths.
 */
#include "TirakApp/board/TaskEditor.h"

#include "TirakApp/board/TaskComposer.h"

#include "TirakApp/board/BoardLabel.h"
#include "TirakApp/fields/DateFields.h"
#include "TirakApp/fields/NumberParsing.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/style/Digits.h"
#include "TirakApp/style/SurfaceLook.h"
#include "TirakApp/tasks/TaskWrites.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tirak {
namespace {

// A small on/off switch with its label after it, in the reading direction.
class SmallSwitch : public QCheckBox {
public:
    SmallSwitch(const QString& text, QWidget* parent) : QCheckBox(text, parent)
    {
        setCursor(Qt::PointingHandCursor);
    }

    QSize sizeHint() const override
    {
        // For a label 100 wide in a font 20 high: 28 + 8 + 100 + 2 = 138 wide, and the larger of
        // 16 and 20, plus 4, = 24 high.
        const QFontMetrics metrics(font());
        return {trackWidth + gap + metrics.horizontalAdvance(text()) + 2, qMax(trackHeight, metrics.height()) + 4};
    }
    // The same as the hint, so a layout won't squeeze the label.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // The style's own hit area fits a standard check box, not what is painted here, so the whole
    // widget takes the click.
    bool hitButton(const QPoint& point) const override { return rect().contains(point); }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = SurfaceLook::current().dark;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Centres the track: in a height of 24 it starts at 4.
        const qreal top = (height() - trackHeight) / 2.0;
        const QRectF track(rtl ? width() - trackWidth : 0, top, trackWidth, trackHeight);
        QColor off = TirakColors::muted(dark);
        off.setAlphaF(0.35);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isChecked() ? TirakColors::jade(dark) : off);
        painter.drawRoundedRect(track, trackHeight / 2.0, trackHeight / 2.0);
        // 12 across, which leaves 2 above and below within the track of 16.
        const qreal knob = trackHeight - 4;
        // The knob sits at the trailing end when on.
        const bool atRight = isChecked() != rtl;
        // QRectF's right() is x plus width, without QRect's offset of one. For a track from 0 to
        // 28 the knob starts at 14 on the right or 2 on the left.
        const QRectF knobRect(atRight ? track.right() - 2 - knob : track.left() + 2, top + 2, knob, knob);
        painter.setBrush(Qt::white);
        painter.drawEllipse(knobRect);
        if (hasFocus()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(TirakColors::jade(dark), 1));
            painter.drawRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), trackHeight / 2.0 + 1.5,
                                    trackHeight / 2.0 + 1.5);
        }
        painter.setPen(TirakColors::ink(dark));
        // The label takes what the track and gap leave: at a width of 138 that is 102, starting at
        // 36 left to right, or at 0 right to left.
        const QRectF label = rtl ? QRectF(0, 0, width() - trackWidth - gap, height())
                                 : QRectF(trackWidth + gap, 0, width() - trackWidth - gap, height());
        // The side is already chosen for the direction; AlignAbsolute stops Qt from mirroring it a
        // second time.
        painter.drawText(label, (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter |
                                    Qt::TextSingleLine,
                         text());
    }

private:
    static constexpr int trackWidth = 28;
    static constexpr int trackHeight = 16;
    static constexpr int gap = 8;
};

} // namespace

TaskEditor::TaskEditor(AppState& state, const BoardTask& card, bool compact, std::function<void()> close,
                       QWidget* parent)
    : QWidget(parent), state_(state), card_(card), compact_(compact), close_(std::move(close))
{
    setObjectName(QStringLiteral("board.editor"));
    const bool fa = state.fa();
    // 330 for the content plus the margin of 24 on each side, 378 in all. The height stays free,
    // as the date part and the messages come and go.
    setFixedWidth(330 + 2 * 24);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(16);

    auto* heading = new BoardLabel(fa ? QStringLiteral("ویرایش کار") : QStringLiteral("Edit task"),
                                   TirakFonts::font(TirakFonts::pixelSize(TextStyle::title2), QFont::DemiBold, fa),
                                   BoardInk::ink, this);
    heading->setObjectName(QStringLiteral("board.editor.heading"));
    stack->addWidget(heading);

    const QString titleText = fa ? QStringLiteral("عنوان کار") : QStringLiteral("Task title");
    title_ = new QLineEdit(this);
    title_->setObjectName(QStringLiteral("board.editor.title"));
    title_->setPlaceholderText(titleText);
    title_->setAccessibleName(titleText);
    tirakFont(title_, TextStyle::body, fa);
    keepEmptyCaretLeading(*title_);
    stack->addWidget(title_);

    hasDate_ = new SmallSwitch(fa ? QStringLiteral("موعد خورشیدی") : QStringLiteral("Persian due date"), this);
    hasDate_->setObjectName(QStringLiteral("board.editor.hasDate"));
    tirakFont(hasDate_, TextStyle::body, fa);
    stack->addWidget(hasDate_, 0, Qt::AlignLeading);

    // Holds the fields and their hint, so refresh() can hide both by hiding one widget.
    dateBox_ = new QWidget(this);
    auto* dateStack = new QVBoxLayout(dateBox_);
    dateStack->setContentsMargins(0, 0, 0, 0);
    dateStack->setSpacing(6);
    fields_ = new DateFields(false, dateBox_);
    fields_->setPersian(fa);
    dateStack->addWidget(fields_);
    hint_ = new BoardLabel(fa ? QStringLiteral("یک تاریخ خورشیدی معتبر وارد کنید.")
                              : QStringLiteral("Enter a valid Persian date."),
                           TirakFonts::font(TextStyle::caption, fa), BoardInk::holiday, dateBox_);
    hint_->setObjectName(QStringLiteral("board.editor.dateHint"));
    hint_->setWordWrap(true);
    dateStack->addWidget(hint_);
    stack->addWidget(dateBox_);

    failure_ = new BoardLabel({}, TirakFonts::font(TextStyle::caption, fa), BoardInk::holiday, this);
    failure_->setObjectName(QStringLiteral("board.editor.failure"));
    failure_->setWordWrap(true);
    failure_->hide();
    stack->addWidget(failure_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(fa ? QStringLiteral("انصراف") : QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("board.editor.cancel"));
    save_ = new QPushButton(fa ? QStringLiteral("ذخیره") : QStringLiteral("Save"), this);
    save_->setObjectName(QStringLiteral("board.editor.save"));
    for (QPushButton* button : {cancel_, save_}) {
        // Return and Escape are the editor's own keys, whichever control has the focus.
        button->setAutoDefault(false);
        button->setDefault(false);
        tirakFont(button, TextStyle::body, fa);
        buttons->addWidget(button);
    }
    stack->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &TaskEditor::cancel);
    connect(save_, &QPushButton::clicked, this, &TaskEditor::save);

    // Starts from the task as it was opened; a task without a due day offers
    // the calendar's selected day.
    title_->setText(QString::fromStdString(card.title));
    hasDate_->setChecked(card.dueDate.has_value());
    const CivilDay shown = card.dueDate.value_or(state.calendarNavigation().selectedDay);
    fields_->setTexts(digits(shown.year(), fa), digits(shown.month(), fa), digits(shown.day(), fa));

    connect(title_, &QLineEdit::textChanged, this, &TaskEditor::refresh);
    connect(hasDate_, &QCheckBox::toggled, this, &TaskEditor::refresh);
    connect(fields_, &DateFields::edited, this, &TaskEditor::refresh);
    refresh();
}

// Parses the three texts afresh on each call, so there is no stored date to fall out of step. A
// field that doesn't parse gives none, and callers can't tell which one it was.
std::optional<CivilDay> TaskEditor::date() const
{
    const auto year = parseNumber(fields_->year());
    const auto month = parseNumber(fields_->month());
    const auto day = parseNumber(fields_->day());
    if (!year || !month || !day)
        return std::nullopt;
    return CivilDay::validated(*year, *month, *day);
}

bool TaskEditor::canSave() const
{
    if (title_->text().trimmed().isEmpty())
        return false;
    // With the switch off the date texts don't matter, even if they are no valid date.
    return !hasDate_->isChecked() || date().has_value();
}

QString TaskEditor::failure() const
{
    // The label keeps its last text when hidden, so being hidden is what counts as no failure.
    return failure_->isHidden() ? QString() : failure_->text();
}

void TaskEditor::refresh()
{
    // The fields keep their texts while hidden.
    dateBox_->setVisible(hasDate_->isChecked());
    // Judged even with the switch off; being inside dateBox_, the hint is seen only when that is
    // shown.
    hint_->setVisible(!date().has_value());
    save_->setEnabled(canSave());
}

void TaskEditor::save()
{
    // Return comes here without passing the Save button, so its disabled state isn't enough.
    // saving_ keeps a second press from sending the same edit again.
    if (!canSave() || saving_)
        return;
    saving_ = true;
    // Starts from the task as opened, so whatever the form doesn't show is written back unchanged.
    BoardTask edited = card_;
    edited.title = title_->text().trimmed().toStdString();
    // Switching the date off clears the due day. With it on, canSave() has just made sure that
    // date() has a value.
    edited.dueDate = hasDate_->isChecked() ? date() : std::nullopt;
    // The editor may be gone by the time the write is done.
    QPointer<TaskEditor> self(this);
    TaskWrites(state_).update(
        edited,
        [self] {
            // Not once cancelled: the board may show another editor by now.
            if (self && !self->isHidden() && self->close_)
                self->close_();
        },
        [self](bool saved) {
            if (!self)
                return;
            // Released whether or not the write worked, so a failed save can be tried again with
            // the texts still there.
            self->saving_ = false;
            // Only the compact editor shows the error itself.
            if (saved || !self->compact_)
                return;
            self->failure_->setText(self->state_.error());
            self->failure_->setVisible(!self->state_.error().isEmpty());
        });
}

// Doesn't call back a save already under way; its callback then finds the editor hidden or gone
// and closes nothing.
void TaskEditor::cancel()
{
    if (close_)
        close_();
}

void TaskEditor::keyPressEvent(QKeyEvent* event)
{
    // Ctrl, Alt and Meta combinations are passed on. The keypad flag must be let through, because
    // Enter on the number pad carries it; Shift+Return saves as well.
    if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        // Accepted before closing, so the key doesn't travel on to the sheet, where a dialog has
        // its own use for Escape.
        event->accept();
        cancel();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        save();
        return;
    default:
        // The base class ignores keys it doesn't use, which sends them on to the parent.
        QWidget::keyPressEvent(event);
    }
}

void TaskEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show moves the focus; a later one leaves it on the control that was in use.
    if (focused_)
        return;
    focused_ = true;
    // Once the editor is in its window.
    QTimer::singleShot(0, title_, [title = title_] { title->setFocus(Qt::OtherFocusReason); });
}

} // namespace tirak
