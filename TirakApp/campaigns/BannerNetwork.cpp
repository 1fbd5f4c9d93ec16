#include "TirakApp/campaigns/BannerNetwork.h"

#include "TirakApp/shell/FirstPaint.h"

#include <QCoreApplication>

namespace tirak {

BannerNetwork& BannerNetwork::shared()
{
    static BannerNetwork* const network = new BannerNetwork;
    return *network;
}

bool BannerNetwork::connectedFor(QNetworkInformation::Reachability reachability)
{
    switch (reachability) {
    case QNetworkInformation::Reachability::Online:
    case QNetworkInformation::Reachability::Unknown: return true;
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site: return false;
    }
    return true;
}

BannerNetwork::BannerNetwork()
{
    // Loading the backend takes milliseconds the first window need not wait
    // for; until then the state is unknown and the banner waits.
    FirstPaint::then(this, [this] { watch(); });
}

void BannerNetwork::watch()
{
    // NetworkManager's backend by name: asked by feature, Qt falls back to
    // GLib's, which maps GIO's few megabytes into the process for the same answer.
    if (QNetworkInformation::loadBackendByName(u"networkmanager")) {
        if (auto* information = QNetworkInformation::instance()) {
            connect(information, &QNetworkInformation::reachabilityChanged, this,
                    [this](QNetworkInformation::Reachability reachability) { report(connectedFor(reachability)); });
            report(connectedFor(information->reachability()));
            return;
        }
    }
    // No backend on this desktop: nothing says the network is down.
    report(true);
}

void BannerNetwork::report(bool connected)
{
    connected_ = connected;
    Q_EMIT changed();
}

} // namespace tirak
