// The rate site's yearly archive of daily prices.

#include "FuzzSupport.h"

#include "TirakCore/portfolio/MarketYearArchive.h"
#include "TirakCore/portfolio/PortfolioHistorySource.h"

using namespace tirak;

// Reads the bytes directly as an archive, then through the history source for one year over a wide
// range of days.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto bytes = fuzz::text(data, size);
    (void)MarketYearArchive::decode(bytes);
    (void)PortfolioHistorySource::archive(1404).decode(bytes, 0, 47'482);
    return 0;
}
