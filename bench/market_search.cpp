// One keystroke on the prices page: normalising the query and testing every
// instrument, and the price texts written for each visible row.

#include "TirakCore/market/MarketFormat.h"
#include "TirakCore/market/MarketSearch.h"

#include <benchmark/benchmark.h>

namespace {

void BM_SearchKeystroke(benchmark::State& state)
{
    const auto& instruments = tirak::MarketInstrument::storedInstruments();
    tirak::MarketSearch("warm up").matches(instruments.front()); // builds the index once
    for (auto _ : state) {
        const tirak::MarketSearch search("بيت كوين");
        int found = 0;
        for (const auto& instrument : instruments) found += search.matches(instrument);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_SearchKeystroke);

void BM_TomanText(benchmark::State& state)
{
    const auto amount = *tirak::Decimal::parse("1234567890");
    for (auto _ : state) benchmark::DoNotOptimize(tirak::MarketFormat::toman(amount, true));
}
BENCHMARK(BM_TomanText);

void BM_CryptoPriceText(benchmark::State& state)
{
    const auto price = *tirak::Decimal::parse("0.000001234");
    for (auto _ : state)
        benchmark::DoNotOptimize(tirak::MarketFormat::price(price, tirak::CryptoAsset::doge, false));
}
BENCHMARK(BM_CryptoPriceText);

} // namespace

BENCHMARK_MAIN();
