// Price-history answers: the history server's series, exchange candles and
// the world gold history, as the portfolio history reads them.

#include "FuzzSupport.h"

#include "TirakCore/history/MarketHistorySeries.h"
#include "TirakCore/portfolio/CandleHistory.h"
#include "TirakCore/portfolio/GoldHistory.h"
#include "TirakCore/portfolio/PortfolioHistorySource.h"

using namespace tirak;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto bytes = fuzz::text(data, size);
    (void)MarketHistorySeries::decode(bytes);
    (void)CandleHistory::decode(bytes);
    if (const auto history = GoldHistory::decode(bytes)) (void)history->isDailyDollarOunce();
    // Every day from 1970 to 2100.
    for (const auto& source : {PortfolioHistorySource::candles(CryptoAsset::btc),
                               PortfolioHistorySource::candles(CryptoAsset::dai), PortfolioHistorySource::worldGold()})
        (void)source.decode(bytes, 0, 47'482);
    return 0;
}
