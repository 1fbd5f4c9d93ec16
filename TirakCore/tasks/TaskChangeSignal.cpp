#include "TirakCore/tasks/TaskChangeSignal.h"

#include <QObject>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

#include <cstdlib>
#include <optional>

namespace tirak {

namespace {

// The session bus of the current DBUS_SESSION_BUS_ADDRESS. The connection is
// named after the address so a changed address (tests start private buses)
// gets a connection of its own; a failed one is dropped so the next call tries again.
std::optional<QDBusConnection> sessionBus()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) return std::nullopt;
    const QString text = QString::fromUtf8(address);
    const QString name = QStringLiteral("tirak-tasks ") + text;
    QDBusConnection connection = QDBusConnection::connectToBus(text, name);
    if (!connection.isConnected()) {
        QDBusConnection::disconnectFromBus(name);
        return std::nullopt;
    }
    return connection;
}

} // namespace

void TaskChangeSignal::post()
{
    auto bus = sessionBus();
    if (!bus) return;
    if (!bus->send(QDBusMessage::createSignal(QString::fromLatin1(path), QString::fromLatin1(interface),
                                              QString::fromLatin1(member))))
        return;
    // Qt hands the signal to its connection thread; a round trip to the bus makes
    // sure it went out before we return, even when the process ends right after.
    bus->call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                             QStringLiteral("/org/freedesktop/DBus"),
                                             QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")),
              QDBus::Block, 2000);
}

// Forwards every board change signal to the listener's callback, one call each.
class TaskChangeListener::Receiver final : public QObject {
    Q_OBJECT

public:
    explicit Receiver(std::function<void()> onChange) : onChange_(std::move(onChange)) {}
    ~Receiver() override
    {
        if (bus_) bus_->disconnect(QString(), path(), interface(), member(), this, SLOT(onChanged()));
    }

    bool listen()
    {
        bus_ = sessionBus();
        if (bus_ && bus_->connect(QString(), path(), interface(), member(), this, SLOT(onChanged()))) return true;
        bus_.reset();
        return false;
    }

public Q_SLOTS:
    void onChanged()
    {
        if (onChange_) onChange_();
    }

private:
    static QString path() { return QString::fromLatin1(TaskChangeSignal::path); }
    static QString interface() { return QString::fromLatin1(TaskChangeSignal::interface); }
    static QString member() { return QString::fromLatin1(TaskChangeSignal::member); }

    std::function<void()> onChange_;
    std::optional<QDBusConnection> bus_;
};

TaskChangeListener::TaskChangeListener(std::function<void()> onChange)
    : receiver_(std::make_unique<Receiver>(std::move(onChange)))
{
    listening_ = receiver_->listen();
}

TaskChangeListener::~TaskChangeListener() = default;

bool TaskChangeListener::isListening() const { return listening_; }

} // namespace tirak

#include "TaskChangeSignal.moc"
