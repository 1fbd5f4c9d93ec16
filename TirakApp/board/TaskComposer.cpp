/*
 * Provides the lane's title field with one button that either cancels or adds. Each change of the
 * text runs draftChanged, which gives the button its current meaning; Return and the button lead
 * to add(). That hands the trimmed title to TaskWrites with two callbacks, one closing the
 * composer and one ending the adding_ lock and showing an error in the compact form. Escape is
 * caught by an event filter on the field. The caret helper here also serves the task editor's
 * title.
 */
#include "TirakApp/board/TaskComposer.h"

#include "TirakApp/board/BoardLabel.h"
#include "TirakApp/board/BoardSurface.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/style/SurfaceLook.h"
#include "TirakApp/tasks/TaskWrites.h"
#include "TirakCore/views/kit/ArtworkPainters.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tirak {
namespace {

constexpr qreal composerRadius = 7;

// The field's row on its surface, with the jade border.
class ComposerRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Painted from the bottom up: fill, outline, then the jade line on top.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const SurfaceLook look = SurfaceLook::current();
        const BoardSurfaceStyle style{TirakColors::paper(look.dark), 0.75, composerRadius};
        const QRectF box(rect());
        paintBoardSurfaceFill(painter, box, style, look.reduceTransparency);
        paintBoardSurfaceOutline(painter, box, style, look.dark, look.increasedContrast);
        QColor border = TirakColors::jade(look.dark);
        // Scales the colour's own alpha instead of replacing it: 1.0 becomes 0.7, and 0.5 becomes
        // 0.35.
        border.setAlphaF(border.alphaF() * 0.7);
        painter.setPen(QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        // A pen of width 1 is centred on its path, so the path is moved in by half: at the left
        // edge it runs at 0.5 and covers 0 to 1, inside the widget. The radius shrinks by the same
        // half, from 7 to 6.5, to keep the corners parallel.
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), composerRadius - 0.5, composerRadius - 0.5);
    }
};

// Takes both events that Qt sends for one key: the ShortcutOverride that asks whether a widget
// wants it, and the KeyPress itself. The type is checked first because the cast is valid only for
// key events. Shift+Escape and other combinations don't match.
bool isEscape(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
}

} // namespace

void keepEmptyCaretLeading(QLineEdit& field)
{
    const auto align = [&field] {
        const bool rightToLeft = field.isRightToLeft() && field.text().isEmpty();
        // Without AlignAbsolute, Qt treats left as the leading side and may mirror it; with it,
        // right is the physical right. An empty Persian field is thus pinned right, and the first
        // typed letter brings back the leading alignment.
        field.setAlignment((rightToLeft ? Qt::AlignRight | Qt::AlignAbsolute : Qt::AlignLeft) | Qt::AlignVCenter);
    };
    // Neither the signal nor the event reports the state the field is already in.
    align();
    QObject::connect(&field, &QLineEdit::textChanged, &field, align);
    // The direction arrives with the parent the field is put in.
    class DirectionWatch final : public QObject {
    public:
        // The field is the parent, so the watch is deleted with it and its reference to the field
        // lasts long enough.
        DirectionWatch(QLineEdit& field, std::function<void()> align) : QObject(&field), align_(std::move(align))
        {
            field.installEventFilter(this);
        }
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::LayoutDirectionChange)
                align_();
            // Only listens; the field still handles the event itself.
            return false;
        }

    private:
        std::function<void()> align_;
    };
    new DirectionWatch(field, align);
}

