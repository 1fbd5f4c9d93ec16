#pragma once

// A price amount: the number in a semibold face and its unit suffix smaller
// and muted, always read left to right (also in Persian), shrinking to 0.73,
// and further rather than lose its unit, before eliding the number; never
// the unit; "Unavailable" in the muted colour when there is no quote.
// Also the spoken sentence of a price card or row.

#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/market/MarketPriceDisplay.h"

#include <QFont>
#include <QWidget>

namespace tirak {

class MarketAmount : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal minimumScale = 0.73;
    // How far an amount shrinks, past `minimumScale`, to keep its unit whole.
    static constexpr qreal lastResortScale = 0.5;

    MarketAmount(const QString& text, bool available, bool fa, qreal size, QWidget* parent = nullptr);
    void setAmount(const QString& text, bool available);
    // The side the amount sits on: left, or right where the column is trailing.
    void setRightAligned(bool right);

    struct Runs {
        QString number;
        QString unit; // with its leading space; empty when the text has no known unit
        qreal numberSize;
        qreal unitSize;
    };
    // The styled amount: number and unit runs, and their font sizes.
    Runs styledAmount() const;
    // What accessibility and copying see: the amount between U+2066 and U+2069.
    QString isolatedText() const;
    bool available() const { return available_; }
    QString shownText() const;
    // "Unavailable" as drawn at a width: shrunk (to 0.6 at most) before it is elided.
    QString drawnUnavailable(qreal width) const;
    // Where the text is drawn at the current size: its left edge, advance and full height.
    QRectF drawnArea() const;
    // The number and unit (or "Unavailable") as drawn at the current width.
    QString drawnText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The runs as drawn at the current width, and where.
    struct Drawn {
        QString number, unit; // "Unavailable" is the unit run
        QFont numberFont, unitFont;
        qreal x = 0, width = 0;
    };
    Drawn drawn() const;
    qreal naturalWidth() const;
    QFont numberFont(qreal scale) const;
    QFont unitFont(qreal scale) const;
    QFont unavailableFont() const;
    QFont fittedUnavailableFont(qreal width) const;

    QString text_;
    bool available_;
    bool fa_;
    qreal size_;
    bool right_ = false;
    // Measured once per amount.
    mutable qreal natural_ = -1;
};

// The accessibility value of a price card or row.
QString spokenPrice(const MarketPriceDisplay& quote, const MarketInstrument& item, bool fa);

} // namespace tirak
