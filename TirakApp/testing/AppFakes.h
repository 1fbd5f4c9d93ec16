/*
 * Lets a test decide what the application's price sources and calendar store answer, and see
 * afterwards what was asked of them. A price source returns its stored snapshot unless a hook is
 * set, and the event store does the same with its event list. Data that background work may touch
 * is guarded by each object's mutex or held in atomics, while the hooks of the price sources are
 * read without a lock and so must be set before that work starts. The widget host is different: it
 * takes real D-Bus calls, so the test has to process events before its list fills.
 */
#pragma once

// Stand-ins for what the application state objects use, for the tests of
// TirakApp: widget reloads that are recorded, price sources and a calendar
// store driven by the test, and a widget host on a (private) session bus.

#include "TirakApp/calendars/PersonalEventStore.h"
#include "TirakApp/prices/PriceSources.h"
#include "TirakApp/widgets/WidgetReloads.h"
#include "TirakCore/testing/BusTesting.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVirtualObject>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tirak::testing {

// "kind" for a reload by kind, "*" for all.
class RecordingWidgetReloads final : public WidgetReloads {
public:
    // Nothing guards the list, so requests and the checks on them belong on one thread.
    void reloadTimelines(std::string_view kind) override { calls.emplace_back(kind); }
    void reloadAllTimelines() override { calls.emplace_back("*"); }
    int count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }

    std::vector<std::string> calls;
};

class FakeCrypto final : public CryptoPriceSource {
public:
    // Returns a copy made under the lock, so a test can replace the snapshot while a background
    // refresh is reading it.
    MarketSnapshot cached() override
    {
        std::lock_guard lock(mutex);
        return cachedSnapshot;
    }
    MarketSnapshot refresh(bool force, std::stop_token stop) override
    {
        // Counted before the hook runs, so a test can see that a refresh has begun while its hook
        // is still blocking.
        ++refreshes;
        if (onRefresh) return onRefresh(force, stop);
        // cached() takes the mutex itself, so it must not be held here; std::mutex cannot be
        // locked twice by one thread.
        return cached();
    }

    std::mutex mutex;
    MarketSnapshot cachedSnapshot = MarketSnapshot::empty();
    std::function<MarketSnapshot(bool, std::stop_token)> onRefresh;
    std::atomic<int> refreshes{0};
};

class FakeRates final : public RatePriceSource {
public:
    FiatSnapshot cached() override
    {
        std::lock_guard lock(mutex);
        return cachedSnapshot;
    }
    FiatSnapshot refresh(bool force, std::stop_token stop) override
    {
        ++fullRefreshes;
        if (onRefresh) return onRefresh(force, stop);
        return cached();
    }
    // Counted apart from refresh() and given its own hook, so a test can tell a board-only refresh
    // from a full one.
    FiatSnapshot refreshBoard(bool force, std::stop_token stop) override
    {
        ++boardRefreshes;
        if (onRefreshBoard) return onRefreshBoard(force, stop);
        return cached();
    }
    // The stored value is not cleared, so repeated calls report the same file until the test
    // changes it.
    std::optional<SetAsideFile> unreadableCache() override
    {
        std::lock_guard lock(mutex);
        return unreadable;
    }

    std::mutex mutex;
    FiatSnapshot cachedSnapshot = FiatSnapshot::empty();
    std::optional<SetAsideFile> unreadable;
    std::function<FiatSnapshot(bool, std::stop_token)> onRefresh;
    std::function<FiatSnapshot(bool, std::stop_token)> onRefreshBoard;
    std::atomic<int> fullRefreshes{0};
    std::atomic<int> boardRefreshes{0};
};

class RecordingPortfolio final : public PortfolioQuotes {
public:
    void updateQuotes(const MarketSnapshot& crypto, const FiatSnapshot& fiat, Date at) override
    {
        // Keeps only the times, which is enough to tell which pair of snapshots was passed and
        // when.
        updates.push_back({crypto.updatedAt, fiat.checkedAt, at});
    }
    struct Update {
        std::optional<Date> crypto;
        std::optional<Date> fiat;
        Date at;
    };
    std::vector<Update> updates;
};