TaskComposer::TaskComposer(AppState& state, TaskColumn column, bool compact, std::function<void()> close,
                           QWidget* parent)
    : QWidget(parent), state_(state), column_(column), compact_(compact), close_(std::move(close))
{
    setObjectName(QStringLiteral("board.composer"));
    const bool fa = state.fa();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);

    row_ = new ComposerRow(this);
    auto* row = new QHBoxLayout(row_);
    row->setSpacing(4);
    // 8 on the leading side, 3 on the trailing one; the layout mirrors in Persian.
    row->setContentsMargins(8, 5, 3, 5);

    field_ = new QLineEdit(row_);
    field_->setObjectName(QStringLiteral("board.composer.field"));
    field_->setFrame(false);
    field_->setPlaceholderText(fa ? QStringLiteral("عنوان کار") : QStringLiteral("Task title"));
    field_->setFont(TirakFonts::font(12, QFont::Normal, fa));
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                              .arg(TirakColors::ink(SurfaceLook::current().dark).name(QColor::HexArgb)));
    field_->setAccessibleName((fa ? QStringLiteral("کار جدید در ") : QStringLiteral("New task in ")) +
                              laneTitle(column, fa));
    // While typing, the field has the focus and gets the keys first, so Escape has to be caught
    // there.
    field_->installEventFilter(this);
    keepEmptyCaretLeading(*field_);
    connect(field_, &QLineEdit::textChanged, this, &TaskComposer::draftChanged);
    connect(field_, &QLineEdit::returnPressed, this, &TaskComposer::add);
    row->addWidget(field_, 1);

    submit_ = new QToolButton(row_);
    submit_->setObjectName(QStringLiteral("board.composer.submit"));
    submit_->setAutoRaise(true);
    submit_->setFixedSize(20, 20);
    // A click leaves the focus in the field, so typing can go on after a failed add.
    submit_->setFocusPolicy(Qt::NoFocus);
    submit_->setCursor(Qt::PointingHandCursor);
    submit_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(submit_, &QToolButton::clicked, this, [this] {
        // The same isEmpty test as in draftChanged, so the click does what the icon shows. With
        // spaces alone it calls add(), which returns at once.
        if (field_->text().isEmpty()) {
            if (close_)
                close_();
        } else {
            add();
        }
    });
    row->addWidget(submit_);
    outer->addWidget(row_);

    failure_ = new BoardLabel({}, TirakFonts::font(TextStyle::caption, fa), BoardInk::holiday, this);
    failure_->setObjectName(QStringLiteral("board.composer.failure"));
    failure_->setWordWrap(true);
    failure_->hide();
    outer->addWidget(failure_);
    // Last, because it needs submit_ to exist; gives the button its cancel form for the empty
    // field.
    draftChanged();
}

QString TaskComposer::failure() const
{
    return failure_->isHidden() ? QString() : failure_->text();
}

void TaskComposer::draftChanged()
{
    const bool fa = state_.fa();
    // Spaces alone count as text here: the button offers to add (which then does nothing).
    const bool empty = field_->text().isEmpty();
    submit_->setIcon(symbolIcon(empty ? "symbol-xmark" : "symbol-return", TirakColors::ink(SurfaceLook::current().dark), 13));
    submit_->setIconSize(QSize(13, 13));
    submit_->setAccessibleName(empty ? (fa ? QStringLiteral("انصراف") : QStringLiteral("Cancel"))
                                     : (fa ? QStringLiteral("افزودن کار") : QStringLiteral("Add task")));
    submit_->setToolTip(submit_->accessibleName());
}

void TaskComposer::add()
{
    const QString title = field_->text().trimmed();
    // A second Return while the first write is under way would otherwise add the task twice.
    if (title.isEmpty() || adding_)
        return;
    // Set before the write is asked for, so the lock also holds if a callback comes back straight
    // away.
    adding_ = true;
    // The composer may be gone by the time the write is done.
    QPointer<TaskComposer> self(this);
    TaskWrites(state_).add(
        title.toStdString(), column_, std::nullopt,
        [self](const BoardTask&) {
            // Not once closed: the board may show another composer by now.
            if (self && !self->isHidden() && self->close_)
                self->close_();
        },
        [self](bool added) {
            if (!self)
                return;
            // Released after a failure too, so the title, still in the field, can be sent again.
            self->adding_ = false;
            // The wide board shows no message here; only the compact one goes on.
            if (added || !self->compact_)
                return;
            self->failure_->setText(self->state_.error());
            self->failure_->setVisible(!self->state_.error().isEmpty());
        });
}

void TaskComposer::showEvent(QShowEvent* event)
{
    // The field is the timer's context object, so the call is dropped if the field is deleted
    // before it runs. Every show, not just the first, puts the focus back here.
    QWidget::showEvent(event);
    // Once the field is in its window, so typing can start at once.
    QTimer::singleShot(0, field_, [field = field_] { field->setFocus(Qt::OtherFocusReason); });
}

bool TaskComposer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field_ && isEscape(event)) {
        // Claimed before any shortcut or the panel's own Escape sees it.
        event->accept();
        // One press can arrive as ShortcutOverride and then KeyPress. Both are swallowed, but only
        // the second closes, so close_ runs once.
        if (event->type() == QEvent::KeyPress && close_)
            close_();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tirak
