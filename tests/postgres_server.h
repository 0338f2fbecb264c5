/*
 * A failure in the constructor does not throw: the object stays usable, Running() answers false
 * and Error() says why, so a test asks Running() before it connects with ConnectionText() and
 * Password(). The constructor goes through its steps in order (programs, port, password file,
 * owner, initdb, pg_ctl) and returns at the first that fails. Both programs go through run(),
 * which also fills the error text. What the server writes lies below m_dir, so the destructor
 * stops the server before that folder goes.
 */
#pragma once
// A real PostgreSQL server of the test's own: a fresh cluster made by initdb
// in a temporary folder, started by pg_ctl on 127.0.0.1 at a free port with
// password authentication, and stopped and removed with the object. Run as
// root, the server runs as the postgres account (it refuses root).

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wendax::test {

class PostgresServer {
public:
    PostgresServer()
    {
        const QString bin = binFolder();
        if (bin.isEmpty() || !m_dir.isValid()) {
            m_error = QStringLiteral("no PostgreSQL server programs (initdb, pg_ctl) found below /usr/lib/postgresql");
            return;
        }
        m_port = freePort();
        const QString pw = m_dir.filePath(QStringLiteral("password"));
        QFile f(pw);
        f.open(QIODevice::WriteOnly);
        f.write(m_password.toUtf8());
        f.close();
        // QTemporaryDir makes its folder for the owner alone. The postgres account must own it to
        // create the data folder there, and own the password file for initdb to read it.
        if (::geteuid() == 0) {
            if (const passwd* account = ::getpwnam("postgres")) {
                m_runAs = QStringLiteral("postgres");
                const QByteArray dir = QFile::encodeName(m_dir.path());
                if (::chown(dir.constData(), account->pw_uid, account->pw_gid) != 0
                    || ::chown(QFile::encodeName(pw).constData(), account->pw_uid, account->pw_gid) != 0) {
                    m_error = QStringLiteral("cannot give the cluster's folder to postgres");
                    return;
                }
            }
        }
        // With --no-locale, sorting does not depend on the machine's language. Skipping the sync
        // is fine for a cluster that is thrown away.
        if (!run(bin + QStringLiteral("/initdb"), {QStringLiteral("-D"), data(), QStringLiteral("-U"), user(),
                                                   QStringLiteral("--pwfile=") + pw, QStringLiteral("--auth=scram-sha-256"),
                                                   QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-locale"),
                                                   QStringLiteral("--no-sync")}))
            return;
        // Because of -w, success means the server already takes connections. The socket goes into
        // the cluster's own folder (-k), so no system folder has to be writable.
        m_started = run(bin + QStringLiteral("/pg_ctl"),
                        {QStringLiteral("-D"), data(), QStringLiteral("-l"), m_dir.filePath(QStringLiteral("server.log")),
                         QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-o"),
                         QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -k %2 -c fsync=off").arg(m_port).arg(m_dir.path()),
                         QStringLiteral("start")});
        m_bin = bin;
    }
    ~PostgresServer()
    {
        // Immediate mode skips the closing checkpoint, as the data is deleted anyway; -w holds the
        // destructor until the server is down.
        if (m_started)
            run(m_bin + QStringLiteral("/pg_ctl"), {QStringLiteral("-D"), data(), QStringLiteral("-m"),
                                                    QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
    }
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    bool Running() const { return m_started; }
    const QString& Error() const { return m_error; }
    int Port() const { return m_port; }
    QString user() const { return QStringLiteral("wendax"); }
    const QString& Password() const { return m_password; }
    // The LibraryDatabase text of the server's own database, without the password.
    QString ConnectionText() const
    {
        return QStringLiteral("host=127.0.0.1 port=%1 dbname=postgres user=%2").arg(m_port).arg(user());
    }
    QString ServerLog() const
    {
        QFile f(m_dir.filePath(QStringLiteral("server.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    static QString binFolder()
    {
        // The order is the preference: with 14 and 16 installed, 16 is taken.
        for (const char* version : {"15", "16", "17", "14", "13"}) {
            const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(QLatin1String(version));
            if (QFile::exists(bin + QStringLiteral("/initdb")) && QFile::exists(bin + QStringLiteral("/pg_ctl")))
                return bin;
        }
        return {};
    }
    static int freePort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // Port 0, left by the zeroed address, lets the kernel choose a free one, which getsockname
        // then reads back.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(fd);
        return port;
    }
    QString data() const { return m_dir.filePath(QStringLiteral("data")); }
    bool run(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.setWorkingDirectory(m_dir.path());
        if (m_runAs.isEmpty())
            p.start(program, args);
        else
            p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), m_runAs, QStringLiteral("--"), program} + args);
        // The two minutes exceed the 60 seconds pg_ctl may wait, so its own message arrives first.
        const bool done = p.waitForStarted() && p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit
                          && p.exitCode() == 0;
        // One arg() call with three texts fills the places in a single pass, so a percent sign in
        // the program's output is not taken for a place.
        if (!done)
            m_error = QStringLiteral("%1 failed: %2%3").arg(program, QString::fromLocal8Bit(p.readAllStandardError()),
                                                           QString::fromLocal8Bit(p.readAllStandardOutput()));
        return done;
    }

    // Members are destroyed after the destructor's body, so the folder outlives the running
    // server.
    QTemporaryDir m_dir;
    QString m_bin;
    QString m_runAs;
    QString m_password = QStringLiteral("s3cret-%1").arg(::getpid());
    QString m_error;
    int m_port = 0;
    bool m_started = false;
};

} // namespace wendax::test
