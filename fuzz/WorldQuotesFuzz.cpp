// The world quote sources and the rate site's commodity bulletin.

#include "FuzzSupport.h"

#include "TirakCore/listed/CommodityBulletin.h"
#include "TirakCore/listed/WorldListedFeed.h"
#include "TirakCore/listed/WorldQuoteSources.h"

using namespace tirak;

// Passes the same bytes to each reader with a fixed time, so a result depends on the input alone.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto bytes = fuzz::text(data, size);
    const Date now = fuzz::now();
    (void)WorldListedMarkets::parseBoard(bytes, now);
    (void)WorldListedMarkets::parseSecondaryBoard(bytes, now);
    // The reader takes the symbol as an argument, so the bytes are read again for each one.
    for (const auto& [symbol, assetClass] : WorldListedMarkets::nasdaqSymbols())
        (void)WorldListedMarkets::parseNasdaq(bytes, symbol, now);
    (void)WorldListedMarkets::commodityBulletin(bytes, now);
    (void)WorldListedMarkets::timestamp(bytes);
    return 0;
}
