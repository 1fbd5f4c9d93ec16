#include "TirakApp/note/EditorPlaceholder.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace tirak {

EditorPlaceholder::EditorPlaceholder(QPlainTextEdit* editor) : QLabel(editor->viewport()), editor_(editor)
{
    setObjectName(editor->objectName() + QStringLiteral(".placeholder"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // On the editor's viewport a label would take the typed text's role (Text)
    // from the viewport's Base background; the hint keeps its own colour.
    setForegroundRole(QPalette::WindowText);
    setAccessibleName({}); // the editor already says it
    editor->viewport()->installEventFilter(this);
    connect(editor->document(), &QTextDocument::contentsChanged, this, &EditorPlaceholder::sync);
    sync();
}

void EditorPlaceholder::sync()
{
    QPalette editorPalette = editor_->palette();
    QColor hint = editorPalette.color(QPalette::PlaceholderText);
    if (hint.alpha() > 0) {
        // The editor keeps its placeholder text (for assistive technologies) but no longer draws it.
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, hint);
        setPalette(palette);
        editorPalette.setColor(QPalette::PlaceholderText, Qt::transparent);
        editor_->setPalette(editorPalette);
    }
    setFont(editor_->font());
    const bool rightToLeft = editor_->layoutDirection() == Qt::RightToLeft;
    setLayoutDirection(editor_->layoutDirection());
    setAlignment((rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignTop);
    setText(editor_->placeholderText());
    const int margin = qRound(editor_->document()->documentMargin());
    setGeometry(editor_->viewport()->rect().adjusted(margin, margin, -margin, -margin));
    setVisible(editor_->document()->isEmpty() && !text().isEmpty());
}

bool EditorPlaceholder::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == editor_->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange))
        sync();
    return QLabel::eventFilter(watched, event);
}

} // namespace tirak
