/*
 * Runs wendax-probe as a child process and talks to it over a socket pair that serves as the
 * child's standard input and output. Probe starts the process when none is running, sends one
 * request holding two paths and waits for a two-byte answer, so a request and its answer stay
 * paired. A failed send, a timeout, a closed socket or an unexpected answer ends in stop, which
 * kills and reaps the child and resets the fields for a new start. An object holds no lock, so it
 * serves one thread at a time.
 */
#include "core/scan/probe_worker.h"

#include "core/files/file_name.h"
#include "core/files/folders.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX leaves it undeclared

namespace wendax {

Q_LOGGING_CATEGORY(lcProbe, "wendax.probe", QtWarningMsg)

namespace {

// Each path goes out as a four-byte length, lowest byte first, followed by its bytes: a path of
// 300 bytes starts with 44, 1, 0, 0. An empty thumbnail path is still sent, as length 0.
QByteArray request(const QByteArray& video, const QByteArray& thumbnail)
{
    QByteArray out;
    const auto appendText = [&out](const QByteArray& text) {
        const auto n = std::uint32_t(text.size());
        const char length[4] = {char(n & 0xff), char(n >> 8 & 0xff), char(n >> 16 & 0xff), char(n >> 24 & 0xff)};
        out.append(length, 4);
        out.append(text);
    };
    appendText(video);
    appendText(thumbnail);
    return out;
}

bool sendAll(int fd, const QByteArray& bytes)
{
    for (qsizetype sent = 0; sent < bytes.size();) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
        // dead worker into an error; otherwise SIGPIPE would by default end the whole process.
        const ssize_t n = ::send(fd, bytes.constData() + sent, std::size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

enum class ERead { Done, Closed, TimedOut };

ERead receive(int fd, char* data, std::size_t size, int timeoutMs)
{
    // One deadline covers all the bytes, so an answer that trickles in cannot stretch the wait:
    // 300 ms into a limit of 1000 ms, the next poll gets 700.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t got = 0;
    while (got < size) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return ERead::TimedOut;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return ERead::Closed;
        if (ready == 0)
            return ERead::TimedOut;
        const ssize_t n = ::recv(fd, data + got, size - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return ERead::Closed;
        got += std::size_t(n);
    }
    return ERead::Done;
}

// Until the other end of the socket is closed, at most `timeoutMs`; what
// comes before the end is dropped.
bool socketClosed(int fd, int timeoutMs)
{
    char drop[64];
    for (;;) {
        switch (receive(fd, drop, sizeof drop, timeoutMs)) {
        case ERead::Closed:
            return true;
        case ERead::TimedOut:
            return false;
        case ERead::Done:
            break;
        }
    }
}

} // namespace

QString CProbeWorker::ProgramPath()
{
    const QString folder = GetHelperFolder();
    if (folder.isEmpty())
        return {};
    const QFileInfo program(folder + QStringLiteral("/wendax-probe"));
    return program.isFile() && program.isExecutable() ? program.absoluteFilePath() : QString();
}

QString ScanCheckerIdentity()
{
    const QString probe = CProbeWorker::ProgramPath();
    if (probe.isEmpty())
        return BrokenFileCheckerIdentity();
    const QFileInfo info(probe);
    return QStringLiteral("%1 %2 %3").arg(probe).arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
}

CProbeWorker::CProbeWorker(QString program)
    : m_program(std::move(program))
{
}

CProbeWorker::~CProbeWorker()
{
    stop(false);
}

bool CProbeWorker::start()
{
    if (m_program.isEmpty())
        return false;
    int fds[2];
    // SOCK_CLOEXEC keeps these descriptors out of other child processes, where a copy of the
    // worker's end would hide its death from receive. The parent closes its own copy of fds[1]
    // after the spawn for the same reason. The dup2 copies on 0 and 1 do not carry the flag and
    // stay open in the worker.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // What the libraries say about broken files stays out of our stderr.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group, so a kill reaches whatever it might start.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a group numbered like the child's own pid, which is what lets stop address it
    // as -m_pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    const QByteArray program = EncodeFileName(m_program);
    char* argv[] = {const_cast<char*>(program.constData()), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.constData(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        qCDebug(lcProbe) << "cannot start" << m_program;
        return false;
    }
    m_pid = pid;
    m_socket = fds[0];
    return true;
}

void CProbeWorker::AskToLeave()
{
    if (m_pid > 0 && !m_askedToLeave)
        ::shutdown(m_socket, SHUT_WR); // end of input: the worker leaves
    m_askedToLeave = m_pid > 0;
}

void CProbeWorker::stop(bool kill)
{
    if (m_pid <= 0)
        return;
    if (kill) {
        ::kill(-m_pid, SIGKILL);
        ::kill(m_pid, SIGKILL);
    } else {
        AskToLeave();
    }
    // A worker that does not leave when asked is stopped after two seconds.
    // Its end of the socket closes as it leaves: waited for on the socket,
    // not by looking every 10 ms (a scan ends with a stop of each of its
    // workers); then it is gone at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    bool ended = false;
    if (socketClosed(m_socket, 2000)) {
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
            // waitpid gives 0 while the process still runs. An error other than EINTR means there
            // is no child left to reap, so it counts as ended too.
            ended = r == m_pid || (r < 0 && errno != EINTR);
            if (!ended)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    if (!ended) {
        ::kill(-m_pid, SIGKILL);
        ::kill(m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    ::close(m_socket);
    m_socket = -1;
    m_pid = -1;
    m_askedToLeave = false;
}

CProbeWorker::SResult CProbeWorker::Probe(const QString& video, const QString& thumbnailPath)
{
    const QByteArray ask = request(EncodeFileName(video), EncodeFileName(thumbnailPath));
    // A worker that died on the last file is noticed here: one fresh start.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_pid <= 0 && !start())
            return {};
        // A successful send means only that the bytes were queued; a worker that dies later shows
        // up as Closed below. After a failed send the whole request goes again to the fresh
        // worker.
        if (sendAll(m_socket, ask))
            break;
        stop(true);
        if (attempt == 1)
            return {};
    }
    char answer[2];
    switch (receive(m_socket, answer, 2, ExternalToolTimeout())) {
    case ERead::Done:
        break;
    case ERead::TimedOut:
        qCWarning(lcProbe) << "the probe did not answer in time; stopped:" << video;
        // The worker has to go, since its late answer would be read as that of the next file. Fine
        // rather than NoAnswer keeps the caller from giving the same file to the external tools.
        stop(true);
        return {EVideoCheck::Fine, false};
    case ERead::Closed:
        qCWarning(lcProbe) << "the probe ended on" << video;
        stop(true);
        return {EVideoCheck::Fine, false};
    }
    EVideoCheck check = EVideoCheck::Fine;
    switch (answer[0]) {
    case 'B': check = EVideoCheck::Broken; break;
    case 'V': check = EVideoCheck::NoVideo; break;
    case 'F': break;
    // An unknown verdict letter overwrites the second byte, so the check below catches both cases.
    // 'B' with 'N' gives Broken and no thumbnail; 'F' with 'T' gives Fine and a thumbnail.
    default: answer[1] = '?';
    }
    if (answer[1] != 'T' && answer[1] != 'N') {
        stop(true); // out of step: start afresh for the next file
        return {EVideoCheck::Fine, false};
    }
    return {check, answer[1] == 'T'};
}

} // namespace wendax
