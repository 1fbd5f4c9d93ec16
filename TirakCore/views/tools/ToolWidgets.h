#pragma once

// Small pieces shared by the price tools' views: a text that shrinks to fit,
// a circular instrument badge, a capsule key with a text or a drawn glyph.

#include "TirakCore/market/MarketInstrument.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QWidget>

#include <optional>

namespace tirak {

// Light or dark, from the widget's window colour.
bool isDarkPalette(const QWidget& widget);

// One line of plain text aligned to the trailing edge of its box, shrunk
// down to a minimum scale when it does not fit, never wrapped.
class FittedText : public QWidget {
    Q_OBJECT
public:
    FittedText(qreal minScale, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    void setColor(const QColor& color);
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor color_;
    qreal minScale_ = 1;
    Qt::Alignment alignment_ = Qt::AlignRight;
};

// A 23-point circle: the instrument's emblem, or the Iran flag for toman.
class InstrumentBadge : public QWidget {
    Q_OBJECT
public:
    explicit InstrumentBadge(QWidget* parent = nullptr);
    // None: toman.
    void setInstrument(const std::optional<MarketInstrument>& item);
    QSize sizeHint() const override { return {23, 23}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<MarketInstrument> item_;
};

// A keypad key: a capsule with a title or a glyph drawn in vector form.
class CapsuleKey : public QAbstractButton {
    Q_OBJECT
public:
    enum class Glyph { none, deleteLeft, swapVertical, equal };

    CapsuleKey(const QString& title, Glyph glyph, QWidget* parent = nullptr);
    void setColors(const QColor& face, const QColor& fill);

    QSize sizeHint() const override { return {64, 56}; }
    QSize minimumSizeHint() const override { return {40, 56}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph glyph_;
    QColor face_;
    QColor fill_;
};

// The instrument's emblem from the kit's artwork; a disc with its code when
// the bundle has no picture for it.
void paintInstrumentEmblem(QPainter& painter, const QRectF& rect, const MarketInstrument& item, bool dark);
// The Iran flag in a circle with a faint ring, for toman.
void paintTomanBadge(QPainter& painter, const QRectF& rect, const QColor& ring);

} // namespace tirak