// A calendar store whose access, calendars and events are plain fields set by the test. Lists are
// read and changed under the mutex, and callbacks run outside it, so they may call back into the
// store.
class FakeEventStore final : public PersonalEventStore {
public:
    CalendarAccess access() const override { return accessState.load(); }
    std::vector<PersonalCalendar> calendars() const override
    {
        std::lock_guard lock(mutex);
        return calendarList;
    }
    std::optional<CalendarFailure> requestAccess() override
    {
        // Counts refused requests too. A failure leaves the access state as it was; otherwise it
        // becomes grantOnRequest, which need not be full access.
        ++requests;
        if (requestFailure) return requestFailure;
        accessState = grantOnRequest;
        return std::nullopt;
    }
    std::optional<CalendarFailure> addSources(const std::vector<std::filesystem::path>& paths) override
    {
        // Shares requestFailure with requestAccess() but does not raise the request count. On
        // failure neither the sources nor the calendars change.
        if (requestFailure) return requestFailure;
        std::lock_guard lock(mutex);
        accessState = grantOnRequest;
        addedSources.insert(addedSources.end(), paths.begin(), paths.end());
        calendarList.insert(calendarList.end(), calendarsOfSources.begin(), calendarsOfSources.end());
        // The waiting calendars are handed over once. With one waiting and two calls of one path
        // each, calendarList gains one calendar while addedSources gains two paths.
        calendarsOfSources.clear();
        return std::nullopt;
    }
    std::optional<std::vector<SharedEvent>> read(const CivilDay& from, const CivilDay& through,
                                                 const std::set<std::string>& calendarIDs, const TimeZoneID& zone,
                                                 std::stop_token stop) const override
    {
        // The hook is copied under the lock and called after it is released, so it can block or
        // call readCount() without deadlock. The read is recorded first, so a test sees it even
        // while the hook is waiting.
        std::function<std::optional<std::vector<SharedEvent>>(const Read&, std::stop_token)> handler;
        Read read{from, through, calendarIDs, zone};
        {
            std::lock_guard lock(mutex);
            reads.push_back(read);
            handler = onRead;
        }
        if (handler) return handler(read, stop);
        std::lock_guard lock(mutex);
        // Without a hook, the whole list is returned whatever range or calendars were asked for;
        // the arguments are only recorded.
        return events;
    }
    std::optional<PersonalAgenda::Reading> readNamingCutShort(const CivilDay& from, const CivilDay& through,
                                                              const std::set<std::string>& calendarIDs,
                                                              const TimeZoneID& zone, std::stop_token stop) const override
    {
        // read() locks the mutex itself, so the lock for cutShort is taken only after it returns.
        // An empty result is passed on as empty, without the list of names.
        auto events = read(from, through, calendarIDs, zone, std::move(stop));
        if (!events) return std::nullopt;
        std::lock_guard lock(mutex);
        return PersonalAgenda::Reading{std::move(*events), cutShort};
    }
    Token subscribe(std::function<void()> onChange) override
    {
        std::lock_guard lock(mutex);
        // The counter is raised before use, so the first token is 1 and the initial 0 stands for
        // no subscription.
        subscribers[++lastToken] = std::move(onChange);
        return lastToken;
    }
    void unsubscribe(Token token) override
    {
        std::lock_guard lock(mutex);
        // Erasing an unknown token does nothing, so unsubscribing twice is harmless.
        subscribers.erase(token);
    }
    // Sends a change notice from another thread, as the file watch does.
    void notifyFromAnotherThread()
    {
        // Copied so that callbacks can subscribe or unsubscribe without deadlock. A callback
        // removed after the copy is still called in this round.
        std::vector<std::function<void()>> callbacks;
        {
            std::lock_guard lock(mutex);
            for (const auto& [token, callback] : subscribers) callbacks.push_back(callback);
        }
        // Joined before returning, so every callback has finished by then. A callback that waits
        // for the calling thread would hang, because that thread is blocked here.
        std::thread([callbacks] {
            for (const auto& callback : callbacks) callback();
        }).join();
    }
    std::size_t readCount() const
    {
        std::lock_guard lock(mutex);
        return reads.size();
    }

    struct Read {
        CivilDay from;
        CivilDay through;
        std::set<std::string> calendarIDs;
        TimeZoneID zone;
    };

    mutable std::mutex mutex;
    std::atomic<CalendarAccess> accessState{CalendarAccess::notDetermined};
    CalendarAccess grantOnRequest = CalendarAccess::fullAccess;
    std::optional<CalendarFailure> requestFailure;
    std::vector<PersonalCalendar> calendarList;
    // Calendars that appear once sources are added, and the sources added.
    std::vector<PersonalCalendar> calendarsOfSources;
    std::vector<std::filesystem::path> addedSources;
    std::vector<SharedEvent> events;
    std::vector<std::string> cutShort; // the calendars each read names cut short
    std::function<std::optional<std::vector<SharedEvent>>(const Read&, std::stop_token)> onRead;
    // Mutable, as is the mutex, because read() is const and still has to record the call.
    mutable std::vector<Read> reads;
    std::map<Token, std::function<void()>> subscribers;
    Token lastToken = 0;
    std::atomic<int> requests{0};
};

// A widget host on the current session bus that records the reload calls it
// receives, in order, as "kind" or "*" (all). Owns the host's name while alive.
class FakeWidgetHost final : public QDBusVirtualObject {
public:
    // Connects to the address in the environment at this moment, so a private bus must be running
    // first. The object is registered before the service name, so a caller that finds the name
    // also finds the object. A failed step stops the rest and leaves registered() false.
    FakeWidgetHost()
        : connection_(QDBusConnection::connectToBus(QString::fromUtf8(std::getenv("DBUS_SESSION_BUS_ADDRESS")),
                                                    QStringLiteral("fake-widget-host")))
    {
        registered_ = connection_.isConnected()
                      && connection_.registerVirtualObject(QString::fromLatin1(WidgetHostReloads::path), this)
                      && connection_.registerService(QString::fromLatin1(WidgetHostReloads::service));
    }
    // Gives up the name before the object, the reverse of construction. The connection name is
    // fixed, so it must be released before another host can open a fresh connection under it.
    ~FakeWidgetHost() override
    {
        connection_.unregisterService(QString::fromLatin1(WidgetHostReloads::service));
        connection_.unregisterObject(QString::fromLatin1(WidgetHostReloads::path));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-widget-host"));
    }

    bool registered() const { return registered_; }

    // Returning false tells Qt the message was not handled, and nothing is recorded. A
    // ReloadTimelines call without exactly one argument ends up there too.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != QLatin1String(WidgetHostReloads::interface)) return false;
        if (message.member() == QLatin1String("ReloadTimelines") && message.arguments().size() == 1)
            calls.push_back(message.arguments().front().toString().toStdString());
        else if (message.member() == QLatin1String("ReloadAllTimelines"))
            calls.push_back("*");
        else
            return false;
        // Qt leaves the answer to a virtual object's handler, so without this a caller waiting for
        // a reply would run into its timeout.
        connection.send(message.createReply());
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    std::vector<std::string> calls;

private:
    QDBusConnection connection_;
    bool registered_ = false;
};

} // namespace tirak::testing
