#pragma once

// The heart that adds an instrument to the favourites or removes it. The
// owner keeps the favourites: it hands in whether the instrument is one and
// does the toggling on `toggleRequested`.

#include "TirakCore/market/MarketInstrument.h"

#include <QAbstractButton>
#include <QIcon>
#include <QPainterPath>

namespace tirak {

// The heart drawn in a box, outlined or filled; also as an icon.
QPainterPath heartPath(const QRectF& box);
QIcon heartIcon(const QColor& color, bool filled, int side);

class MarketFavoriteButton : public QAbstractButton {
    Q_OBJECT
public:
    MarketFavoriteButton(MarketInstrument item, bool fa, QWidget* parent = nullptr);

    void setFavorite(bool on);
    bool isFavorite() const { return on_; }
    QString actionText() const;

    QSize sizeHint() const override { return {29, 29}; }

Q_SIGNALS:
    void toggleRequested(const tirak::MarketInstrument& item);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void describe();

    MarketInstrument item_;
    bool fa_;
    bool on_ = false;
};

} // namespace tirak
