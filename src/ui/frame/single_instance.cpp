#include "ui/frame/single_instance.h"

#include "core/files/file_name.h"
#include "core/files/folders.h"
#include "ui/frame/hub_messages.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <utility>

namespace wendax {

namespace {
// The line that names what the second start was given: the path's bytes,
// percent-encoded, so that a name holding a line break or bytes that are not
// UTF-8 arrives whole. (A running instance of an older build knew "open "
// lines of plain UTF-8; it ignores this one and still comes to the front.)
constexpr char kOpenPathPrefix[] = "path ";
constexpr int kHandOverMs = 3000;
// No request is this long (a path of 10 000 characters, each of four
// bytes, percent-encoded, is 120 kB): a peer that sends more without a line
// break is cut off.
constexpr qint64 kMaxRequestBytes = 1 << 20;

QByteArray withoutLineEnd(QByteArray line)
{
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}
} // namespace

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
                socket.write(QByteArray(kOpenPathPrefix) + EncodeFileName(pathToOpen).toPercentEncoding() + '\n');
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
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequests(socket); });
        // What came with the last bytes is read before the socket goes; the
        // socket is only ever used from its own signals, never after them.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            readRequests(socket);
            socket->deleteLater();
        });
        readRequests(socket);
    }
}

void CSingleInstanceGuard::readRequests(QLocalSocket* socket)
{
    // Only read here: the requests are acted on from the event loop.
    // Emitting from this slot let a receiver's nested loop process the
    // disconnection and delete the socket this loop still reads.
    const std::size_t before = m_pending.size();
    while (socket->canReadLine()) {
        const QByteArray line = withoutLineEnd(socket->readLine());
        if (line == kSingleInstanceMessage)
            m_pending.push_back({true, {}});
        else if (line.startsWith(kOpenPathPrefix))
            m_pending.push_back(
                {false, DecodeFileName(QByteArray::fromPercentEncoding(line.mid(qsizetype(qstrlen(kOpenPathPrefix)))))});
        else
            qCDebug(lcApp) << "single instance: unknown request ignored:" << line.left(80);
    }
    if (socket->bytesAvailable() > kMaxRequestBytes) {
        qCWarning(lcApp) << "single instance: a request without end, connection dropped";
        socket->abort();
    }
    if (m_pending.size() > before && !m_deliveryQueued) {
        m_deliveryQueued = true;
        QMetaObject::invokeMethod(this, &CSingleInstanceGuard::deliverRequests, Qt::QueuedConnection);
    }
}

void CSingleInstanceGuard::deliverRequests()
{
    m_deliveryQueued = false;
    // Taken out first: a receiver's nested loop may queue the next batch.
    const std::vector<SRequest> requests = std::exchange(m_pending, {});
    for (const SRequest& request : requests) {
        if (request.activate)
            emit activationRequested();
        else
            emit openRequested(request.path);
    }
}

} // namespace wendax
