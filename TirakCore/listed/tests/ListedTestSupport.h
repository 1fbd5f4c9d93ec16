#pragma once

// Helpers shared by the listed-market tests: fixture files, instants written
// as ISO 8601, services pointed at a loopback server, and a gate that holds
// an answer back until the test lets it go.

#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/Configuration.h"
#include "TirakCore/platform/HttpClient.h"
#include "TirakCore/rates/MarketTime.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/testing/TestHttpServer.h"
#include "TirakCore/testing/TestValues.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tirak::testing {


// An instant from an internet date-time; fails the test on a typo.
inline Date at(std::string_view iso)
{
    const auto date = marketISO8601Date(iso);
    EXPECT_TRUE(date.has_value()) << iso;
    return date.value_or(Date{});
}

// Makes the process configuration name exactly these services.
inline void useServices(const std::map<std::string, std::string>& services, std::string userAgent = {})
{
    nlohmann::json root = {{"userAgent", userAgent}, {"services", nlohmann::json::object()}};
    for (const auto& [name, base] : services) root["services"][name] = base;
    Configuration::setCurrentForTesting(Configuration::fromText(root.dump()));
}

// Answers held until release(): a feed that waited for one of them past its
// deadline or its stop would never return. Declare it after the server, so
// that it is released before the server shuts down.
class AnswerGate {
public:
    ~AnswerGate() { release(); }

    void release()
    {
        std::lock_guard lock(state_->mutex);
        state_->open = true;
        state_->changed.notify_all();
    }

    TestHttpServer::Handler holding(TestHttpAnswer answer)
    {
        // The state outlives the gate: a server thread may still be waking up.
        return [state = state_, answer](const TestHttpRequest&) {
            std::unique_lock lock(state->mutex);
            state->changed.wait(lock, [&] { return state->open; });
            return answer;
        };
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// A transport that breaks its promise never to throw.
class ThrowingHttpClient final : public HttpClient {
public:
    HttpResult perform(const HttpRequest&) override { throw std::runtime_error("transport fault"); }
};

} // namespace tirak::testing
