#pragma once

// Connectivity for banner slots, one per process: from the desktop's network
// information (NetworkManager), where an unknown state counts as connected
// and only a state known to be cut off from the internet as not. Unknown
// (none) until the first window has been painted.

#include <QNetworkInformation>
#include <QObject>

#include <optional>

namespace tirak {

class BannerNetwork : public QObject {
    Q_OBJECT
public:
    // Made on first use, never released.
    static BannerNetwork& shared();

    std::optional<bool> connected() const { return connected_; }

    static bool connectedFor(QNetworkInformation::Reachability reachability);

Q_SIGNALS:
    void changed();

private:
    BannerNetwork();
    void watch();
    void report(bool connected);

    std::optional<bool> connected_;
};

} // namespace tirak
