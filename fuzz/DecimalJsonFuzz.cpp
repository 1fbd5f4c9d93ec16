// Decimal texts and JSON text, the two readers under every other parser.

#include "FuzzSupport.h"

#include "TirakCore/platform/Decimal.h"
#include "TirakCore/platform/Json.h"

#include <cstdlib>

using namespace tirak;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto bytes = fuzz::text(data, size);
    for (const auto& value : {Decimal::parse(bytes), Decimal::fromJsonNumberText(bytes)}) {
        if (!value) continue;
        // Its text reads back as the same value.
        if (Decimal::parse(value->toString()) != value) std::abort();
        (void)value->rounded(2, Rounding::halfEven);
    }
    if (const auto json = parseJson(bytes)) {
        // What was read writes back to text that reads as the same document.
        const auto again = parseJson(dumpJson(*json));
        if (!again || dumpJson(*again) != dumpJson(*json)) std::abort();
        (void)dumpJson(*json, true);
        (void)jsonNestingWithin(bytes);
    }
    return 0;
}
