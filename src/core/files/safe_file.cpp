#include "core/files/safe_file.h"

#include "core/files/file_name.h"
#include "core/files/folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The context of this file's texts in the catalogs (a class, so that lupdate
// files them under it).
struct SafeFile {
    Q_DECLARE_TR_FUNCTIONS(SafeFile)
};

namespace wendax {

// The temporaries open right now, for the termination handler. A slot is
// free (0), being filled or emptied by its writer (1), in use (2) or taken
// by the handler (3); the handler only reads slots it took, so it never sees
// a path half written.
struct SLiveTemporary {
    std::atomic<int> state{0};
    char path[4096];
};

namespace {

QString shown(const QString& path) { return DisplayFileName(QDir::toNativeSeparators(path)); }

QString systemReason(int error) { return qt_error_string(error); }

// What a node that is not a regular file is, in words.
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return SafeFile::tr("a folder");
    if (S_ISFIFO(mode))
        return SafeFile::tr("a FIFO (named pipe)");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return SafeFile::tr("a device");
    if (S_ISSOCK(mode))
        return SafeFile::tr("a socket");
    return SafeFile::tr("not a regular file");
}

SError notRegular(const QString& path, mode_t mode)
{
    return SError::Because(SafeFile::tr("%1 is %2, not a regular file; it is left as it is").arg(shown(path), kindOf(mode)));
}

// Moves `from` to `to` without ever replacing a file at `to`. File systems
// that cannot say so in the rename (some FUSE mounts) get a hard link, and
// those without hard links (FAT cards) a check just before the rename.
int renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

// A writer's temporary is `.<target name>.wendax-<random>.part` beside the
// target; the marker tells ours from other programs' partial files.
constexpr char kTemporaryMarker[] = ".wendax-";
constexpr char kTemporarySuffix[] = ".part";

QString hiddenName(const QString& target, const char* suffix)
{
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1String(kTemporaryMarker)
           + QString::number(QRandomGenerator::global()->generate64(), 36) + QLatin1String(suffix);
}

SLiveTemporary g_live[64];
static_assert(std::atomic<int>::is_always_lock_free);

SLiveTemporary* registerTemporary(const QByteArray& path)
{
    if (std::size_t(path.size()) >= sizeof g_live[0].path)
        return nullptr;
    for (SLiveTemporary& slot : g_live) {
        int expected = 0;
        if (slot.state.compare_exchange_strong(expected, 1)) {
            std::memcpy(slot.path, path.constData(), std::size_t(path.size()) + 1);
            slot.state.store(2);
            return &slot;
        }
    }
    return nullptr; // more than 64 at once: those are not removed on a signal
}

void unregisterTemporary(SLiveTemporary* slot)
{
    int expected = 2;
    if (slot && slot->state.compare_exchange_strong(expected, 1))
        slot->state.store(0);
}

// A temporary is on disk a moment before it is registered. The thread that
// makes one holds the termination signals back for that moment, and a
// handler that runs on another thread meanwhile waits for the registration
// (at most a second), so that no temporary is left behind unlisted.
std::atomic<int> g_creating{0};

class CCreation {
public:
    CCreation()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP})
            sigaddset(&held, signalNumber);
        ::pthread_sigmask(SIG_BLOCK, &held, &m_previous);
        g_creating.fetch_add(1);
    }
    ~CCreation()
    {
        g_creating.fetch_sub(1);
        ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    CCreation(const CCreation&) = delete;
    CCreation& operator=(const CCreation&) = delete;

private:
    sigset_t m_previous{};
};

void onTerminationSignal(int signalNumber)
{
    for (int waited = 0; g_creating.load() > 0 && waited < 1000; ++waited) {
        const timespec millisecond{0, 1000000};
        ::nanosleep(&millisecond, nullptr);
    }
    for (SLiveTemporary& slot : g_live) {
        int expected = 2;
        if (slot.state.compare_exchange_strong(expected, 3))
            ::unlink(slot.path);
    }
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

} // namespace

SError CheckRegularFile(const QString& path)
{
    struct stat st {};
    if (::stat(EncodeFileName(path).constData(), &st) != 0) {
        const int error = errno;
        return SError::Because(SafeFile::tr("Cannot read %1: %2").arg(shown(path), systemReason(error)), error);
    }
    if (!S_ISREG(st.st_mode))
        return notRegular(path, st.st_mode);
    return SError{};
}

// ---------------------------------------------------------------- writer

CSafeFileWriter::CSafeFileWriter(const QString& target, EExisting existing, EFlush flush)
    : m_target(target), m_existing(existing), m_flush(flush)
{
}

CSafeFileWriter::~CSafeFileWriter() { Discard(); }

