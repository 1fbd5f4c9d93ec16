#pragma once

// The "i" button whose popover says when a price was checked and quoted,
// what its change is measured against and why it may be old.

#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/market/MarketPriceDisplay.h"

#include <QAbstractButton>
#include <QPointer>

#include <optional>
#include <vector>

namespace tirak {

class AnchoredPopover;

struct QuoteInfoRow {
    enum class Kind {
        title,
        lastCheck,
        quoteTime,
        change,
        bestAsk,
        note,
        delayedConversion,
        status,
        unreadableRates,
        unreadablePrices,
    };
    Kind kind;
    QString label; // empty for a plain text row
    QString text;

    bool operator==(const QuoteInfoRow&) const = default;
};

// The popover's rows, in order, each only when it applies (the best-ask row
// only beside a price). `ratesUnreadable`: the saved rates could not be read
// and were set aside, which a rate's popover says; `pricesUnreadable`: the
// same of the crypto assets' prices, saved apart from the rates, which a
// crypto asset's popover says.
std::vector<QuoteInfoRow> quoteInfoRows(const MarketInstrument& item, const MarketPriceDisplay& quote,
                                        std::optional<Date> checkedAt, bool fa, bool ratesUnreadable = false,
                                        bool pricesUnreadable = false);

class MarketQuoteInfoButton : public QAbstractButton {
    Q_OBJECT
public:
    MarketQuoteInfoButton(MarketInstrument item, MarketPriceDisplay quote, std::optional<Date> checkedAt, Date now,
                          bool fa, QWidget* parent = nullptr);

    void setQuote(MarketPriceDisplay quote, std::optional<Date> checkedAt, Date now);
    // Whether the saved rates, and the saved crypto prices, could not be read (see quoteInfoRows).
    void setRatesUnreadable(bool unreadable) { ratesUnreadable_ = unreadable; }
    void setPricesUnreadable(bool unreadable) { pricesUnreadable_ = unreadable; }
    bool isPresented() const;
    // The open popover, none while closed.
    AnchoredPopover* popover() const;
    // The popover a click presents, made but not shown (for pictures of it).
    AnchoredPopover* makePopover();

    QSize sizeHint() const override { return {31, 31}; }

Q_SIGNALS:
    // The popover's row saying the saved rates or prices were set aside
    // (QuoteInfoRow::Kind::unreadableRates or unreadablePrices) was on screen.
    void unreadableShown(QuoteInfoRow::Kind kind);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void present();

    MarketInstrument item_;
    MarketPriceDisplay quote_;
    std::optional<Date> checkedAt_;
    Date now_;
    bool fa_;
    bool ratesUnreadable_ = false;
    bool pricesUnreadable_ = false;
    QPointer<AnchoredPopover> popover_;
};

} // namespace tirak
