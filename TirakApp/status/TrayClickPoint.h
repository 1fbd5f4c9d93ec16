#pragma once

// Where a StatusNotifier tray was clicked. The host says it in the item's
// Activate(x, y), which Qt's tray item answers without keeping the point, and
// such a tray tells nothing of the icon's place. So this stands in front of
// Qt's item on its D-Bus connection: it keeps the point of each activation
// and hands every call, property read and signal through unchanged.

#include <QDBusVirtualObject>
#include <QPoint>
#include <QPointer>

#include <memory>
#include <optional>

class QDBusAbstractAdaptor;

namespace tirak {

class TrayClickPoint final : public QDBusVirtualObject {
    Q_OBJECT
public:
    // In front of this process's newest StatusNotifier item; none when Qt made
    // none (an XEmbed tray, or no tray).
    static std::unique_ptr<TrayClickPoint> standInFront(QObject* parent = nullptr);
    ~TrayClickPoint() override;

    // The point of the last activation in the application's coordinates,
    // once; none when the host gave none (0, 0) or it was taken.
    std::optional<QPoint> take();

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private Q_SLOTS:
    void relaySignal();
    void relayStatus(const QString& status);

private:
    TrayClickPoint(const QString& connectionName, QDBusAbstractAdaptor* item, QObject* parent);
    void relay(const QString& member, const QVariantList& arguments);
    bool forward(const QDBusMessage& message);

    QString connectionName_;
    QPointer<QDBusAbstractAdaptor> item_;
    std::optional<QPoint> point_;
};

} // namespace tirak
