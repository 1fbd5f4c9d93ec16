#pragma once

// Where price widgets get their two snapshots: the cached value of each
// service and a refresh of it. A refresh runs on its own and is never
// cancelled by a widget that stops waiting for it, since other widgets (or
// the application) may share it and it may be writing the shared cache file.

#include "TirakCore/market/MarketService.h"
#include "TirakCore/market/MarketSnapshot.h"
#include "TirakCore/platform/HttpClient.h"
#include "TirakCore/rates/FiatRateService.h"
#include "TirakCore/rates/FiatSnapshot.h"

#include <future>
#include <memory>

namespace tirak::widgets {

class WidgetPriceSource {
public:
    virtual ~WidgetPriceSource() = default;
    virtual MarketSnapshot cachedMarket() = 0;
    virtual std::future<MarketSnapshot> refreshMarket() = 0;
    virtual FiatSnapshot cachedFiat() = 0;
    // The board and the listings, or the board alone.
    virtual std::future<FiatSnapshot> refreshFiat(bool includesListed) = 0;
};

// The widget session: requests last at most 10 s and at most three run at
// once against one host.
std::shared_ptr<HttpClient> makeWidgetSession(std::shared_ptr<HttpClient> base = HttpClient::shared());

// The two services of the process over the shared cache files.
class ServicePriceSource final : public WidgetPriceSource {
public:
    ServicePriceSource(std::shared_ptr<MarketService> market, std::shared_ptr<FiatRateService> fiat);
    // One of each per process, over SharedSpace's files and the widget session.
    static std::shared_ptr<ServicePriceSource> shared();

    MarketSnapshot cachedMarket() override;
    std::future<MarketSnapshot> refreshMarket() override;
    FiatSnapshot cachedFiat() override;
    std::future<FiatSnapshot> refreshFiat(bool includesListed) override;

private:
    std::shared_ptr<MarketService> market_;
    std::shared_ptr<FiatRateService> fiat_;
};

} // namespace tirak::widgets
