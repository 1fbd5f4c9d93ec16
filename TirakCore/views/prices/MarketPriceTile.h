#pragma once

// The price card (full on the prices page, compact in the panel) and the
// price row of the list layout. Both lay out left to right in both
// languages and assume nothing of the window they sit in: the owner hands in
// the snapshots, the moment and the favourite state, and listens to
// `clicked` (open) and the heart's `toggleRequested`.

#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/market/MarketPriceDisplay.h"
#include "TirakCore/market/MarketSnapshot.h"
#include "TirakCore/rates/FiatSnapshot.h"

#include <QAbstractButton>

#include <QColor>
#include <QImage>
#include <QRectF>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tirak {

class AppearanceSettings;
class MarketAmount;
class MarketArtworkView;
class MarketFavoriteButton;
class Preferences;
class ShrinkingLabel;

// The two published snapshots a card presents from.
struct PriceSnapshots {
    MarketSnapshot crypto;
    FiatSnapshot fiat;
};

class MarketPriceTile : public QAbstractButton {
    Q_OBJECT
public:
    struct Measures {
        int height, radius, headingSpacing, artwork;
        qreal nameSize;
        int columnSpacing, columnTrailing;
        qreal lineSize, amountSize;
        int padH, padTop, padBottom;
        double fillOpacity;
    };
    static const Measures& measures(bool compact);

    MarketPriceTile(MarketInstrument item, std::shared_ptr<const PriceSnapshots> prices, Date now, bool fa,
                    bool compact, Preferences& defaults, AppearanceSettings& appearance, QWidget* parent = nullptr);

    void setPrices(std::shared_ptr<const PriceSnapshots> prices);
    void setNow(Date now);
    const MarketInstrument& item() const { return item_; }
    // Worked out afresh from the snapshots at the moment given.
    const MarketPriceDisplay& quote() const { return quote_; }
    bool isCompact() const { return compact_; }
    bool showsArtworkBackdrop() const;
    // Makes the backdrop its next paint draws at its size and measures where
    // its texts need paper over it, for a card made ahead of showing.
    void prepare();
    QString spokenValue() const;
    static QString hint(bool fa);

    // None in the compact form.
    MarketFavoriteButton* favoriteButton() const { return favorite_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void present();
    void restyle();
    // Each text and the heart as drawn, with the ink it is drawn in.
    std::vector<std::pair<QRectF, QColor>> inkedAreas(bool dark) const;
    std::optional<QImage> backdrop(bool dark, qreal ratio) const;
    // The areas that need the card's paper over `layer`: measuring reads the
    // picture's pixels, so the answer is kept while the picture, the texts'
    // places and their inks stay the same.
    const std::vector<QRectF>& scrimsOver(const QImage& layer, qreal ratio, bool dark);

    MarketInstrument item_;
    std::shared_ptr<const PriceSnapshots> prices_;
    Date now_;
    bool fa_;
    bool compact_;
    Preferences& defaults_;
    AppearanceSettings& appearance_;
    MarketPriceDisplay quote_;

    ShrinkingLabel* name_ = nullptr;
    ShrinkingLabel* unit_ = nullptr;
    ShrinkingLabel* change_ = nullptr;
    MarketAmount* amount_ = nullptr;
    ShrinkingLabel* secondary_ = nullptr;
    MarketFavoriteButton* favorite_ = nullptr;

    struct ScrimsMeasured {
        qint64 layer = 0;
        qreal ratio = 0;
        QColor base;
        std::vector<std::pair<QRectF, QColor>> inked;

        bool operator==(const ScrimsMeasured&) const = default;
    };
    ScrimsMeasured scrimsMeasured_;
    std::vector<QRectF> scrims_;
};

class MarketPriceRow : public QWidget {
    Q_OBJECT
public:
    MarketPriceRow(MarketInstrument item, MarketPriceDisplay quote, bool fa, QWidget* parent = nullptr);

    void setQuote(MarketPriceDisplay quote);
    const MarketInstrument& item() const { return item_; }
    const MarketPriceDisplay& quote() const { return quote_; }
    QAbstractButton* button() const { return button_; }
    MarketFavoriteButton* favoriteButton() const { return favorite_; }

Q_SIGNALS:
    void clicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    void present();
    void restyle();
    // Each text and the heart as drawn, with the ink it is drawn in.
    std::vector<std::pair<QRectF, QColor>> inkedAreas(bool dark) const;

    MarketInstrument item_;
    MarketPriceDisplay quote_;
    bool fa_;
    QAbstractButton* button_ = nullptr;
    MarketAmount* amount_ = nullptr;
    ShrinkingLabel* secondary_ = nullptr;
    ShrinkingLabel* change_ = nullptr;
    ShrinkingLabel* name_ = nullptr;
    ShrinkingLabel* unit_ = nullptr;
    MarketFavoriteButton* favorite_ = nullptr;
};

} // namespace tirak
