/*
 * Decides whether a listed video can be read and whether it is broken, and gets its thumbnail
 * made. CHeldFile keeps a descriptor open, so a later question is answered from the file itself
 * and goes back to the path only if that fails. CheckAndMakeThumbnail borrows a worker from
 * CProbePool, fills in the verdict, and turns to the external tools when the worker gives no
 * answer.
 */
#include "core/scan/file_checks.h"

#include "core/files/file_name.h"
#include "core/scan/probe_worker.h"
#include "core/scan/video_tools.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wendax {

namespace {

int openForProbe(const QString& path) { return ::open(EncodeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }

EReadable readableAt(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? EReadable::Yes : EReadable::No;
}

} // namespace

EReadable ProbeReadable(const QString& path)
{
    const int fd = openForProbe(path);
    if (fd < 0)
        return errno == ENOENT ? EReadable::Vanished : EReadable::No;
    const EReadable readable = readableAt(fd);
    ::close(fd);
    return readable;
}

// m_path has to stay declared before m_fd: members are initialised in that order, and the open
// reads the path already moved into m_path.
CHeldFile::CHeldFile(QString path) : m_path(std::move(path)), m_fd(openForProbe(m_path))
{
    m_readable = m_fd >= 0 ? readableAt(m_fd) : errno == ENOENT ? EReadable::Vanished : EReadable::No;
}

CHeldFile::~CHeldFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

EReadable CHeldFile::StillReadable() const
{
    struct stat st {};
    if (m_readable == EReadable::Yes && ::fstat(m_fd, &st) == 0 && st.st_nlink > 0)
        return EReadable::Yes;
    // Deleted (or its card gone) during the check: a FIFO may stand there now.
    return ProbeReadable(m_path);
}

CProbePool::CProbePool(QString program) : m_program(std::move(program)) {}

// Asking all idle workers first lets them shut down side by side; the vector is destroyed after
// this body, and each worker's destructor then waits for its own process.
CProbePool::~CProbePool()
{
    for (const std::unique_ptr<CProbeWorker>& worker : m_idle)
        worker->AskToLeave();
}

// The lock covers only the list, so probes run in parallel. A new worker has no process yet; its
// first Probe starts one.
std::unique_ptr<CProbeWorker> CProbePool::Take()
{
    const std::lock_guard lock(m_mutex);
    if (m_idle.empty())
        return std::make_unique<CProbeWorker>(m_program);
    std::unique_ptr<CProbeWorker> worker = std::move(m_idle.back());
    m_idle.pop_back();
    return worker;
}

void CProbePool::Give(std::unique_ptr<CProbeWorker> worker)
{
    const std::lock_guard lock(m_mutex);
    m_idle.push_back(std::move(worker));
}

void CheckAndMakeThumbnail(const QString& path, const QString& picture, CProbePool& probes, SFileVerdict& verdict)
{
    const bool needThumbnail = !picture.isEmpty() && !QFileInfo::exists(picture);
    if (probes.Available() && (!verdict.known || needThumbnail)) {
        // The worker writes beside the picture under a name of our own, which
        // then takes the picture's name without replacing one made meanwhile.
        QTemporaryFile part(picture + QStringLiteral(".XXXXXX.part"));
        const bool partReady = needThumbnail && part.open();
        // Only the unique name is needed from here on. If the rename below does not happen,
        // QTemporaryFile deletes the part file when it goes out of scope.
        if (partReady)
            part.close();
        std::unique_ptr<CProbeWorker> worker = probes.Take();
        const CProbeWorker::SResult r = worker->Probe(path, partReady ? part.fileName() : QString());
        probes.Give(std::move(worker));
        if (r.check != EVideoCheck::NoAnswer) {
            if (!verdict.known) {
                verdict.broken = r.check == EVideoCheck::Broken || r.check == EVideoCheck::NoVideo;
                verdict.noVideo = r.check == EVideoCheck::NoVideo;
                verdict.known = verdict.checkedNow = true;
            }
            if (r.thumbnailWritten && !verdict.broken)
                QFile::rename(part.fileName(), picture);
            if (!verdict.broken && !picture.isEmpty())
                RegisterThumbnail(picture);
            return;
        }
        // The worker could not start: the external programs answer instead.
    }
    if (!verdict.known) {
        const EVideoCheck check = CheckVideo(path);
        verdict.broken = check == EVideoCheck::Broken || check == EVideoCheck::NoVideo;
        verdict.noVideo = check == EVideoCheck::NoVideo;
        verdict.known = true;
        // Without an answer the file passes as not broken for this scan, but checkedNow stays
        // false, so that is not marked as the result of a check.
        verdict.checkedNow = check != EVideoCheck::NoAnswer;
    }
    if (!verdict.broken && !picture.isEmpty())
        MakeThumbnail(path, kThumbnailWidth, kThumbnailHeight);
}

} // namespace wendax
