#pragma once

// One running application per session: the first process owns the name
// "app.tirak.Lomarin" on the session bus; a later start hands its one
// argument, a "lomarin:" or "tirak:" link, to the first and exits. Links that
// arrive before start-up has finished wait until it has.

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace tirak {

class SingleInstance final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.tirak.Lomarin")
public:
    static constexpr const char* defaultService = "app.tirak.Lomarin";
    static constexpr const char* objectPath = "/app/tirak/Lomarin";
    static constexpr const char* interfaceName = "app.tirak.Lomarin";
    // Longer text is refused unread.
    static constexpr int longestLink = 4096;

    explicit SingleInstance(QString service = QString::fromLatin1(defaultService), QObject* parent = nullptr);

    // Registers the object and asks for the name; false when another process
    // holds it (or there is no session bus: then this process runs alone).
    bool claim();
    bool isPrimary() const { return primary_; }

    // Start-up has finished: waiting links are handed on, later ones at once.
    void setReady();

    // The link among the program's arguments (after the program name), when
    // there is exactly one and it is a link of ours.
    static std::optional<QString> linkArgument(const QStringList& arguments);
    static bool isOurLink(const QString& text);

    // Hands the link to the running instance: 0 when it took it, 1 when it
    // refused it or could not be reached.
    static int handOver(const QString& link, const QString& service = QString::fromLatin1(defaultService));
    // A start without a link: the running instance brings its window forward.
    static int activate(const QString& service = QString::fromLatin1(defaultService));

    // A link handed on here, from another process or the command line.
    void receive(const QString& link);

public Q_SLOTS:
    Q_SCRIPTABLE void Open(const QString& url);
    Q_SCRIPTABLE void Activate();

Q_SIGNALS:
    void linkReceived(const QString& link);
    void activationRequested();

private:
    QString service_;
    bool primary_ = false;
    bool ready_ = false;
    QStringList waiting_;
    bool activationWaiting_ = false;
};

} // namespace tirak
