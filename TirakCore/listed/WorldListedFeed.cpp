/*
 * Asks several public quote sources at the same time and merges their answers into one map, newest
 * quote first. Each configured source becomes a child that downloads and parses; the children run
 * on their own threads and share the result map, a completion flag and a mutex. When the map holds
 * the expected number of ids, the run stops its remaining requests itself. The helpers for numbers
 * and timestamps turn the sources' varied notations into one form.
 */
#include "TirakCore/listed/WorldListedFeed.h"

#include "TirakCore/listed/WorldListedMarkets.h"
#include "TirakCore/listed/WorldQuoteSources.h"
#include "TirakCore/platform/Configuration.h"
#include "TirakCore/rates/MarketTime.h"

#include <array>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tirak::WorldListedMarkets {

namespace {

constexpr std::string_view defaultUserAgent = "Lomarin/1.0";

// White space and line breaks as Unicode counts them, in UTF-8.
constexpr std::array<std::string_view, 25> blanks = {
    " ", "\t", "\n", "\v", "\f", "\r", "\u0085", "\u00a0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
    "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200a", "\u2028", "\u2029", "\u202f", "\u205f",
    "\u3000",
};

std::string_view trimmed(std::string_view text)
{
    // Repeats until a full pass removes nothing, because different blanks may be mixed. From
    // space, tab, space, 5 the first pass takes the space and the tab, the second the other space,
    // and the third ends the loop. The result is a view into the caller's text.
    for (bool changed = true; changed && !text.empty();) {
        changed = false;
        for (const std::string_view blank : blanks) {
            if (text.starts_with(blank)) text.remove_prefix(blank.size()), changed = true;
            if (text.ends_with(blank)) text.remove_suffix(blank.size()), changed = true;
        }
    }
    return text;
}

// [+-]digits[.digits], nothing else.
bool isPlainDecimal(std::string_view text)
{
    // Accepts 7 and +1.50; refuses an empty text, .5, 5. and 1e3, since a digit is required on
    // both sides of a point.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i > start;
    };
    if (!digits()) return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    return i == text.size();
}

} // namespace

// Sources finish in no fixed order, so the times decide and not the arrival. At equal times a
// quote marked as delayed gives way to the incoming one, while an undelayed one stays.
void mergeNewerQuotes(ListedQuotes& into, const ListedQuotes& incoming)
{
    for (const auto& [id, quote] : incoming) {
        const auto held = into.find(id);
        if (held == into.end()) into.emplace(id, quote);
        else if (quote.asOf > held->second.asOf || (quote.asOf == held->second.asOf && held->second.sourceDelayed))
            held->second = quote;
    }
}

std::optional<std::string> download(const std::string& url, HttpClient& session, std::chrono::milliseconds timeout,
                                    std::stop_token stop)
{
    if (stop.stop_requested()) return std::nullopt;
    std::string agent = Configuration::current().userAgent();
    if (agent.empty()) agent = defaultUserAgent;
    HttpRequest request;
    request.url = url;
    request.headers.set("Accept", "application/json");
    request.headers.set("User-Agent", std::move(agent));
    request.timeout = timeout;
    request.cancellation = std::move(stop);
    HttpResult result = session.perform(request);
    // Takes any status the result counts as success, where the Tehran client insists on 200.
    if (!result.ok() || !result->isSuccess()) return std::nullopt;
    return std::move(result).value().body;
}

std::optional<Decimal> decimal(const Json* value)
{
    if (!value) return std::nullopt;
    if (isNumber(*value)) return decimalValue(*value);
    const auto text = stringValue(*value);
    if (!text) return std::nullopt;
    std::string cleaned;
    // Commas are dropped wherever they stand, then one closing percent sign: 1,234.50 becomes
    // 1234.50 and -0.75% becomes -0.75, still in percent. A blank before the sign is not removed,
    // so "12 %" is refused.
    for (const char c : trimmed(*text))
        if (c != ',') cleaned.push_back(c);
    if (cleaned.ends_with('%')) cleaned.pop_back();
    if (!isPlainDecimal(cleaned)) return std::nullopt;
    return Decimal::parse(cleaned);
}

