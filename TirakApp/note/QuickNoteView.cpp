/*
 * Keeps a plain-text editor and a QuickNote equal in both directions. An edit travels from the
 * document's contentsChange signal through editorChanged into the note, which schedules the write;
 * a change made elsewhere comes back through textChanged and applyNote. Two checks stop them from
 * echoing each other: applying_ marks edits made by this code, and equal texts are left alone. A
 * language switch and the failure message change the widgets without touching the note. Showing
 * and hiding the page control the focus and the undo history.
 */
#include "TirakApp/note/QuickNoteView.h"

#include "TirakApp/note/EditorPlaceholder.h"
#include "TirakApp/note/QuickNote.h"
#include "TirakApp/style/DesktopSurfaces.h"
#include "TirakApp/style/SurfaceLook.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QFrame>
#include <QHideEvent>
#include <QLabel>
#include <QLocale>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>
#include <QTimer>
#include <QVBoxLayout>

namespace tirak {

namespace {

// True while an input method is composing in the editor: the page leaves its text alone then.
bool composing(const QPlainTextEdit& editor)
{
    // Uncommitted input-method text lives in the layout of the cursor's block, not in the
    // document, so toPlainText() does not contain it and this one block is enough to look at.
    const QTextBlock block = editor.textCursor().block();
    return block.isValid() && block.layout() && !block.layout()->preeditAreaText().isEmpty();
}

} // namespace

QuickNoteView::QuickNoteView(QuickNote& note, bool persian, QWidget* parent)
    : QWidget(parent), note_(&note), persian_(persian)
{
    setObjectName(QStringLiteral("quickNote"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 0, 18, 13);
    layout->setSpacing(0);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    layout->addWidget(divider);

    auto* card = new ScenicGlass(11, 16, this);
    editor_ = new QPlainTextEdit;
    editor_->setObjectName(QStringLiteral("quickNoteEditor"));
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    editor_->setTabChangesFocus(false);
    editor_->document()->setDocumentMargin(2);
    editor_->viewport()->setAutoFillBackground(false);
    editor_->setAutoFillBackground(false);
    editor_->setBackgroundVisible(false);
    editor_->setUndoRedoEnabled(true);
    card->setContent(editor_);
    layout->addWidget(card, 1);
    failure_ = new QLabel(this);
    failure_->setObjectName(QStringLiteral("quickNote.saveFailure"));
    failure_->setTextFormat(Qt::PlainText);
    failure_->setWordWrap(true);
    failure_->setContentsMargins(0, 6, 0, 0);
    layout->addWidget(failure_);

    const bool dark = SurfaceLook::current().dark;
    QPalette palette = editor_->palette();
    // Transparent base and window colours let the glass card show through the editor.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    palette.setColor(QPalette::Text, TirakColors::ink(dark));
    palette.setColor(QPalette::PlaceholderText, TirakColors::muted(dark));
    palette.setColor(QPalette::Highlight, TirakColors::jade(dark));
    editor_->setPalette(palette);
    placeholder_ = new EditorPlaceholder(editor_);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::WindowText, TirakColors::line(dark));
    divider->setPalette(dividerPalette);
    QPalette failurePalette = failure_->palette();
    failurePalette.setColor(QPalette::WindowText, TirakColors::holiday(dark));
    failure_->setPalette(failurePalette);

    // applyLanguage dereferences editor_ and failure_, so both are built by now. The first text is
    // loaded before contentsChange is connected; opening the page therefore does not count as
    // typing.
    applyLanguage();
    applyNote();
    connect(editor_->document(), &QTextDocument::contentsChange, this, &QuickNoteView::editorChanged);
    connect(&note, &QuickNote::textChanged, this, [this] { applyNote(); });
    connect(&note, &QuickNote::saveFailureChanged, this, &QuickNoteView::applyFailure);
}

void QuickNoteView::setPersian(bool persian)
{
    if (persian == persian_)
        return;
    persian_ = persian;
    applyLanguage();
}

void QuickNoteView::applyLanguage()
{
    // The new font and text option lay the document out again. The flag keeps editorChanged from
    // taking any change reported meanwhile for typing.
    applying_ = true;
    setLayoutDirection(persian_ ? Qt::RightToLeft : Qt::LeftToRight);
    setLocale(QLocale(persian_ ? QStringLiteral("fa_IR") : QStringLiteral("en_US")));
    editor_->setFont(TirakFonts::editorFont(15, persian_));
    QTextOption option = editor_->document()->defaultTextOption();
    option.setTextDirection(persian_ ? Qt::RightToLeft : Qt::LeftToRight);
    // Without AlignAbsolute Qt mirrors left and right in a right-to-left layout, and the Persian
    // text would end up on the left.
    option.setAlignment(persian_ ? (Qt::AlignRight | Qt::AlignAbsolute) : (Qt::AlignLeft | Qt::AlignAbsolute));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    editor_->document()->setDefaultTextOption(option);
    editor_->setPlaceholderText(persian_ ? QStringLiteral("یادداشتی بنویسید…") : QStringLiteral("Write a note…"));
    if (placeholder_) placeholder_->sync();
    editor_->setAccessibleName(persian_ ? QStringLiteral("یادداشت سریع") : QStringLiteral("Quick note"));
    const QString help = persian_ ? QStringLiteral("ذخیرهٔ خودکار روی این رایانه")
                                  : QStringLiteral("Autosaves on this computer");
    editor_->setToolTip(help);
    editor_->setAccessibleDescription(help);
    failure_->setFont(TirakFonts::font(TextStyle::caption, persian_));
    // The failure text depends on the language too, so a message already on screen is worded
    // again.
    applyFailure();
    applying_ = false;
}

void QuickNoteView::applyFailure()
{
    // note_ is a QPointer and turns null when the note is destroyed first; the label is then
    // hidden.
    const bool failed = note_ && note_->saveFailure();
    failure_->setVisible(failed);
    if (!failed)
        return;
    failure_->setText(QuickNote::saveFailureText(persian_));
    failure_->setToolTip(QString::fromStdString(note_->saveFailure()->message));
}

void QuickNoteView::applyNote()
{
    if (!note_ || composing(*editor_))
        return;
    // setPlainText resets the cursor and the undo history, so it runs only for a real difference.
    // This also ends the round trip when the note reports text that was just typed here.
    if (editor_->toPlainText() == note_->text())
        return;
    applying_ = true;
    editor_->setPlainText(note_->text());
    applying_ = false;
}

void QuickNoteView::editorChanged(int position, int removed, int added)
{
    Q_UNUSED(position);
    // Skips edits made by this class and signals that neither removed nor added characters.
    if (applying_ || !note_ || (removed == 0 && added == 0))
        return;
    const QString text = editor_->toPlainText();
    if (text == note_->text())
        return;
    if (note_->setText(text)) {
        // Over the size limit: drop the tail as an edit of its own, so undo still works.
        const int keep = int(note_->text().size());
        // Queued, because contentsChange is emitted while the document is still handling the edit.
        // With plain ASCII, 1,048,581 characters give a keep of 1,048,576, and the last 5 go once
        // the event loop runs. The length is checked again there since the text may have become
        // shorter by then. applying_ keeps the cut from being sent to the note, which already
        // holds the short text.
        QMetaObject::invokeMethod(
            this,
            [this, keep] {
                if (editor_->toPlainText().size() <= keep)
                    return;
                applying_ = true;
                QTextCursor cursor(editor_->document());
                cursor.setPosition(keep);
                cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
                cursor.removeSelectedText();
                applying_ = false;
            },
            Qt::QueuedConnection);
    }
}

void QuickNoteView::hideEvent(QHideEvent* event)
{
    // Switching to another tab hides this page while its window stays visible. When the panel
    // itself hides, window() is already invisible, and a spontaneous hide comes from the window
    // system; both keep the history.
    QWidget::hideEvent(event);
    // Leaving the note tab ends its undo history; hiding the whole panel keeps it.
    if (!event->spontaneous() && window()->isVisible())
        editor_->document()->clearUndoRedoStacks();
}

void QuickNoteView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Opening the note tab puts the cursor in the note at once.
    QPointer<QPlainTextEdit> editor(editor_);
    // The zero timer waits until the show has been handled. By then the editor may be gone or
    // hidden again, hence the guarded pointer and the visibility check.
    QTimer::singleShot(0, this, [editor] {
        if (editor && editor->window() && editor->isVisible())
            editor->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace tirak
