#pragma once

// What the price model uses of the two price services and the portfolio, so
// tests can run it over fakes. Sources are called on worker threads, one
// operation per call, and must be thread-safe (the services are).

#include "TirakCore/market/MarketService.h"
#include "TirakCore/portfolio/PortfolioModel.h"
#include "TirakCore/rates/FiatRateService.h"

#include <memory>
#include <stop_token>

namespace tirak {

class CryptoPriceSource {
public:
    virtual ~CryptoPriceSource() = default;
    virtual MarketSnapshot cached() = 0;
    virtual MarketSnapshot refresh(bool force, std::stop_token stop) = 0;
    // The cache file found unreadable and set aside, if any; answered from memory.
    virtual std::optional<SetAsideFile> unreadableCache() { return std::nullopt; }
};

class RatePriceSource {
public:
    virtual ~RatePriceSource() = default;
    virtual FiatSnapshot cached() = 0;
    // Board and listings.
    virtual FiatSnapshot refresh(bool force, std::stop_token stop) = 0;
    virtual FiatSnapshot refreshBoard(bool force, std::stop_token stop) = 0;
    // The cache file found unreadable and set aside, if any; answered from memory.
    virtual std::optional<SetAsideFile> unreadableCache() { return std::nullopt; }
};

// Called on the GUI thread after every pass.
class PortfolioQuotes {
public:
    virtual ~PortfolioQuotes() = default;
    virtual void updateQuotes(const MarketSnapshot& crypto, const FiatSnapshot& fiat, Date at) = 0;
    // Once at the start, on a worker thread: the stores' copies set aside before it.
    virtual void tellCopiesSetAside() {}
};

class MarketServicePrices final : public CryptoPriceSource {
public:
    explicit MarketServicePrices(std::shared_ptr<MarketService> service) : service_(std::move(service)) {}
    MarketSnapshot cached() override { return service_->cached(); }
    MarketSnapshot refresh(bool force, std::stop_token stop) override { return service_->refresh(force, stop); }
    std::optional<SetAsideFile> unreadableCache() override { return service_->unreadableCache(); }

private:
    std::shared_ptr<MarketService> service_;
};

class FiatServicePrices final : public RatePriceSource {
public:
    explicit FiatServicePrices(std::shared_ptr<FiatRateService> service) : service_(std::move(service)) {}
    FiatSnapshot cached() override { return service_->cached(); }
    FiatSnapshot refresh(bool force, std::stop_token stop) override { return service_->refresh(force, stop); }
    FiatSnapshot refreshBoard(bool force, std::stop_token stop) override
    {
        return service_->refreshBoard(force, stop);
    }
    std::optional<SetAsideFile> unreadableCache() override { return service_->unreadableCache(); }

private:
    std::shared_ptr<FiatRateService> service_;
};

class PortfolioModelQuotes final : public PortfolioQuotes {
public:
    explicit PortfolioModelQuotes(std::shared_ptr<PortfolioModel> model) : model_(std::move(model)) {}
    void updateQuotes(const MarketSnapshot& crypto, const FiatSnapshot& fiat, Date at) override
    {
        model_->updateQuotes(crypto, fiat, at);
    }
    void tellCopiesSetAside() override { model_->tellCopiesSetAside(); }
    const std::shared_ptr<PortfolioModel>& model() const { return model_; }

private:
    std::shared_ptr<PortfolioModel> model_;
};

} // namespace tirak
