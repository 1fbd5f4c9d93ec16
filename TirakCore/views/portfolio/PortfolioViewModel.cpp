/*
 * Keeps a copy of the portfolio state for the views and emits `changed` when that copy is
 * replaced. With a model, its states pass through setState, which orders them by version; without
 * one, a null `model_` marks a fixed portfolio, and the save function or setState does the work.
 */
#include "TirakCore/views/portfolio/PortfolioViewModel.h"

#include <QCoreApplication>
#include <QPointer>

namespace tirak {

PortfolioViewModel::PortfolioViewModel(std::shared_ptr<PortfolioModel> model, QObject* parent)
    : QObject(parent), model_(std::move(model))
{
    state_ = model_->state();
    QPointer<PortfolioViewModel> self(this);
    token_ = model_->subscribe([self](const PortfolioModel::State& state) {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application) return;
        // Posted to the application object, not to this one, which may be gone by then; `self` is
        // tested only when the queued call runs.
        QMetaObject::invokeMethod(
            application,
            [self, state] {
                if (self) self->setState(state);
            },
            Qt::QueuedConnection);
    });
}

PortfolioViewModel::PortfolioViewModel(PortfolioModel::State state, SaveFunction save, QObject* parent)
    : QObject(parent), save_(std::move(save)), state_(std::move(state))
{
}

PortfolioViewModel::~PortfolioViewModel()
{
    if (model_) model_->unsubscribe(token_);
}

std::optional<Decimal> PortfolioViewModel::amount(const MarketInstrument& item) const
{
    const auto found = state_.holdings.find(item);
    if (found == state_.holdings.end()) return std::nullopt;
    return found->second;
}

std::optional<std::filesystem::path> PortfolioViewModel::holdingsFile() const
{
    if (!model_) return std::nullopt;
    return model_->store().file();
}

void PortfolioViewModel::save(const Decimal& amount, const MarketInstrument& item)
{
    if (model_) {
        // If this throws, the line below is not reached and the shown state stays as it was.
        model_->save(amount, item);
        // The queued notice of the same save then finds its version already shown: 5 <= 5 returns
        // without a second signal.
        setState(model_->state());
    } else if (save_) {
        save_(amount, item);
    }
}

void PortfolioViewModel::setState(PortfolioModel::State state)
{
    // A fixed portfolio has no versions to order.
    if (model_ && state.version <= state_.version) return;
    if (state == state_) return;
    state_ = std::move(state);
    Q_EMIT changed();
}

void PortfolioViewModel::noticeShown(const SetAsideFile& copy)
{
    if (model_) model_->noticeShown(copy);
}

void PortfolioViewModel::noticeClosed(const SetAsideFile& copy)
{
    if (model_) {
        model_->noticeClosed(copy);
        setState(model_->state());
        return;
    }
    bool changed = false;
    for (auto slot : {&PortfolioModel::State::holdingsSetAside, &PortfolioModel::State::historySetAside})
        if (state_.*slot == copy) {
            (state_.*slot).reset();
            changed = true;
        }
    // Emitted once even if both slots matched; `this->` is needed because the local flag hides the
    // signal's name.
    if (changed) Q_EMIT this->changed();
}

} // namespace tirak
