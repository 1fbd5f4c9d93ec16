#pragma once

// The instrument a widget configuration stores: one of 88 declared choices
// whose raw value is a catalogue id. Twelve retired coins still decode from
// stored configurations but are never offered. `WidgetAsset` (the single-price
// widget) and `WidgetMarketInstrument` (the three-price, rotating and clock
// widgets) are the same list under two names.

#include "TirakCore/market/MarketInstrument.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tirak::widgets {

class WidgetInstrumentChoice {
public:
    // All 88 choices in declaration order.
    static std::span<const WidgetInstrumentChoice> allCases();
    // The choice whose raw value equals `raw` exactly (case-sensitive).
    static std::optional<WidgetInstrumentChoice> fromRawValue(std::string_view raw);
    static std::optional<WidgetInstrumentChoice> fromRawValue(const QString& raw);
    // The 76 offered choices, in catalogue order (computed once).
    static const std::vector<WidgetInstrumentChoice>& available();

    static WidgetInstrumentChoice usd();
    static WidgetInstrumentChoice tether();
    static WidgetInstrumentChoice bitcoin();

    std::size_t tag() const { return tag_; }
    std::string_view rawValue() const;
    QString rawText() const { return QString::fromUtf8(rawValue().data(), static_cast<qsizetype>(rawValue().size())); }
    // English display text, also its translation key.
    QString displayText() const;
    // The catalogue instrument; none for the retired coins.
    std::optional<MarketInstrument> instrument() const { return MarketInstrument::fromID(rawValue()); }

    bool operator==(const WidgetInstrumentChoice&) const = default;

private:
    explicit constexpr WidgetInstrumentChoice(std::size_t tag) : tag_(tag) {}
    std::size_t tag_;
};

using WidgetAsset = WidgetInstrumentChoice;
using WidgetMarketInstrument = WidgetInstrumentChoice;

} // namespace tirak::widgets
