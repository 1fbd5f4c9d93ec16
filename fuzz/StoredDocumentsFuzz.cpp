// What the programs read back from their own files: the two price caches,
// the holdings document and the portfolio history. Whatever a reader
// accepts, its writer must write so that the reader gives it back.

#include "FuzzSupport.h"

#include "TirakCore/market/MarketSnapshot.h"
#include "TirakCore/portfolio/PortfolioDocument.h"
#include "TirakCore/portfolio/PortfolioHistory.h"
#include "TirakCore/portfolio/PortfolioStorageError.h"
#include "TirakCore/rates/FiatSnapshot.h"

#include <cstdlib>

using namespace tirak;

namespace {

template <class T>
void roundTrip(std::string_view bytes)
{
    const auto decoded = T::decode(bytes);
    if (!decoded) return;
    const auto again = T::decode(decoded->encode());
    if (!again || !(*again == *decoded)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto bytes = fuzz::text(data, size);
    roundTrip<MarketSnapshot>(bytes);
    roundTrip<FiatSnapshot>(bytes);
    roundTrip<PortfolioHistory>(bytes);
    try {
        const auto document = PortfolioDocument::decode(std::string(bytes));
        (void)document.holdings();
        if (!(PortfolioDocument::decode(document.encode()) == document)) std::abort();
    } catch (const PortfolioStorageError&) {
    }
    return 0;
}
