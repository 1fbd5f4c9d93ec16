#pragma once

// The note tab of the status panel: the quick note in a plain-text editor on
// a glass card, with its own undo history, written out as it is typed.

#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace tirak {

class EditorPlaceholder;
class QuickNote;

class QuickNoteView : public QWidget {
    Q_OBJECT
public:
    explicit QuickNoteView(QuickNote& note, bool persian, QWidget* parent = nullptr);

    // Re-applies font, direction, alignment and the accessibility texts; the text stays.
    void setPersian(bool persian);
    bool persian() const { return persian_; }

    QPlainTextEdit* editor() const { return editor_; }
    // Says that the note could not be saved; hidden while saving works.
    QLabel* saveFailure() const { return failure_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void applyLanguage();
    void applyFailure();
    void applyNote();
    void editorChanged(int position, int removed, int added);

    QPointer<QuickNote> note_;
    QPlainTextEdit* editor_ = nullptr;
    QLabel* failure_ = nullptr;
    EditorPlaceholder* placeholder_ = nullptr;
    bool persian_ = false;
    bool applying_ = false;
};

} // namespace tirak