SError CSafeFileWriter::fail(const QString& what, int error)
{
    m_status = SError::Because(SafeFile::tr("%1 %2: %3").arg(what, shown(m_target), systemReason(error)), error);
    Discard();
    return m_status;
}

SError CSafeFileWriter::Open()
{
    if (m_target.isEmpty())
        return m_status = SError::Because(SafeFile::tr("No file name given"));
    struct stat st {};
    const bool exists = ::lstat(EncodeFileName(m_target).constData(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        // A link stays a link: the file it names is what gets written.
        if (::stat(EncodeFileName(m_target).constData(), &st) != 0) {
            return m_status = SError::Because(
                       SafeFile::tr("%1 is a link to a file that does not exist; it is left as it is").arg(shown(m_target)));
        }
        m_target = QFileInfo(m_target).canonicalFilePath();
    }
    if (exists && !S_ISREG(st.st_mode))
        return m_status = notRegular(m_target, st.st_mode);
    if (exists && m_existing == EExisting::Keep)
        return m_status = SError::Because(SafeFile::tr("%1 already exists").arg(shown(m_target)), EEXIST);

    const CCreation creation;
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_temporary = hiddenName(m_target, kTemporarySuffix);
        // 0666 less the umask, as any new file of the user's.
        m_fd = ::open(EncodeFileName(m_temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST) {
            const int error = errno;
            m_temporary.clear();
            return fail(SafeFile::tr("Cannot write"), error);
        }
    }
    if (m_fd < 0) {
        m_temporary.clear();
        return fail(SafeFile::tr("Cannot write"), EAGAIN); // never: 100 random names all taken
    }
    // Held while the file is written: a temporary nobody holds is stale.
    ::flock(m_fd, LOCK_EX | LOCK_NB);
    m_live = registerTemporary(EncodeFileName(m_temporary));
    if (exists)
        ::fchmod(m_fd, st.st_mode & 07777); // a replaced file keeps its permissions
    return m_status = SError{};
}

bool CSafeFileWriter::Write(const char* data, qint64 size)
{
    if (!m_status.ok())
        return false;
    if (m_fd < 0) {
        m_status = SError::Because(SafeFile::tr("Cannot write %1: not opened").arg(shown(m_target)));
        return false;
    }
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of nothing would loop for ever; it means the same as a full disk.
            fail(SafeFile::tr("Cannot write"), n < 0 ? errno : ENOSPC);
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

SError CSafeFileWriter::Commit()
{
    if (const SError finished = finish(); !finished.ok())
        return finished;
    return place(nullptr);
}

SError CSafeFileWriter::finish()
{
    if (!m_status.ok() || m_fd < 0) {
        Discard();
        return m_status.ok() ? SError::Because(SafeFile::tr("Cannot write %1: not opened").arg(shown(m_target))) : m_status;
    }
    // Delayed allocation reports a full disk only here, not in write().
    if (m_flush == EFlush::ToDisk && ::fsync(m_fd) != 0)
        return fail(SafeFile::tr("Cannot write"), errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return fail(SafeFile::tr("Cannot write"), errno);
    return m_status;
}

SError CSafeFileWriter::place(QString* oldKept)
{
    if (!m_status.ok() || m_temporary.isEmpty())
        return m_status.ok() ? SError::Because(SafeFile::tr("Cannot write %1: not opened").arg(shown(m_target))) : m_status;
    const QByteArray from = EncodeFileName(m_temporary);
    const QByteArray to = EncodeFileName(m_target);
    // The target may have changed since Open: a node planted meanwhile is
    // never replaced by the rename.
    struct stat st {};
    const bool exists = ::lstat(to.constData(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        m_status = notRegular(m_target, st.st_mode);
        Discard();
        return m_status;
    }
    // The file about to be replaced stays reachable under a hidden name: a
    // second hard link where the file system has them, else the file itself
    // moved aside (then the target is missing until the rename below).
    QString kept;
    bool movedAside = false;
    if (oldKept && exists && m_existing == EExisting::Replace) {
        kept = hiddenName(m_target, ".old");
        const QByteArray keptName = EncodeFileName(kept);
        if (::link(to.constData(), keptName.constData()) != 0) {
            if (::rename(to.constData(), keptName.constData()) != 0)
                return fail(SafeFile::tr("Cannot write"), errno);
            movedAside = true;
        }
    }
    const int error = m_existing == EExisting::Keep ? renameNoReplace(from, to)
                                                    : (::rename(from.constData(), to.constData()) == 0 ? 0 : errno);
    if (error != 0 && !kept.isEmpty()) {
        const QByteArray keptName = EncodeFileName(kept);
        if (movedAside)
            ::rename(keptName.constData(), to.constData());
        else
            ::unlink(keptName.constData());
        kept.clear();
    }
    if (error == EEXIST) {
        m_status = SError::Because(SafeFile::tr("%1 already exists").arg(shown(m_target)), EEXIST);
        Discard();
        return m_status;
    }
    if (error != 0)
        return fail(SafeFile::tr("Cannot write"), error);
    unregisterTemporary(m_live);
    m_live = nullptr;
    m_temporary.clear();
    if (oldKept)
        *oldKept = kept;
    return m_status;
}

void CSafeFileWriter::Discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(EncodeFileName(m_temporary).constData());
        m_temporary.clear();
    }
    unregisterTemporary(m_live);
    m_live = nullptr;
}

SError CommitTogether(const std::vector<CSafeFileWriter*>& writers)
{
    const auto discardAll = [&] {
        for (CSafeFileWriter* writer : writers)
            writer->Discard();
    };
    for (CSafeFileWriter* writer : writers) {
        if (const SError finished = writer->finish(); !finished.ok()) {
            discardAll();
            return finished;
        }
    }
    struct SPlaced {
        QByteArray target;
        QByteArray kept; // the replaced file, empty when the target is new
    };
    std::vector<SPlaced> placed;
    for (CSafeFileWriter* writer : writers) {
        QString kept;
        if (const SError done = writer->place(&kept); !done.ok()) {
            // Back to the set as it was, the last put in place first.
            for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
                if (it->kept.isEmpty())
                    ::unlink(it->target.constData());
                else
                    ::rename(it->kept.constData(), it->target.constData());
            }
            discardAll();
            return done;
        }
        placed.push_back({EncodeFileName(writer->Target()), kept.isEmpty() ? QByteArray() : EncodeFileName(kept)});
    }
    for (const SPlaced& p : placed) {
        if (!p.kept.isEmpty())
            ::unlink(p.kept.constData());
    }
    return SError{};
}

void RemoveStaleTemporaries(const QString& folder)
{
    static const QRegularExpression ours(QStringLiteral("^\\..+\\.wendax-[0-9a-z]+\\.part$"));
    const QByteArray dirName = EncodeFileName(folder);
    DIR* dir = ::opendir(dirName.constData());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!ours.match(DecodeFileName(QByteArray(entry->d_name))).hasMatch())
            continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // A live writer holds its lock until the file is renamed or removed.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            qCDebug(lcMedia).noquote() << "removing a stale temporary" << entry->d_name;
            ::unlinkat(dirFd, entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

void RemoveTemporariesOnTermination()
{
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signalNumber, &action, nullptr);
}

QString LinkTargetOf(const QString& path)
{
    struct stat st {};
    if (::lstat(EncodeFileName(path).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return {};
    const QString target = QFileInfo(path).canonicalFilePath();
    return target.isEmpty() ? QFileInfo(path).symLinkTarget() : target;
}

bool IsSameFile(const QString& a, const QString& b)
{
    struct stat sa {}, sb {};
    return ::stat(EncodeFileName(a).constData(), &sa) == 0 && ::stat(EncodeFileName(b).constData(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

SError WriteFileSafely(const QString& target, const QByteArray& bytes, EExisting existing, EFlush flush)
{
    CSafeFileWriter writer(target, existing, flush);
    if (const SError opened = writer.Open(); !opened.ok())
        return opened;
    writer.Write(bytes);
    return writer.Commit();
}

SError CopyIntoWriter(const QString& source, CSafeFileWriter& writer)
{
    const QByteArray from = EncodeFileName(source);
    // O_NONBLOCK keeps a FIFO swapped in after the check from blocking the open.
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return SError::Because(SafeFile::tr("Cannot read %1: %2").arg(shown(source), systemReason(errno)));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{in};
    struct stat src {};
    if (::fstat(in, &src) != 0)
        return SError::Because(SafeFile::tr("Cannot read %1: %2").arg(shown(source), systemReason(errno)));
    if (!S_ISREG(src.st_mode))
        return notRegular(source, src.st_mode);
    // The same file under another name too (a hard link, a link, a
    // case-insensitive card): writing it would lose the original.
    struct stat dst {};
    if (::stat(EncodeFileName(writer.Target()).constData(), &dst) == 0 && dst.st_dev == src.st_dev
        && dst.st_ino == src.st_ino) {
        return SError::Because(
            SafeFile::tr("%1 is the recording itself; choose another name or folder").arg(shown(writer.Target())));
    }
    if (const SError opened = writer.Open(); !opened.ok())
        return opened;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(in, block.data(), size_t(block.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const SError failed =
                SError::Because(SafeFile::tr("Cannot read %1: %2").arg(shown(source), systemReason(errno)));
            writer.Discard();
            return failed;
        }
        if (n == 0)
            return SError{};
        if (!writer.Write(block.constData(), n))
            return writer.Status();
    }
}

} // namespace wendax
