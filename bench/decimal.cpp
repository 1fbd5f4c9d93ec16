// Exact numbers on the feed path: parsing and printing decimals, arithmetic,
// and reading and writing a price document of a few thousand rows.

#include "TirakCore/platform/Decimal.h"
#include "TirakCore/platform/Json.h"

#include <benchmark/benchmark.h>

using tirak::Decimal;

namespace {

void BM_DecimalParse(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Decimal::parse("1234567890.12345678"));
}
BENCHMARK(BM_DecimalParse);

void BM_DecimalToString(benchmark::State& state)
{
    // Parsed once before the loop, so the timing covers toString alone. The dereference needs the
    // literal to be a valid decimal.
    const auto value = *Decimal::parse("1234567890.12345678");
    for (auto _ : state)
        benchmark::DoNotOptimize(value.toString());
}
BENCHMARK(BM_DecimalToString);

void BM_DecimalMultiplyRound(benchmark::State& state)
{
    const auto price = *Decimal::parse("61234.56");
    const auto rate = *Decimal::parse("0.0000123456");
    // The full product is 0.755977383936, which rounds to 0.76. It is not a tie, so the half-even
    // rule does not decide this result.
    for (auto _ : state)
        benchmark::DoNotOptimize((price * rate).rounded(2, tirak::Rounding::halfEven));
}
BENCHMARK(BM_DecimalMultiplyRound);

// Row 0 reads "coin0-rls" with bestSell "1000000.5" as a quoted string, since the digits of 100000
// are followed by 0.5, and bestBuy 99990.25 as a bare number. The parser thus meets quoted, plain
// and exponent forms in each row. Zero rows still give a valid document with an empty stats
// object.
std::string priceDocument(int rows)
{
    std::string text = R"({"status":"ok","stats":{)";
    for (int i = 0; i < rows; ++i) {
        if (i != 0)
            text += ',';
        text += "\"coin" + std::to_string(i) + "-rls\":{\"bestSell\":\"" + std::to_string(100000 + i)
                + "0.5\",\"bestBuy\":" + std::to_string(99990 + i) + ".25,\"volume\":1.5e-3,\"isClosed\":false}";
    }
    return text + "}}";
}

void BM_JsonParsePrices(benchmark::State& state)
{
    const auto text = priceDocument(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(tirak::parseJson(text));
    // The rate needs the total over the run, so the size of one document is multiplied by the
    // iterations once the loop has ended.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_JsonParsePrices)->Arg(100)->Arg(5000);

void BM_JsonDumpPrices(benchmark::State& state)
{
    const auto document = *tirak::parseJson(priceDocument(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(tirak::dumpJson(document));
}
BENCHMARK(BM_JsonDumpPrices)->Arg(100)->Arg(5000);

} // namespace

BENCHMARK_MAIN();
