#include "ui/panes/connection_check.h"

#include <QTcpSocket>

namespace wendax {

CConnectionCheck::CConnectionCheck(QObject* parent)
    : QObject(parent)
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] { finish(false); });
}

CConnectionCheck::~CConnectionCheck()
{
    Cancel();
}

void CConnectionCheck::Start(const QString& host, quint16 port, int limitMs)
{
    Cancel();
    auto* socket = new QTcpSocket(this);
    m_socket = socket;
    connect(socket, &QTcpSocket::connected, this, [this] { finish(true); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this] { finish(false); });
    m_limit.start(limitMs);
    socket->connectToHost(host, port);
}

void CConnectionCheck::Cancel()
{
    m_limit.stop();
    if (QTcpSocket* socket = m_socket) {
        m_socket = nullptr;
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void CConnectionCheck::finish(bool connected)
{
    if (!m_socket)
        return;
    Cancel();
    emit finished(connected);
}

} // namespace wendax
