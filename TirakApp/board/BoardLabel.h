#pragma once

// Plain text of the board in one of the palette's text colours, read again
// whenever the palette changes, so a switch of appearance recolours it.

#include <QLabel>

namespace tirak {

enum class BoardInk { ink, muted, jade, holiday };

class BoardLabel : public QLabel {
    Q_OBJECT
public:
    BoardLabel(const QString& text, const QFont& font, BoardInk ink, QWidget* parent = nullptr);

    void setInk(BoardInk ink);

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    BoardInk ink_;
};

QColor boardInkColor(BoardInk ink, bool dark);

} // namespace tirak
