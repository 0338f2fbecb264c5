#pragma once
// Makes sure only one player runs per user. The first instance holds a lock
// file and listens on a local socket, both named from the window class name
// "XRK5 Class" inside the user's private temporary folder; a second instance
// finds the lock taken, sends "SingleInstanceOfMyApplication" to the first,
// which brings its window back, and ends without a window of its own.

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace wendax {

class CSingleInstanceGuard : public QObject {
    Q_OBJECT
public:
    CSingleInstanceGuard() = default;
    ~CSingleInstanceGuard() override;

    // The class name: the first line of `templateString` ("XRK5\n...") plus " Class".
    static QString ClassNameFrom(const QString& templateString);

    // True when this is the only instance: the lock is ours and the server
    // listens. False when another instance holds the lock (it has been told,
    // when it could be reached within the time limit) or when no private
    // folder exists for the lock.
    // `pathToOpen`, when given, goes to the running instance with the
    // activation, byte for byte and unchecked: a folder or a recording the
    // user started the program with, or a name the running window has to
    // say it cannot open. It should be absolute, since the running instance
    // has a working folder of its own.
    bool Check(const QString& className, const QString& pathToOpen = {});

    QString ClassName() const { return m_className; }
    bool OwnsLock() const { return m_lock && m_lock->isLocked(); }

signals:
    // A second instance asked this one to come to the front.
    void activationRequested();
    // ... and asked it to open a folder or a recording.
    // Both come from the event loop, never from within the socket's own
    // signals: a receiver may run a loop of its own (a scan behind its
    // progress dialog) while further requests arrive and connections end.
    void openRequested(const QString& path);

private:
    struct SRequest {
        bool activate = false;
        QString path;
    };

    void onNewConnection();
    void readRequests(QLocalSocket* socket);
    void deliverRequests();

    QString m_className;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    std::vector<SRequest> m_pending;
    bool m_deliveryQueued = false;
};

} // namespace wendax
