#pragma once
// Whether the map service can be reached: a TCP connection to its host and
// port, given up after a short limit. It runs on the event loop and answers
// with a signal, so the window keeps answering while the network is slow or
// gone; the map view applies the answer when it comes.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <QTcpSocket>

namespace wendax {

class CConnectionCheck : public QObject {
    Q_OBJECT
public:
    explicit CConnectionCheck(QObject* parent = nullptr);
    ~CConnectionCheck() override;

    // Starts a check; a check still running is dropped without an answer.
    void Start(const QString& host, quint16 port, int limitMs);
    void Cancel();
    bool IsRunning() const { return m_socket != nullptr; }

signals:
    // Once per started check that was not dropped.
    void finished(bool connected);

private:
    void finish(bool connected);

    QPointer<QTcpSocket> m_socket;
    QTimer m_limit;
};

} // namespace wendax
