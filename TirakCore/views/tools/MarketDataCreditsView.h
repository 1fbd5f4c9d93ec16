#pragma once

// The market data credits of the About panel: the providers and the rate
// site's instrument pages, each title a link to its page.

#include <QLabel>

namespace tirak {

class MarketDataCreditsView : public QLabel {
    Q_OBJECT
public:
    explicit MarketDataCreditsView(bool persian, QWidget* parent = nullptr);
};

} // namespace tirak
