/*
 * Builds the address of a history request, sends it and sorts the outcome into a series or one
 * kind of error. fetch goes through its stages in order: server address, transport, status 200,
 * decoding, then the check against the asset and range that were sent. The first stage to fail
 * decides the error, so a body is not decoded unless the status is 200.
 */
#include "TirakCore/history/MarketHistoryService.h"

#include "TirakCore/platform/Configuration.h"

namespace tirak {

namespace {

// Query values keep the unreserved characters of RFC 3986 and escape the rest.
std::string percentEncoded(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string result;
    for (const char c : text) {
        // Without the cast a byte above 0x7F could be negative where char is signed, and the shift
        // below would index outside the digits.
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')
                                || (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_'
                                || byte == '~';
        if (unreserved) {
            result += c;
        } else {
            result += '%';
            // High four bits first: a space, 0x20, becomes %20, and a two-byte UTF-8 character
            // becomes two such groups.
            result += hex[byte >> 4];
            result += hex[byte & 0x0F];
        }
    }
    return result;
}

} // namespace

MarketHistoryService::MarketHistoryService(std::shared_ptr<HttpClient> client)
    : MarketHistoryService(std::move(client), Options{})
{
}

MarketHistoryService::MarketHistoryService(std::shared_ptr<HttpClient> client, Options options)
    : client_(std::move(client))
    , options_(options)
{
}

const MarketHistoryService& MarketHistoryService::live()
{
    // Built on the first call, and once only even when several threads make that call together.
    static const MarketHistoryService service(HttpClient::shared());
    return service;
}

std::string MarketHistoryService::requestURL(std::string_view server, const MarketInstrument& item,
                                             MarketHistoryRange range,
                                             const std::optional<std::string>& preferredProvider)
{
    std::string url = joinURL(server, "api/market/history");
    url += "?asset=" + percentEncoded(item.id());
    url += "&range=" + percentEncoded(range.rawValue());
    if (preferredProvider) url += "&provider=" + percentEncoded(*preferredProvider);
    return url;
}

MarketHistoryResult MarketHistoryService::fetch(const MarketInstrument& item, MarketHistoryRange range,
                                                const std::optional<std::string>& preferredProvider,
                                                std::stop_token cancellation) const
{
    const auto server = Configuration::current().service("maker");
    if (!server)
        return MarketHistoryError{MarketHistoryError::Kind::unavailable, {}, "no address for the maker's server"};

    HttpRequest request;
    request.url = requestURL(*server, item, range, preferredProvider);
    request.timeout = options_.timeout;
    request.maxBodySize = options_.maxBodySize;
    request.cancellation = std::move(cancellation);

    HttpResult result = client_->perform(request);
    // The transport's error travels as the cause, so the message stays empty.
    if (!result) return MarketHistoryError{MarketHistoryError::Kind::transport, result.error(), {}};
    if (result->status != 200)
        return MarketHistoryError{MarketHistoryError::Kind::badServerResponse, {},
                                  "status " + std::to_string(result->status)};

    MarketHistoryResult decoded = MarketHistorySeries::decode(result->body);
    if (!decoded) return decoded;
    // Compares with the same id and raw value that requestURL was given, before escaping; an
    // answer for another asset or range ends here.
    if (auto failure = decoded->check(item.id(), range.rawValue())) return *std::move(failure);
    return decoded;
}

} // namespace tirak
