#pragma once

// The hint of an empty plain-text editor, drawn on the reading side of the
// editor's own direction. QPlainTextEdit draws its placeholder by the
// application's direction instead, so a Persian hint would sit on the left:
// the editor's own drawing is made invisible and this label, on its
// viewport, shows the same text.

#include <QLabel>

class QPlainTextEdit;

namespace tirak {

class EditorPlaceholder : public QLabel {
    Q_OBJECT
public:
    explicit EditorPlaceholder(QPlainTextEdit* editor);

    // Takes the editor's placeholder text, colour, font and direction again.
    void sync();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* editor_;
};

} // namespace tirak
