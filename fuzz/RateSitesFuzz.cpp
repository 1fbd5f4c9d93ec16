// The two rate sites' documents and the per-dollar currency table.

#include "FuzzSupport.h"

#include "TirakCore/rates/GlobalCurrencyRates.h"
#include "TirakCore/rates/NerkhAraFeed.h"
#include "TirakCore/rates/TehranMarketFeed.h"

using namespace tirak;

// Tries each input as all three documents and, where one is accepted, asks for everything derived
// from it. There is nothing to compare, so only a crash or a sanitizer's report counts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto bytes = fuzz::text(data, size);
    if (const auto feed = NerkhAraFeed::decode(bytes)) {
        (void)feed->rows();
        (void)feed->metals();
        (void)feed->dollarReference();
    }
    if (const auto feed = TehranMarketFeed::decode(bytes)) {
        (void)feed->rows();
        (void)feed->metals();
    }
    // Asks for every known currency, including those the table lacks.
    if (const auto table = GlobalCurrencyRates::decode(bytes))
        for (const FiatCurrency currency : FiatCurrency::allCases()) (void)table->unitPerDollar(currency, fuzz::now());
    (void)nerkhAraTime(bytes);
    return 0;
}
