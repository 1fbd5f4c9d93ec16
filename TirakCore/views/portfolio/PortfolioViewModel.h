#pragma once

// The portfolio as the views see it on the GUI thread: the model's holdings,
// summary and history-loading flag, handed over from whichever thread changed
// them, with one `changed` signal. A save goes straight to the model and its
// result is shown at once, before the model's own notice arrives.

#include "TirakCore/portfolio/PortfolioModel.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>

namespace tirak {

class PortfolioViewModel : public QObject {
    Q_OBJECT
public:
    using SaveFunction = std::function<void(const Decimal&, const MarketInstrument&)>;

    // Follows `model`; create it on the GUI thread.
    explicit PortfolioViewModel(std::shared_ptr<PortfolioModel> model, QObject* parent = nullptr);
    // A fixed portfolio (previews): `save` stores or throws; after a save the
    // state changes only through setState.
    PortfolioViewModel(PortfolioModel::State state, SaveFunction save, QObject* parent = nullptr);
    ~PortfolioViewModel() override;

    const PortfolioModel::State& state() const { return state_; }
    const PortfolioHoldings& holdings() const { return state_.holdings; }
    const PortfolioSummary& summary() const { return state_.summary; }
    bool isLoadingHistory() const { return state_.isLoadingHistory; }
    // The held quantity of an instrument; none when it is not held.
    std::optional<Decimal> amount(const MarketInstrument& item) const;

    // The holdings file behind the model; none for a fixed portfolio.
    std::optional<std::filesystem::path> holdingsFile() const;

    // Stores a quantity; throws what the model throws (PortfolioStorageError).
    void save(const Decimal& amount, const MarketInstrument& item);

    // Shows a new state; an older model state than the one shown is dropped.
    void setState(PortfolioModel::State state);

    // A notice of a file set aside was on screen, or the user closed it
    // (PortfolioModel::noticeShown, noticeClosed). A fixed portfolio only
    // drops a closed one from its state.
    void noticeShown(const SetAsideFile& copy);
    void noticeClosed(const SetAsideFile& copy);

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<PortfolioModel> model_;
    SaveFunction save_;
    PortfolioModel::SubscriptionToken token_ = 0;
    PortfolioModel::State state_;
};

} // namespace tirak
