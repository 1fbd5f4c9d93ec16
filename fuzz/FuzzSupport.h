#pragma once

// Shared by the libFuzzer harnesses: the input as text and a fixed moment, so
// a crash found once reproduces from its input alone.

#include "TirakCore/platform/Clock.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tirak::fuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// 2026-01-10T12:00:00Z: late enough for every fixture's time.
inline Date now()
{
    return dateFromSecondsSince1970(1'768'046'400);
}

} // namespace tirak::fuzz
