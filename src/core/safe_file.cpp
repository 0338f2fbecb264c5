#include "core/safe_file.h"

#include "core/file_name.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The context of this file's texts in the catalogs (a class, so that lupdate
// files them under it).
struct SafeFile {
    Q_DECLARE_TR_FUNCTIONS(SafeFile)
};

namespace wendax {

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

SFileResult notRegular(const QString& path, mode_t mode)
{
    return SFileResult::Fail(SafeFile::tr("%1 is %2, not a regular file; it is left as it is").arg(shown(path), kindOf(mode)));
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

} // namespace

SFileResult CheckRegularFile(const QString& path)
{
    struct stat st {};
    if (::stat(EncodeFileName(path).constData(), &st) != 0) {
        const int error = errno;
        return SFileResult::Fail(SafeFile::tr("Cannot read %1: %2").arg(shown(path), systemReason(error)), error);
    }
    if (!S_ISREG(st.st_mode))
        return notRegular(path, st.st_mode);
    return SFileResult::Ok();
}

// ---------------------------------------------------------------- writer

CSafeFileWriter::CSafeFileWriter(const QString& target, EExisting existing, EFlush flush)
    : m_target(target), m_existing(existing), m_flush(flush)
{
}

CSafeFileWriter::~CSafeFileWriter() { Discard(); }

SFileResult CSafeFileWriter::fail(const QString& what, int error)
{
    m_status = SFileResult::Fail(SafeFile::tr("%1 %2: %3").arg(what, shown(m_target), systemReason(error)), error);
    Discard();
    return m_status;
}

SFileResult CSafeFileWriter::Open()
{
    if (m_target.isEmpty())
        return m_status = SFileResult::Fail(SafeFile::tr("No file name given"));
    struct stat st {};
    const bool exists = ::lstat(EncodeFileName(m_target).constData(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        // A link stays a link: the file it names is what gets written.
        if (::stat(EncodeFileName(m_target).constData(), &st) != 0) {
            return m_status = SFileResult::Fail(
                       SafeFile::tr("%1 is a link to a file that does not exist; it is left as it is").arg(shown(m_target)));
        }
        m_target = QFileInfo(m_target).canonicalFilePath();
    }
    if (exists && !S_ISREG(st.st_mode))
        return m_status = notRegular(m_target, st.st_mode);
    if (exists && m_existing == EExisting::Keep)
        return m_status = SFileResult::Fail(SafeFile::tr("%1 already exists").arg(shown(m_target)), EEXIST);

    const QFileInfo target(m_target);
    const QString stem = target.absolutePath() + QStringLiteral("/.") + target.fileName() + u'.';
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_temporary = stem + QString::number(QRandomGenerator::global()->generate64(), 36) + QStringLiteral(".part");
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
    if (exists)
        ::fchmod(m_fd, st.st_mode & 07777); // a replaced file keeps its permissions
    return m_status = SFileResult::Ok();
}

bool CSafeFileWriter::Write(const char* data, qint64 size)
{
    if (!m_status.ok())
        return false;
    if (m_fd < 0) {
        m_status = SFileResult::Fail(SafeFile::tr("Cannot write %1: not opened").arg(shown(m_target)));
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

SFileResult CSafeFileWriter::Commit()
{
    if (!m_status.ok() || m_fd < 0) {
        Discard();
        return m_status.ok() ? SFileResult::Fail(SafeFile::tr("Cannot write %1: not opened").arg(shown(m_target))) : m_status;
    }
    // Delayed allocation reports a full disk only here, not in write().
    if (m_flush == EFlush::ToDisk && ::fsync(m_fd) != 0)
        return fail(SafeFile::tr("Cannot write"), errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return fail(SafeFile::tr("Cannot write"), errno);

    const QByteArray from = EncodeFileName(m_temporary);
    const QByteArray to = EncodeFileName(m_target);
    // The target may have changed since Open: a node planted meanwhile is
    // never replaced by the rename.
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        m_status = notRegular(m_target, st.st_mode);
        Discard();
        return m_status;
    }
    const int error = m_existing == EExisting::Keep ? renameNoReplace(from, to)
                                                    : (::rename(from.constData(), to.constData()) == 0 ? 0 : errno);
    if (error == EEXIST) {
        m_status = SFileResult::Fail(SafeFile::tr("%1 already exists").arg(shown(m_target)), EEXIST);
        Discard();
        return m_status;
    }
    if (error != 0)
        return fail(SafeFile::tr("Cannot write"), error);
    m_temporary.clear();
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
}

SFileResult WriteFileSafely(const QString& target, const QByteArray& bytes, EExisting existing, EFlush flush)
{
    CSafeFileWriter writer(target, existing, flush);
    if (const SFileResult opened = writer.Open(); !opened)
        return opened;
    writer.Write(bytes);
    return writer.Commit();
}

SFileResult CopyIntoWriter(const QString& source, CSafeFileWriter& writer)
{
    const QByteArray from = EncodeFileName(source);
    // O_NONBLOCK keeps a FIFO swapped in after the check from blocking the open.
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return SFileResult::Fail(SafeFile::tr("Cannot read %1: %2").arg(shown(source), systemReason(errno)));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{in};
    struct stat src {};
    if (::fstat(in, &src) != 0)
        return SFileResult::Fail(SafeFile::tr("Cannot read %1: %2").arg(shown(source), systemReason(errno)));
    if (!S_ISREG(src.st_mode))
        return notRegular(source, src.st_mode);
    // The same file under another name too (a hard link, a link, a
    // case-insensitive card): writing it would lose the original.
    struct stat dst {};
    if (::stat(EncodeFileName(writer.Target()).constData(), &dst) == 0 && dst.st_dev == src.st_dev
        && dst.st_ino == src.st_ino) {
        return SFileResult::Fail(
            SafeFile::tr("%1 is the recording itself; choose another name or folder").arg(shown(writer.Target())));
    }
    if (const SFileResult opened = writer.Open(); !opened)
        return opened;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(in, block.data(), size_t(block.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const SFileResult failed =
                SFileResult::Fail(SafeFile::tr("Cannot read %1: %2").arg(shown(source), systemReason(errno)));
            writer.Discard();
            return failed;
        }
        if (n == 0)
            return SFileResult::Ok();
        if (!writer.Write(block.constData(), n))
            return writer.Status();
    }
}

} // namespace wendax
