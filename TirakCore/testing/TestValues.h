#pragma once

// Small builders every test suite needs: exact decimals written as text, and
// the fixture files kept beside a suite (TIRAK_TEST_FIXTURES is that folder,
// defined per test executable).

#include "TirakCore/platform/Decimal.h"
#include "TirakCore/testing/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tirak::testing {

// A decimal from test text; a typo fails the test instead of reading as zero.
inline Decimal dec(std::string_view text)
{
    const auto value = Decimal::parse(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(Decimal());
}

#ifdef TIRAK_TEST_FIXTURES
inline std::string fixture(const std::string& name)
{
    return readFile(std::string(TIRAK_TEST_FIXTURES) + "/" + name);
}
#endif

} // namespace tirak::testing
