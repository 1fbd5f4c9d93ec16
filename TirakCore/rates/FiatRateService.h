#pragma once

// The owner of the rate snapshot in one process: currencies, metals and the
// commodity bulletin (the board) and the Tehran and world listings, each
// refreshed on its own schedule and shared with the other program through
// "fiat-rates.json". A marker file beside the cache ("….last-request",
// "….last-listed-request") lets one process fetch a part while the other
// waits for its result; the cache is written with a coordinated atomic
// write that first adopts a newer file. A cache file that cannot be read or
// decoded is moved aside the first time a read meets it (at start, without
// any request) and never written over; the window's service also tells the
// copies the other program set aside (SharedDataFile). Nothing here fails its
// caller: every failure leaves the previous data in place.

#include "TirakCore/listed/ListedQuotes.h"
#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/HttpClient.h"
#include "TirakCore/rates/FiatSnapshot.h"
#include "TirakCore/rates/GlobalCurrencyRates.h"
#include "TirakCore/storage/SharedDataFile.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tirak {

class FiatRateService {
public:
    enum class Part { board, listings };

    // Base addresses; a source without one is unavailable and asked nothing.
    struct Hosts {
        std::optional<std::string> nerkhAra;  // serves "rates.json"
        std::optional<std::string> nerkhsanj; // serves "data/live.json"
        std::optional<std::string> goldSpot;  // serves "price/XAU"
        // The per-dollar table's two mirrors, each serving "v1/currencies/usd.min.json"
        // below its address (the first one's package path belongs to the address).
        std::optional<std::string> currencyTable;
        std::optional<std::string> currencyTableMirror;

        // "nerkhAra", "nerkhsanj", "goldSpot", "currencyTable" and "currencyTableMirror" of the configuration.
        static Hosts fromConfiguration();
    };

    // A listing feed: quotes by listed instrument id, possibly empty; never throws.
    using ListingFeed = std::function<ListedQuotes(HttpClient& session, std::stop_token stop)>;
    // The commodity quotes of the NerkhAra document's bytes.
    using BulletinReader = std::function<ListedQuotes(std::string_view bytes, Date now)>;

    struct Timing {
        std::chrono::milliseconds sourceTimeout{12'000}; // each board source
        std::chrono::milliseconds tableTimeout{4'000};   // each per-dollar mirror
        // The wait for another process's result: one check at once, then one after each pause.
        std::chrono::milliseconds holderPause{250};
        int holderPauses = 48;
    };

    struct Options {
        std::shared_ptr<Clock> clock = Clock::system();
        std::optional<Hosts> hosts; // none: from the configuration
        ListingFeed iranListings;   // empty: the Tehran exchange feed
        ListingFeed worldListings;  // empty: the world feed
        BulletinReader commodityBulletin; // empty: the rate site's commodity rows
        Timing timing{};
        // The window's service: it also tells the copies of the cache that any
        // program set aside, until a notice has shown them.
        bool tellsCopiesSetAside = false;
    };

    // A part is not refreshed again while its last check is younger than this.
    static constexpr std::chrono::seconds forcedSkipWindow{60};
    static constexpr std::chrono::seconds skipWindow{300};
    // A marker younger than this (or at most 30 s ahead) is held by its writer.
    static constexpr std::chrono::seconds reservationWindow{60};
    static constexpr std::chrono::seconds futureTolerance{30};
    // The per-dollar table is asked for again after this long with a table, or without one.
    static constexpr std::chrono::seconds tableSpacing{64'800};
    static constexpr std::chrono::seconds tableRetrySpacing{1'800};

    // Without a cache file the snapshot lives in memory only: no file, no marker.
    explicit FiatRateService(std::optional<std::filesystem::path> cacheFile,
                             std::shared_ptr<HttpClient> session = HttpClient::shared());
    FiatRateService(std::optional<std::filesystem::path> cacheFile, std::shared_ptr<HttpClient> session,
                    Options options);
    FiatRateService(const FiatRateService&) = delete;
    FiatRateService& operator=(const FiatRateService&) = delete;

    // The snapshot in memory, after adopting the file's when that one is newer.
    FiatSnapshot cached();

    // Refreshes both parts at once and returns after both have ended. A caller
    // already stopped refreshes nothing; stopping it later does not stop a
    // refresh it started (cancelRefresh() does).
    FiatSnapshot refresh(bool force, std::stop_token caller = {});
    // Refreshes the board only, or joins the board refresh already running, so
    // a caller that also started refresh() gets the board result first.
    FiatSnapshot refreshBoard(bool force, std::stop_token caller = {});

    // Stops every running part: nothing more is fetched or published.
    void cancelRefresh();

    // The newest copy of the cache set aside that this service tells: one it
    // moved aside itself, or (with tellsCopiesSetAside) one that another
    // program or an earlier start set aside and no notice has told yet; kept
    // for the rest of the run, none while there is none. From memory.
    std::optional<SetAsideFile> unreadableCache();

    // "<cache file>.last-request" for the board, "<cache file>.last-listed-request" for the listings.
    static std::filesystem::path markerPath(const std::filesystem::path& cacheFile, Part part);

private:
    struct Running {
        std::shared_future<void> done;
        std::stop_source stop;
    };
    struct Existing {
        Date since;
    };
    struct Acquired {};
    struct Failed {};
    using Reservation = std::variant<Existing, Acquired, Failed>;
    using Update = std::function<FiatSnapshot(const FiatSnapshot&)>;

    void refreshPart(Part part, bool force, std::stop_token caller);
    void runPart(Part part, Date start, std::stop_token stop);
    Reservation reserve(const std::filesystem::path& marker, Date at);
    void waitForHolder(Part part, Date since, std::stop_token stop);
    std::optional<Update> fetchBoard(std::stop_token stop);
    std::optional<Update> fetchListings(std::stop_token stop);
    void requestTableIfNeeded(const std::vector<FiatRate>& rows, bool hasDollarReference, std::stop_token stop);
    std::optional<std::string> fetchData(const std::optional<std::string>& base, std::string_view path,
                                         std::chrono::milliseconds timeout, std::stop_token stop) const;
    void publish(Part part, Date since, const Update& update);
    // Adopts the snapshot when its revision is newer than memory's (or, with
    // `orEqual`, as new) and at most 30 s ahead. Call with `mutex_` held.
    void adoptLocked(std::optional<FiatSnapshot> onFile, bool orEqual);
    // The file's snapshot; a file that cannot be read or decoded is set aside.
    std::optional<FiatSnapshot> readFile();

    const std::optional<std::filesystem::path> cacheFile_;
    const std::shared_ptr<HttpClient> session_;
    const std::shared_ptr<Clock> clock_;
    const Hosts hosts_;
    const ListingFeed iranListings_;
    const ListingFeed worldListings_;
    const BulletinReader commodityBulletin_;
    const Timing timing_;
    std::optional<SharedDataFile> file_; // with a cache file

    std::mutex mutex_;
    FiatSnapshot memory_;
    std::optional<GlobalCurrencyRates> globalRates_; // the last accepted table, never written to a file
    std::optional<Date> globalCheckedAt_;            // the last table request, whatever came of it
    std::map<Part, Running> inFlight_;
    std::map<Part, Date> localRequests_; // starts of refreshes whose marker could not be written
};

} // namespace tirak
