// Exchange order books, market lists and the Nobitex market status.

#include "FuzzSupport.h"

#include "TirakCore/market/NobitexFeed.h"
#include "TirakCore/market/OrderBook.h"
#include "TirakCore/market/TabdealFeed.h"
#include "TirakCore/market/WallexFeed.h"

using namespace tirak;

// Offers the same bytes to every reader, whatever exchange they resemble, and turns what is
// accepted into quotes. Results are dropped: a run fails only by crashing or by a sanitizer's
// report.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto bytes = fuzz::text(data, size);
    const Date checked = fuzz::now();

    const auto status = NobitexFeed::decodeStatus(bytes);
    if (const auto books = NobitexFeed::decodeBooks(bytes)) {
        for (const auto& [asset, book] : *books) (void)NobitexFeed::quote(asset, book, checked);
        // Needs one input that passes both the status and the book reader, which is why the status
        // is decoded first and kept.
        if (status) (void)NobitexFeed::quotes(*status, *books, checked);
    }
    if (const auto book = OrderBook::decode(bytes)) {
        (void)book->minimumAsk();
        (void)TabdealFeed::quote(CryptoAsset::btc, *book, checked);
    }
    (void)TabdealFeed::decodeMarkets(bytes);
    if (const auto markets = WallexFeed::decodeMarkets(bytes)) (void)WallexFeed::quotes(*markets, checked);
    const auto book = WallexFeed::decodeBook(bytes);
    // decodeBook returns one of several alternatives; only a decoded book goes on to a quote.
    if (const auto* decoded = std::get_if<WallexFeed::Book>(&book)) (void)WallexFeed::bookQuote(CryptoAsset::btc, *decoded, checked);
    return 0;
}