std::optional<Date> timestamp(std::string_view text)
{
    std::string full(text);
    // Ten characters are taken as a bare date, which becomes midnight UTC: 2024-03-15 turns into
    // 2024-03-15T00:00:00Z. The later search for an offset starts at the T, so the hyphens of the
    // date are not mistaken for one.
    if (full.size() == 10) full += "T00:00:00Z";
    if (const auto t = full.find('T'); t != std::string::npos && !full.ends_with('Z')) {
        // A time without a zone is UTC.
        if (full.find_first_of("+-", t) == std::string::npos) full += 'Z';
    }
    return marketISO8601Date(full);
}

ListedQuotes fetch(HttpClient& session, std::stop_token stop)
{
    return fetch(session, FeedOptions{}, std::move(stop));
}

ListedQuotes fetch(HttpClient& session, const FeedOptions& options, std::stop_token stop)
{
    try {
        const auto clock = options.clock ? options.clock : Clock::system();
        const Configuration& configuration = Configuration::current();
        const std::size_t everyID = instruments().size() + 1;

        // A stop source of its own lets the run cancel its requests once it is complete, which the
        // caller's token cannot do. The callback passes the caller's stop on to it.
        std::stop_source group;
        const std::stop_callback onStop(stop, [&] { group.request_stop(); });
        std::mutex mutex;
        ListedQuotes result;
        bool complete = false;

        // One child per request; a source whose host is not configured is not asked.
        std::vector<std::function<ListedQuotes()>> children;
        const auto addSource = [&](std::optional<std::string> url, std::function<ListedQuotes(std::string_view, Date)> parse) {
            if (!url) return;
            // The child keeps references to the locals of this function and is valid only while
            // they live. The clock is read after the download, so the parser gets the time of
            // receipt.
            children.emplace_back([&, url = std::move(*url), parse = std::move(parse)] {
                const auto bytes = download(url, session, options.timeout, group.get_token());
                return bytes ? parse(*bytes, clock->now()) : ListedQuotes{};
            });
        };
        addSource(cnbcURL(configuration), parseBoard);
        addSource(runamaURL(configuration), parseSecondaryBoard);
        for (const auto& [symbol, assetClass] : nasdaqSymbols())
            addSource(nasdaqURL(configuration, symbol, assetClass), [symbol = symbol](std::string_view bytes, Date now) {
                const auto quote = parseNasdaq(bytes, symbol, now);
                return quote ? ListedQuotes{{std::string(symbol), *quote}} : ListedQuotes{};
            });
        addSource(silverSpotURL(configuration), [](std::string_view bytes, Date now) {
            const auto quote = parseSilverSpot(bytes, now);
            return quote ? ListedQuotes{{"XAG", *quote}} : ListedQuotes{};
        });

        const auto run = [&](const std::function<ListedQuotes()>& child) noexcept {
            try {
                const ListedQuotes quotes = child();
                std::lock_guard lock(mutex);
                // An answer that arrives after completion is dropped, even if its quotes are
                // newer.
                if (complete) return;
                mergeNewerQuotes(result, quotes);
                // Every id is in: the slower sources have nothing left to add.
                if (result.size() == everyID) {
                    complete = true;
                    group.request_stop();
                }
            } catch (...) {
            }
        };
        {
            // Leaving this block joins the threads, after which the result can be read without the
            // lock. The threads refer to elements of the children vector, so it must not grow once
            // the first has started.
            std::vector<std::jthread> threads;
            for (const auto& child : children) threads.emplace_back(run, std::cref(child));
        }
        return result;
    } catch (...) {
        return {};
    }
}

} // namespace tirak::WorldListedMarkets
