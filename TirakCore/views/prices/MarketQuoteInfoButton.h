#pragma once

// The "i" button whose popover says when a price was checked and quoted,
// what its change is measured against and why it may be old.

#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/market/MarketPriceDisplay.h"
#include "TirakCore/storage/SetAsideFiles.h"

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
    // The copies of the saved rates, and of the saved crypto prices, set aside
    // as unreadable (see quoteInfoRows); none while they were read.
    void setUnreadableRates(std::optional<SetAsideFile> copy) { unreadableRates_ = std::move(copy); }
    void setUnreadablePrices(std::optional<SetAsideFile> copy) { unreadablePrices_ = std::move(copy); }
    bool isPresented() const;
    // The open popover, none while closed.
    AnchoredPopover* popover() const;
    // The popover a click presents, made but not shown (for pictures of it).
    AnchoredPopover* makePopover();

    QSize sizeHint() const override { return {31, 31}; }

Q_SIGNALS:
    // The popover's row saying the saved rates or prices were set aside
    // (QuoteInfoRow::Kind::unreadableRates or unreadablePrices) was on screen:
    // `copy` is the one the popover was made for.
    void unreadableShown(const SetAsideFile& copy);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void present();

    MarketInstrument item_;
    MarketPriceDisplay quote_;
    std::optional<Date> checkedAt_;
    Date now_;
    bool fa_;
    std::optional<SetAsideFile> unreadableRates_;
    std::optional<SetAsideFile> unreadablePrices_;
    QPointer<AnchoredPopover> popover_;
};

} // namespace tirak
