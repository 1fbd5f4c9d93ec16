// Cost of one request through the libcurl transport against the loopback
// server: small JSON answers, larger bodies, and many callers at once.

#include "TirakCore/platform/HttpTransport.h"
#include "TirakCore/testing/TestHttpServer.h"

#include <benchmark/benchmark.h>

namespace {

using tirak::HttpRequest;
using tirak::HttpTransport;
using tirak::testing::TestHttpAnswer;
using tirak::testing::TestHttpServer;

TestHttpServer& server()
{
    static TestHttpServer* const instance = [] {
        auto* created = new TestHttpServer;
        created->on("GET", "/quote", TestHttpAnswer::json(R"({"asks":[["101.5","2"]],"lastUpdate":1700000000000})"));
        for (const int kib : {64, 1024})
            created->on("GET", "/body/" + std::to_string(kib), TestHttpAnswer::json(std::string(kib * 1024, 'x')));
        created->on("GET", "/slow", TestHttpAnswer::json("{}").withDelay(std::chrono::milliseconds(20)));
        return created;
    }();
    return *instance;
}

void runGets(benchmark::State& state, const std::string& path)
{
    HttpTransport transport;
    HttpRequest request;
    request.url = server().url(path);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const auto result = transport.perform(request);
        if (!result.ok()) {
            state.SkipWithError(result.error().message.c_str());
            break;
        }
        bytes += static_cast<std::int64_t>(result->body.size());
    }
    state.SetBytesProcessed(bytes);
}

void BM_SmallJsonGet(benchmark::State& state)
{
    runGets(state, "/quote");
}
BENCHMARK(BM_SmallJsonGet)->Threads(1)->Threads(4)->Threads(16)->UseRealTime();

void BM_BodyGet(benchmark::State& state)
{
    runGets(state, "/body/" + std::to_string(state.range(0)));
}
BENCHMARK(BM_BodyGet)->Arg(64)->Arg(1024)->UseRealTime();

// Sixteen callers waiting on a 20 ms server: the transport must overlap them,
// so the time per request approaches 20 ms / 16.
void BM_SlowServerGet(benchmark::State& state)
{
    runGets(state, "/slow");
}
BENCHMARK(BM_SlowServerGet)->Threads(1)->Threads(16)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
