#pragma once

// Small decorative widgets over the kit's painters, for layouts that want a
// widget rather than a paint call: an instrument's emblem, a sidebar glyph
// and a price card's backdrop. None takes clicks or focus, and none is
// announced by accessibility (the surrounding view names the thing).

#include "TirakCore/kit/NavigationGlyph.h"
#include "TirakCore/kit/PriceBackdropStyle.h"
#include "TirakCore/market/MarketInstrument.h"

#include <QWidget>

#include <optional>

namespace tirak {

class AppearanceSettings;
class Preferences;

class MarketArtworkView : public QWidget {
    Q_OBJECT
public:
    MarketArtworkView(MarketInstrument item, int diameter, QWidget* parent = nullptr);
    void setItem(MarketInstrument item);
    QSize sizeHint() const override { return {diameter_, diameter_}; }
    // Makes the emblem its next paint draws, for a view made ahead of showing.
    void prepare() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MarketInstrument item_;
    int diameter_;
};

// Tinted with the palette's text colour, or with `setColor`.
class NavigationIconView : public QWidget {
    Q_OBJECT
public:
    NavigationIconView(NavigationGlyph glyph, bool selected, QWidget* parent = nullptr);
    void setSelected(bool selected);
    void setColor(std::optional<QColor> color);
    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NavigationGlyph glyph_;
    bool selected_;
    std::optional<QColor> color_;
};

// Fills its whole rectangle; place it under a card's content. Follows
// "appearance.simplePriceCards", its palette's light or dark, and the
// desktop's transparency and contrast wishes.
class PriceBackdropView : public QWidget {
    Q_OBJECT
public:
    PriceBackdropView(MarketInstrument item, BackdropLayout layout, bool monochrome, bool forWidget,
                      Preferences& defaults, AppearanceSettings& appearance, QWidget* parent = nullptr);
    void setItem(MarketInstrument item);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MarketInstrument item_;
    BackdropLayout layout_;
    bool monochrome_;
    bool forWidget_;
    Preferences& defaults_;
    AppearanceSettings& appearance_;
};

} // namespace tirak
