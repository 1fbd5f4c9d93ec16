#include "TirakCore/tasks/TaskChangeSignal.h"

#include <QObject>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

#include <dbus/dbus.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

namespace tirak {

namespace {

QString busName(const QString& address) { return QStringLiteral("tirak-tasks ") + address; }

// The session bus of the current DBUS_SESSION_BUS_ADDRESS. The connection is
// named after the address so a changed address (tests start private buses)
// gets a connection of its own; a failed one is dropped so the next call tries again.
std::optional<QDBusConnection> sessionBus()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) return std::nullopt;
    const QString text = QString::fromUtf8(address);
    const QString name = busName(text);
    QDBusConnection connection = QDBusConnection::connectToBus(text, name);
    if (!connection.isConnected()) {
        QDBusConnection::disconnectFromBus(name);
        return std::nullopt;
    }
    return connection;
}

// The sending side talks to the bus through libdbus directly: Qt hands an
// outgoing message to its connection thread and offers no way to learn when it
// has been written, short of a round trip to the bus. Here a send is written to
// the socket before post() returns, so a process that exits right after (the
// widget host after a task advance) still has its signal delivered.
class Sender {
public:
    static Sender& instance()
    {
        // Never destroyed: another thread may be posting while the process exits.
        static Sender* const sender = new Sender;
        return *sender;
    }

    void post()
    {
        std::lock_guard lock(mutex_);
        DBusConnection* connection = connectionLocked();
        if (!connection) return;
        DBusMessage* message = dbus_message_new_signal(TaskChangeSignal::path, TaskChangeSignal::interface,
                                                       TaskChangeSignal::member);
        if (!message) return;
        const bool queued = dbus_connection_send(connection, message, nullptr);
        dbus_message_unref(message);
        if (!queued) return;
        // Blocks only until the bytes are in the socket, not for any answer.
        dbus_connection_flush(connection);
        dropIncomingLocked(connection);
    }

    // One round trip on the sending connection: the bus has routed all sent before.
    void sync()
    {
        std::lock_guard lock(mutex_);
        if (!connection_ || !dbus_connection_get_is_connected(connection_)) return;
        DBusMessage* ping = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                         "org.freedesktop.DBus.Peer", "Ping");
        if (!ping) return;
        DBusError error;
        dbus_error_init(&error);
        if (DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection_, ping, 5000, &error))
            dbus_message_unref(reply);
        dbus_error_free(&error);
        dbus_message_unref(ping);
        dropIncomingLocked(connection_);
    }

private:
    Sender() { dbus_threads_init_default(); }

    // The connection to the bus of the current address, made (with its one
    // "Hello" round trip) on first use, and again after the address changed
    // or the bus went away.
    DBusConnection* connectionLocked()
    {
        const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!address || !*address) return nullptr;
        if (connection_ && (address_ != address || !dbus_connection_get_is_connected(connection_))) closeLocked();
        if (connection_) return connection_;

        DBusError error;
        dbus_error_init(&error);
        DBusConnection* connection = dbus_connection_open_private(address, &error);
        if (!connection) {
            dbus_error_free(&error);
            return nullptr;
        }
        dbus_connection_set_exit_on_disconnect(connection, FALSE);
        if (!dbus_bus_register(connection, &error)) {
            dbus_error_free(&error);
            dbus_connection_close(connection);
            dbus_connection_unref(connection);
            return nullptr;
        }
        connection_ = connection;
        address_ = address;
        return connection_;
    }

    void closeLocked()
    {
        dbus_connection_close(connection_);
        dbus_connection_unref(connection_);
        connection_ = nullptr;
        address_.clear();
    }

    // Nothing is read on this connection; what the bus sends it is dropped so it never piles up.
    static void dropIncomingLocked(DBusConnection* connection)
    {
        dbus_connection_read_write(connection, 0);
        while (DBusMessage* incoming = dbus_connection_pop_message(connection)) dbus_message_unref(incoming);
    }

    std::mutex mutex_;
    DBusConnection* connection_ = nullptr;
    std::string address_;
};

} // namespace

void TaskChangeSignal::post() { Sender::instance().post(); }

void TaskChangeSignal::waitUntilRouted()
{
    Sender::instance().sync();
    // Then a round trip on this process's listening connection, whose answer
    // comes after every signal the bus routed to it before.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) return;
    QDBusConnection listening(busName(QString::fromUtf8(address)));
    if (!listening.isConnected()) return;
    listening.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                  QStringLiteral("/org/freedesktop/DBus"),
                                                  QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")),
                   QDBus::Block, 5000);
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
