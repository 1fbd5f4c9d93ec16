/*
 * Runs one crypto refresh and one rate refresh side by side over a shared, disposable session and
 * hands out partial results as they become ready. The stop token reaches the work by three ways:
 * it is passed to both refreshes, it cancels both services, and it invalidates the session, which
 * ends requests in flight. A stopped run gives no result even if both parts finished.
 */
#include "TirakCore/rates/BackgroundPriceRefresh.h"

#include <future>
#include <mutex>

namespace tirak::BackgroundPriceRefresh {

namespace {

// The session of one refresh: once invalidated, it aborts what is in flight and refuses new requests.
class Session final : public HttpClient {
public:
    explicit Session(std::shared_ptr<HttpClient> transport) : transport_(std::move(transport)) {}

    HttpResult perform(const HttpRequest& request) override
    {
        // A request must end when either its own token or the session is stopped, but the
        // transport takes one token, so both feed this source. A stop_callback built on an already
        // stopped token runs at once, which is why the check below also catches an earlier stop.
        std::stop_source combined;
        const auto stop = [&combined] { combined.request_stop(); };
        std::stop_callback onRequest(request.cancellation, stop);
        std::stop_callback onSession(invalidated_.get_token(), stop);
        if (combined.stop_requested()) return HttpError{HttpErrorKind::cancelled, "the session was invalidated"};
        HttpRequest sent = request;
        sent.cancellation = combined.get_token();
        return transport_->perform(sent);
    }

    void invalidate() { invalidated_.request_stop(); }

private:
    std::shared_ptr<HttpClient> transport_;
    std::stop_source invalidated_;
};

} // namespace

Date nextRequest(const std::optional<Date>& afterCrypto, const std::optional<Date>& fiat, Date now)
{
    if (!afterCrypto || !fiat) return now;
    // Taking now into the minimum keeps a check time in the future from pushing the next refresh
    // away. At 10:00, checks at 9:50 and 9:55 give 10:05; checks at 10:30 and 10:40 give 10:15; a
    // check at 9:40 gives 9:55, which has passed, so the answer is 10:00.
    const Date due = std::min({*afterCrypto, *fiat, now}) + interval;
    return due >= now ? due : now;
}

std::optional<Result> fetch(const std::optional<std::filesystem::path>& cryptoURL,
                            const std::optional<std::filesystem::path>& fiatURL, const Configuration& configuration,
                            const PricesCallback& onPrices, const FiatCallback& onFiat, std::stop_token stop)
{
    if (stop.stop_requested()) return std::nullopt;

    const auto session = std::make_shared<Session>(configuration.transport ? configuration.transport
                                                                           : HttpClient::shared());
    MarketService crypto(cryptoURL, session, configuration.crypto);
    FiatRateService rates(fiatURL, session, configuration.fiat);

    std::optional<Result> result;
    {
        // Declared before the futures, so it is destroyed after them: the futures of std::async
        // wait for their tasks, and a stop can still cancel those tasks while they are being
        // waited for.
        std::stop_callback cancel(stop, [&] {
            crypto.cancelRefresh();
            rates.cancelRefresh();
            session->invalidate();
        });

        auto cryptoRefresh = std::async(std::launch::async, [&] { return crypto.refresh(false, stop); });
        auto fullRefresh = std::async(std::launch::async, [&] { return rates.refresh(false, stop); });
        std::optional<MarketSnapshot> cryptoResult;
        if (onPrices || onFiat) {
            // Joins the board part of the full refresh above.
            rates.refreshBoard(false, stop);
            const FiatSnapshot board = rates.cached();
            if (onFiat && !stop.stop_requested()) onFiat(board);
            if (onPrices && !stop.stop_requested()) {
                // A future can be read only once, so the value is kept for the final result, and
                // the later get() runs only if this one did not.
                cryptoResult = cryptoRefresh.get();
                onPrices(*cryptoResult, board);
            }
        }
        if (!cryptoResult) cryptoResult = cryptoRefresh.get();
        FiatSnapshot full = fullRefresh.get();
        if (!stop.stop_requested()) result = Result{std::move(*cryptoResult), std::move(full)};
    }
    session->invalidate();
    return result;
}

} // namespace tirak::BackgroundPriceRefresh
