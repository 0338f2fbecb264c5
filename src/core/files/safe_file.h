#pragma once
// The one way the program writes a file the user keeps (snapshots, copies,
// exported tracks and pages) or reads back later (the position file, the scan
// cache): the bytes go to a fresh temporary name beside the target, every
// write and the final flush are checked, and only a complete file is renamed
// into place. Any failure removes the temporary and leaves the target as it
// was. A target that exists but is not a regular file (a FIFO, a device node,
// a socket, a folder) is refused and never touched; an existing file is
// replaced only when the caller asked for it.

#include "core/error.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace wendax {

enum class EExisting {
    Keep,    // an existing target is an error ("already exists"); nothing is replaced
    Replace, // an existing regular file is replaced in one step
};

enum class EFlush {
    ToDisk,      // the data reach the disk before the rename (user files)
    ToOperatingSystem, // only the writes are checked (files rewritten every second)
};

// Refuses a path that names something other than a regular file, following
// symbolic links: a FIFO would block the reader, a device would be read
// without end. Ok for a regular file, otherwise the reason ("... is a FIFO,
// not a file"), also when it does not exist.
SError CheckRegularFile(const QString& path);

struct SLiveTemporary;

// Writes a file through a temporary beside `target`. Use Write() any number
// of times, then Commit(); destroying the writer without a successful commit
// removes the temporary. A failed Write() is remembered and makes Commit()
// fail with its reason.
class CSafeFileWriter {
public:
    CSafeFileWriter(const QString& target, EExisting existing, EFlush flush = EFlush::ToDisk);
    ~CSafeFileWriter();
    CSafeFileWriter(const CSafeFileWriter&) = delete;
    CSafeFileWriter& operator=(const CSafeFileWriter&) = delete;

    // Checks the target and creates the temporary. Must succeed before Write.
    SError Open();
    bool Write(const char* data, qint64 size);
    bool Write(const QByteArray& bytes) { return Write(bytes.constData(), bytes.size()); }
    // Flushes, closes and renames the temporary to the target.
    SError Commit();
    // Removes the temporary (also done by the destructor).
    void Discard();

    // The temporary while open (empty otherwise) and its descriptor (-1),
    // for writers of their own, such as a muxer that seeks back; what they
    // wrote there is flushed by Commit() like Write()'s bytes.
    const QString& TemporaryPath() const { return m_temporary; }
    int Descriptor() const { return m_fd; }
    // The target as written: a symbolic link is followed to the file it names.
    const QString& Target() const { return m_target; }
    const SError& Status() const { return m_status; }

private:
    friend SError CommitTogether(const std::vector<CSafeFileWriter*>& writers);
    SError fail(const QString& what, int error);
    // Commit's two steps: the bytes on disk, then the rename. A replaced
    // target's old file is kept under `oldKept` when it is given (see
    // CommitTogether).
    SError finish();
    SError place(QString* oldKept);

    QString m_target;
    QString m_temporary;
    EExisting m_existing;
    EFlush m_flush;
    int m_fd = -1;
    SError m_status;
    SLiveTemporary* m_live = nullptr; // in the termination handler's list
};

// Puts the files of several writers in place as one change: every file is
// flushed and closed first, so that a full disk fails before any target is
// touched; then each is renamed into place while the files it replaces are
// kept under hidden names, and when one rename fails every target gets its
// old file back (a new one goes again). On any failure every temporary goes.
SError CommitTogether(const std::vector<CSafeFileWriter*>& writers);

// Removes what writers of this program left in `folder` when they were
// killed before they could clean up: hidden temporaries named as a writer
// names them, owned by this user and locked by no live writer. Anything else
// is left alone.
void RemoveStaleTemporaries(const QString& folder);

// Makes SIGTERM, SIGINT and SIGHUP remove the temporaries of the writers open
// at that moment before the process ends as the signal says. For programs
// without an event loop of their own to close in (the command-line tool).
void RemoveTemporariesOnTermination();

// When `path` is a symbolic link, the file it names (what a writer would
// write); empty otherwise.
QString LinkTargetOf(const QString& path);

// True when `a` and `b` are one file on disk (under any name: a link, a hard
// link, a case-insensitive card). False when either does not exist.
bool IsSameFile(const QString& a, const QString& b);

// The whole of `bytes` as the file `target` (see CSafeFileWriter).
SError WriteFileSafely(const QString& target, const QByteArray& bytes, EExisting existing,
                            EFlush flush = EFlush::ToDisk);

// Copies the regular file `source` to `target` through a writer the caller
// commits (so that several files can be staged and put in place together).
// Refuses a target that is the source itself under any name.
SError CopyIntoWriter(const QString& source, CSafeFileWriter& writer);

} // namespace wendax
