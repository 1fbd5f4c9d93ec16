/*
 * Takes the place of Qt's tray item on its D-Bus path so that the click position can be read.
 * standInFront() finds the item and swaps the objects, and the constructor connects the item's
 * signals to the relay slots. Calls then arrive in handleMessage(), which answers introspection
 * and property reads from the item's meta-object, stores the point of an activation in point_ and
 * passes methods on through forward(). The application collects the point with take(). Qt's item
 * stays alive behind it and is put back on the path by the destructor.
 */
#include "TirakApp/status/TrayClickPoint.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QMetaClassInfo>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QScreen>

namespace tirak {
namespace {

const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString introspectableInterface = QStringLiteral("org.freedesktop.DBus.Introspectable");
const QString peerInterface = QStringLiteral("org.freedesktop.DBus.Peer");

// Qt names each tray item's private bus connection after the item:
// "org.kde.StatusNotifierItem-<pid>-<number>", numbered from 1 in the process.
QString connectionNameOf(int number)
{
    return QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(number);
}

// Finds the adaptor by the interface name in its class info, so its C++ type need not be known.
// Gives null for a null object or when no direct child matches.
QDBusAbstractAdaptor* itemAdaptorOf(QObject* object)
{
    if (!object)
        return nullptr;
    for (auto* adaptor : object->findChildren<QDBusAbstractAdaptor*>(Qt::FindDirectChildrenOnly)) {
        const QMetaObject* meta = adaptor->metaObject();
        const int info = meta->indexOfClassInfo("D-Bus Interface");
        if (info >= 0 && QLatin1String(meta->classInfo(info).value()) == itemInterface)
            return adaptor;
    }
    return nullptr;
}

// An adaptor can carry its interface description as class info; without one the result is an empty
// string.
QString interfaceXml(const QObject* item)
{
    const QMetaObject* meta = item->metaObject();
    const int info = meta->indexOfClassInfo("D-Bus Introspection");
    return info >= 0 ? QString::fromUtf8(meta->classInfo(info).value()) : QString();
}

} // namespace

std::unique_ptr<TrayClickPoint> TrayClickPoint::standInFront(QObject* parent)
{
    // The newest item is the one in use; numbers are spent by every item Qt
    // makes, including those it makes to ask whether a tray is there.
    constexpr int searched = 256;
    QString newest;
    QObject* newestItem = nullptr;
    for (int number = 1; number <= searched; ++number) {
        const QDBusConnection connection(connectionNameOf(number));
        // A gap does not end the search, because numbers of items already gone stay unused. With
        // connections 1 and 3 open, 2 is passed over and 3 wins, since later matches overwrite
        // earlier ones.
        if (!connection.isConnected())
            continue;
        QObject* item = connection.objectRegisteredAt(itemPath);
        if (item && !qobject_cast<TrayClickPoint*>(item) && itemAdaptorOf(item)) {
            newest = connectionNameOf(number);
            newestItem = item;
        }
    }
    if (!newestItem)
        return nullptr;
    std::unique_ptr<TrayClickPoint> point(new TrayClickPoint(newest, itemAdaptorOf(newestItem), parent));
    QDBusConnection connection(newest);
    connection.unregisterObject(itemPath);
    if (!connection.registerVirtualObject(itemPath, point.get())) {
        // Qt's item goes back where it was.
        connection.registerObject(itemPath, newestItem, QDBusConnection::ExportAdaptors);
        return nullptr;
    }
    return point;
}

TrayClickPoint::TrayClickPoint(const QString& connectionName, QDBusAbstractAdaptor* item, QObject* parent)
    : QDBusVirtualObject(parent)
    , connectionName_(connectionName)
    , item_(item)
{
    // The item's change signals leave from the path the host watches.
    const QMetaObject* meta = item->metaObject();
    // The slots are looked up by normalized signature because the signals are known only at run
    // time. Renaming a slot or changing its parameters means changing these strings too.
    const QMetaMethod plain = metaObject()->method(metaObject()->indexOfSlot("relaySignal()"));
    const QMetaMethod withText = metaObject()->method(metaObject()->indexOfSlot("relayStatus(QString)"));
    // Starting at the base class's method count skips what is inherited from QObject and
    // QDBusAbstractAdaptor. Signals with neither no argument nor a single QString are not
    // connected.
    for (int i = QDBusAbstractAdaptor::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Signal)
            continue;
        if (method.parameterCount() == 0)
            connect(item, method, this, plain);
        else if (method.parameterCount() == 1 && method.parameterMetaType(0) == QMetaType::fromType<QString>())
            connect(item, method, this, withText);
    }
}

TrayClickPoint::~TrayClickPoint()
{
    QDBusConnection connection(connectionName_);
    // The path is given back only while this object still holds it. item_ becomes null if Qt has
    // deleted the adaptor; otherwise its parent is the object that was registered before.
    if (connection.isConnected() && connection.objectRegisteredAt(itemPath) == this) {
        connection.unregisterObject(itemPath);
        if (item_ && item_->parent())
            connection.registerObject(itemPath, item_->parent(), QDBusConnection::ExportAdaptors);
    }
}

std::optional<QPoint> TrayClickPoint::take()
{
    // Reading also empties point_, so one click cannot be used for a later activation.
    return std::exchange(point_, std::nullopt);
}

