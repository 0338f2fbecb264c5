#pragma once
// A small real HTTP server on 127.0.0.1 for tests of HTTP clients. It serves
// on its own thread, so a client may block the test's thread in a synchronous
// request. It records every request head it receives and answers each with
// the canned reply set last: raw bytes (status line, headers and body, see
// response()) or, in silent mode, nothing at all (the connection stays open
// until the client gives up, or for at most the hold time, so a client without
// a time-out of its own fails the test instead of hanging it). Plain POSIX sockets: the core tests link Qt Core
// only.

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace wendax::test {

class HttpTestServer {
public:
    HttpTestServer()
    {
        m_listen = boundSocket(&m_port);
        if (m_listen < 0 || ::listen(m_listen, 16) != 0 || ::pipe(m_wake) != 0) {
            m_port = 0;
            return;
        }
        m_thread = std::thread([this] { run(); });
    }

    ~HttpTestServer()
    {
        if (m_thread.joinable()) {
            const char stop = 'x';
            [[maybe_unused]] const auto written = ::write(m_wake[1], &stop, 1);
            m_thread.join();
        }
        for (int fd : {m_listen, m_wake[0], m_wake[1]})
            if (fd >= 0)
                ::close(fd);
    }

    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    bool isListening() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

    // HTTP clients honour proxy variables; the test server must be reached directly.
    static void bypassProxyForLoopback()
    {
        const QByteArray current = qgetenv("no_proxy");
        if (!current.contains("127.0.0.1"))
            qputenv("no_proxy", current.isEmpty() ? QByteArray("127.0.0.1") : current + ",127.0.0.1");
    }

    // A port on 127.0.0.1 that nothing listens on (bound once, then released).
    static quint16 unusedPort()
    {
        quint16 port = 0;
        const int fd = boundSocket(&port);
        if (fd >= 0)
            ::close(fd);
        return port;
    }

    // A complete HTTP/1.1 response that closes the connection after the body.
    static QByteArray response(int status, const QByteArray& body, const QByteArray& reason = "Status",
                               const QByteArray& extraHeaders = {})
    {
        return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n"
            + "Content-Type: text/javascript; charset=utf-8\r\n" + "Content-Length: "
            + QByteArray::number(body.size()) + "\r\n" + extraHeaders + "Connection: close\r\n\r\n" + body;
    }

    void setReply(const QByteArray& raw)
    {
        const std::lock_guard lock(m_mutex);
        m_reply = raw;
        m_silent = false;
    }
    void setSilent(std::chrono::milliseconds hold = std::chrono::seconds(30))
    {
        const std::lock_guard lock(m_mutex);
        m_silent = true;
        m_hold = hold;
    }

    // Request heads (request line and headers, without the blank line) in arrival order.
    QList<QByteArray> requests() const
    {
        const std::lock_guard lock(m_mutex);
        return m_requests;
    }
    QList<QByteArray> requestLines() const
    {
        QList<QByteArray> lines;
        for (const QByteArray& head : requests())
            lines.append(head.left(head.indexOf("\r\n")));
        return lines;
    }
    int connectionCount() const { return m_connections.load(); }
    void clearRecords()
    {
        const std::lock_guard lock(m_mutex);
        m_requests.clear();
        m_connections = 0;
    }

private:
    using Clock = std::chrono::steady_clock;

    struct Client {
        int fd = -1;
        QByteArray head;
        bool answered = false; // after this, input is read and dropped until the client closes
        std::optional<Clock::time_point> closeAt; // silent connections end here
    };

    static int boundSocket(quint16* port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(fd);
            return -1;
        }
        *port = ntohs(address.sin_port);
        return fd;
    }

    static void sendAll(int fd, const QByteArray& bytes)
    {
        for (qsizetype sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent),
                                     MSG_NOSIGNAL);
            if (n <= 0)
                return; // the client went away
            sent += n;
        }
    }

    void run()
    {
        std::vector<Client> clients;
        for (;;) {
            std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
            int timeoutMs = -1;
            const Clock::time_point now = Clock::now();
            for (Client& c : clients) {
                fds.push_back({c.fd, POLLIN, 0});
                if (!c.closeAt)
                    continue;
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(*c.closeAt - now).count();
                const int leftMs = static_cast<int>(std::max<decltype(left)>(left, 0));
                timeoutMs = timeoutMs < 0 ? leftMs : std::min(timeoutMs, leftMs);
            }
            if (::poll(fds.data(), fds.size(), timeoutMs) < 0)
                continue;
            if (fds[0].revents)
                break;
            if (fds[1].revents & POLLIN) {
                const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    ++m_connections;
                    clients.push_back({fd, {}, false, std::nullopt});
                }
            }
            for (std::size_t i = 2; i < fds.size(); ++i) {
                Client& c = clients[i - 2];
                if (c.closeAt && Clock::now() >= *c.closeAt) {
                    ::close(c.fd);
                    c.fd = -1;
                    continue;
                }
                if (!fds[i].revents)
                    continue;
                char buffer[4096];
                const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    ::close(c.fd);
                    c.fd = -1;
                    continue;
                }
                if (c.answered)
                    continue;
                c.head.append(buffer, n);
                const qsizetype end = c.head.indexOf("\r\n\r\n");
                if (end < 0)
                    continue;
                c.answered = true;
                QByteArray reply;
                bool silent = false;
                {
                    const std::lock_guard lock(m_mutex);
                    m_requests.append(c.head.left(end));
                    reply = m_reply;
                    silent = m_silent;
                    if (silent)
                        c.closeAt = Clock::now() + m_hold;
                }
                if (!silent) {
                    sendAll(c.fd, reply);
                    // Half-close and wait for the client's own close, so the
                    // reply is never cut off by a reset.
                    ::shutdown(c.fd, SHUT_WR);
                }
            }
            std::erase_if(clients, [](const Client& c) { return c.fd < 0; });
        }
        for (const Client& c : clients)
            ::close(c.fd);
    }

    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    quint16 m_port = 0;
    std::thread m_thread;
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    QByteArray m_reply = response(200, QByteArray());
    bool m_silent = false;
    std::chrono::milliseconds m_hold{0};
    QList<QByteArray> m_requests;
};

} // namespace wendax::test
