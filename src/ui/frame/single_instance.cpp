#include "ui/frame/single_instance.h"

#include "core/media_utils.h"
#include "ui/frame/hub_messages.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace wendax {

namespace {
// The line that names what the second start was given.
constexpr char kOpenPathPrefix[] = "open ";
} // namespace

namespace {
constexpr int kHandOverMs = 3000;
}

CSingleInstanceGuard::~CSingleInstanceGuard()
{
    if (m_server)
        m_server->close();
    // The lock file goes with m_lock.
}

QString CSingleInstanceGuard::ClassNameFrom(const QString& templateString)
{
    return templateString.section(u'\n', 0, 0) + QStringLiteral(" Class");
}

bool CSingleInstanceGuard::Check(const QString& className, const QString& pathToOpen)
{
    m_className = className;
    // The private temporary folder is per user and mode 0700, so the names
    // below need no user part of their own and nobody else can squat them.
    const QString folder = GetTempFolder();
    if (folder.isEmpty())
        return false;
    const QString lockPath = folder + className + QStringLiteral(".lock");
    const QString socketPath = folder + className + QStringLiteral(".socket");

    m_lock = std::make_unique<QLockFile>(lockPath);
    m_lock->setStaleLockTime(0); // only a dead owner makes a lock stale
    if (m_lock->tryLock(0)) {
        QLocalServer::removeServer(socketPath); // left behind by an instance that died
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &CSingleInstanceGuard::onNewConnection);
        if (!m_server->listen(socketPath))
            qCWarning(lcApp) << "single instance: cannot listen on" << socketPath << m_server->errorString();
        return true;
    }
    m_lock.reset();

    // The first instance may still be starting: try for a while to reach it.
    const QDeadlineTimer deadline(kHandOverMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(500)) {
            socket.write(kSingleInstanceMessage);
            socket.write("\n");
            // A line of its own after the message the running instance
            // has always understood.
            if (!pathToOpen.isEmpty())
                socket.write(QByteArray(kOpenPathPrefix) + pathToOpen.toUtf8() + '\n');
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            qCDebug(lcApp) << "single instance: handed over to the running instance";
            return false;
        }
        QThread::msleep(100);
    }
    qCDebug(lcApp) << "single instance: the running instance did not answer";
    return false;
}

void CSingleInstanceGuard::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                const QByteArray line = socket->readLine().trimmed();
                if (line == kSingleInstanceMessage)
                    emit activationRequested();
                else if (line.startsWith(kOpenPathPrefix))
                    emit openRequested(QString::fromUtf8(line.mid(int(qstrlen(kOpenPathPrefix)))));
            }
        });
    }
}

} // namespace wendax