QString TrayClickPoint::introspect(const QString&) const
{
    return item_ ? interfaceXml(item_) : QString();
}

// One slot serves every signal without arguments: senderSignalIndex() tells which one fired, and
// its name is sent on. This works only when called through a connection, not directly.
void TrayClickPoint::relaySignal()
{
    if (item_ && sender() == item_)
        relay(QString::fromLatin1(item_->metaObject()->method(senderSignalIndex()).name()), {});
}

void TrayClickPoint::relayStatus(const QString& status)
{
    if (item_ && sender() == item_)
        relay(QString::fromLatin1(item_->metaObject()->method(senderSignalIndex()).name()), {status});
}

void TrayClickPoint::relay(const QString& member, const QVariantList& arguments)
{
    QDBusMessage signal = QDBusMessage::createSignal(itemPath, itemInterface, member);
    signal.setArguments(arguments);
    QDBusConnection(connectionName_).send(signal);
}

bool TrayClickPoint::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    // Reports the call as handled even when the caller asked for no reply; a reply is then simply
    // not sent.
    const auto answer = [&](const QVariantList& values) {
        if (message.isReplyRequired())
            connection.send(message.createReply(values));
        return true;
    };
    // False leaves the call to Qt, here because the item behind is gone.
    if (!item_)
        return false;
    const QString interface = message.interface();
    const QString member = message.member();
    const QVariantList arguments = message.arguments();
    if (interface == introspectableInterface && member == QLatin1String("Introspect")) {
        return answer({QStringLiteral("<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\" "
                                      "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n")
                       + interfaceXml(item_) + QStringLiteral("</node>\n")});
    }
    if (interface == propertiesInterface) {
        const QMetaObject* meta = item_->metaObject();
        if (member == QLatin1String("Get") && arguments.size() == 2) {
            const QByteArray name = arguments[1].toString().toLatin1();
            const int index = meta->indexOfProperty(name.constData());
            // Catches two cases at once: an unknown name gives index -1, and the inherited
            // objectName lies below the base class's count. Neither belongs to the tray item.
            if (index < QDBusAbstractAdaptor::staticMetaObject.propertyCount())
                return connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                                                                QString::fromLatin1(name)));
            // Get must return a D-Bus variant, hence the QDBusVariant wrapper. The values in the
            // GetAll map need none, as a QVariantMap is already sent as a map of variants.
            return answer({QVariant::fromValue(QDBusVariant(item_->property(name.constData())))});
        }
        if (member == QLatin1String("GetAll")) {
            QVariantMap all;
            for (int i = QDBusAbstractAdaptor::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
                all.insert(QString::fromLatin1(meta->property(i).name()), meta->property(i).read(item_));
            return answer({all});
        }
        // Set ends up here, as does a Get with the wrong number of arguments.
        return connection.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("read-only")));
    }
    if (interface == peerInterface)
        return false;
    // D-Bus lets a caller leave the interface out, so an empty one is treated as the item's own.
    if (!interface.isEmpty() && interface != itemInterface)
        return connection.send(message.createErrorReply(QDBusError::UnknownInterface, interface));

    if (member == QLatin1String("Activate") || member == QLatin1String("SecondaryActivate")) {
        // Cleared first, so an activation without a usable point does not leave the previous one
        // behind.
        point_.reset();
        if (arguments.size() == 2) {
            const QPoint given(arguments[0].toInt(), arguments[1].toInt());
            // Hosts that do not know where the click was send (0, 0).
            const QScreen* screen = QGuiApplication::primaryScreen();
            const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
            // The host's pixels are divided by the primary screen's ratio: (3000, 30) at 1.5
            // becomes (2000, 20).
            if (!given.isNull())
                point_ = QPoint(qRound(given.x() / ratio), qRound(given.y() / ratio));
        }
    }
    // The point is stored before this call because forward() invokes the slot directly, and code
    // it triggers may call take() at once.
    if (!forward(message))
        return connection.send(message.createErrorReply(QDBusError::UnknownMethod, member));
    return answer({});
}

// Looks for a slot with the same name and number of arguments, and returns false when there is
// none or an argument cannot be converted; the caller then gets UnknownMethod. At most two
// arguments can be passed.
bool TrayClickPoint::forward(const QDBusMessage& message)
{
    // Qt's item answers the call itself, as if it had come to it.
    const QMetaObject* meta = item_->metaObject();
    const QVariantList arguments = message.arguments();
    for (int i = QDBusAbstractAdaptor::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Slot || method.name() != message.member().toLatin1()
            || method.parameterCount() != arguments.size() || arguments.size() > 2)
            continue;
        QVariantList values = arguments;
        for (int p = 0; p < values.size(); ++p) {
            // Each value is converted in place to the parameter's exact type, as invoke() matches
            // arguments by type name.
            if (!values[p].convert(method.parameterMetaType(p)))
                return false;
        }
        // Both generic arguments point into values, which must therefore stay unchanged until
        // invoke() returns.
        QGenericArgument first = values.size() > 0 ? QGenericArgument(values[0].typeName(), values[0].constData())
                                                   : QGenericArgument();
        QGenericArgument second = values.size() > 1 ? QGenericArgument(values[1].typeName(), values[1].constData())
                                                    : QGenericArgument();
        return method.invoke(item_, Qt::DirectConnection, first, second);
    }
    return false;
}

} // namespace tirak
