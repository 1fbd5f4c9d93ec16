#pragma once

// A popover attached to a widget's bounds: a frameless popup placed under
// its anchor (above when there is no room below), aligned to the anchor's
// leading edge, closed by a click outside or Escape.

#include <QFrame>
#include <QPointer>

namespace tirak {

class AnchoredPopover : public QFrame {
    Q_OBJECT
public:
    explicit AnchoredPopover(QWidget* anchor);

    // Places the popover against the anchor and shows it.
    void present();
    // Where the popover goes for its size, in global coordinates, within `screen`.
    static QPoint placement(const QRect& anchorGlobal, const QSize& size, const QRect& screen, bool rightToLeft);

Q_SIGNALS:
    void closed();

protected:
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> anchor_;
};

} // namespace tirak
