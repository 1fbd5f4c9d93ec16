// The gold and silver spot answers, and the timestamp reader they share.

#include "FuzzSupport.h"

#include "TirakCore/listed/WorldQuoteSources.h"
#include "TirakCore/rates/GoldSpotFeed.h"
#include "TirakCore/rates/MarketTime.h"

#include <cstdlib>

using namespace tirak;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto bytes = fuzz::text(data, size);
    if (const auto feed = GoldSpotFeed::decode(bytes))
        if (const auto quote = feed->quote())
            // What the rate cache stores of a quote must read back as the same quote.
            if (MetalRate::fromJson(quote->toJson()) != quote) std::abort();
    (void)WorldListedMarkets::parseSilverSpot(bytes, fuzz::now());
    (void)marketISO8601Date(bytes);
    return 0;
}
