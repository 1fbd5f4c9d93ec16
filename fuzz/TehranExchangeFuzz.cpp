// The Tehran exchange's data archive (board CSV, index JSON) and its live answers.

#include "FuzzSupport.h"

#include "TirakCore/listed/TehranArchive.h"
#include "TirakCore/listed/TehranLiveEndpoints.h"

using namespace tirak;

// Runs all the readers on the same bytes, each independent of whether the others accept them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto bytes = fuzz::text(data, size);
    const Date now = fuzz::now();
    (void)IranListedMarkets::decodeBoardArchive(bytes, now);
    (void)IranListedMarkets::decodeIndexArchive(bytes, now);
    (void)IranListedMarkets::decodeTrade(bytes, now);
    // Without a date in the input a fixed one is used, so the index reader is still reached.
    const auto marketDate = IranListedMarkets::decodeMarketDate(bytes);
    (void)IranListedMarkets::decodeIndices(bytes, marketDate.value_or(20250605), now);
    (void)IranListedMarkets::decodeIndexHistory(bytes, now);
    return 0;
}
