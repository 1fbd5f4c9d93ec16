#pragma once

// The state and texts of the price calculator of a price detail: an amount
// typed on its keypad converted into toman, or a toman amount into units of
// the instrument, with the rate the caller supplies at each redraw. Amounts
// use Latin digits and "," grouping in both languages.

#include "TirakCore/market/MarketConversionRate.h"
#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/platform/Decimal.h"

#include <optional>
#include <string>
#include <string_view>

namespace tirak {

class MarketCalculatorModel {
public:
    enum class Key { digit, decimalPoint, clearAll, deleteLast, swapDirection, calculate };

    MarketCalculatorModel(MarketInstrument item, bool fa);

    const MarketInstrument& item() const { return item_; }
    bool fa() const { return fa_; }
    bool fromToman() const { return fromToman_; }
    bool perGram() const { return perGram_; }
    bool evaluated() const { return evaluated_; }
    // The typed amount as machine text: ASCII digits and at most one ".".
    const std::string& input() const { return input_; }

    void pressDigit(int digit);
    void pressDecimalPoint();
    void clearAll();
    void deleteLast();
    void swapDirection();
    void calculate();
    // The gold unit of the world ounce; hides the result, keeps the amount.
    void setPerGram(bool perGram);

    // A typed character: a digit of any script, "." or "٫", backspace or
    // delete, return or "=", escape. False when the character means nothing here.
    bool type(char32_t character);

    // Only the world gold ounce offers the troy-ounce/gram choice.
    bool offersGoldUnits() const;

    // The typed amount with "," grouping; a typed point and fraction digits stay as typed.
    std::string groupedInput() const;
    // The converted amount, "—" until calculated or without a usable rate;
    // "≈ " in front for an estimated rate.
    std::string result(const std::optional<MarketConversionRate>& rate) const;
    // "toman" on the toman row; the instrument's quantity unit on the other.
    std::string unitLabel(bool tomanRow) const;
    std::string inputUnit() const { return unitLabel(fromToman_); }
    std::string outputUnit() const { return unitLabel(!fromToman_); }

    // The line under the amounts: no rate, a stale rate, or nothing.
    std::optional<std::string> note(const std::optional<MarketConversionRate>& rate) const;
    static bool isUnavailableNote(const std::optional<MarketConversionRate>& rate) { return !rate.has_value(); }

    // The converted amount as shown: fraction digits by what it counts in,
    // one to five significant digits for a value too small for them.
    std::string format(const Decimal& value) const;

private:
    void startOverIfEvaluated();

    MarketInstrument item_;
    bool fa_ = false;
    bool fromToman_ = false;
    bool perGram_ = false;
    std::string input_ = "0";
    bool evaluated_ = false;
};

} // namespace tirak
