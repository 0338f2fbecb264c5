/*
 * Copies recordings from a card into the library folder and files a catalog row for each. Keep
 * asks the catalog about the recordings first, hands the copying to a few worker threads, and
 * files their results on its own thread. Each worker runs copyRecording, which brings the files in
 * through placeFile and leaves an SCopied for fileRecording to act on. The workers share the byte
 * counter, the stop flag and the list of prepared folders, and none of them uses the catalog. The
 * functions at the end choose which recordings of a scan to keep.
 */
#include "core/library/library_keeper.h"

#include "core/files/file_name.h"
#include "core/files/safe_file.h"
#include "core/library/file_digest.h"
#include "core/library/kept_recording.h"
#include "core/scan/card_scanner.h"
#include "core/telemetry/telemetry_source.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>

namespace wendax {

struct Library {
    Q_DECLARE_TR_FUNCTIONS(Library)
};

namespace {

constexpr qint64 kPiece = qint64(1) << 20;
constexpr qint64 kCopyPiece = 8 * kPiece;

// Errors after which nothing more can be written to the library.
bool libraryIsFull(int error) { return error == ENOSPC || error == EDQUOT || error == EROFS || error == EFBIG; }

// name.ext as name and .ext
std::pair<QString, QString> splitName(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot <= 0 ? std::pair{fileName, QString()} : std::pair{fileName.left(dot), fileName.mid(dot)};
}

QString folderOf(const QString& path) { return path.left(std::max<qsizetype>(0, path.lastIndexOf(u'/'))); }
QString nameOf(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

qint64 sizeOf(const QString& path) { return QFileInfo(path).size(); }

} // namespace

CLibraryKeeper::CLibraryKeeper(CLibraryCatalog& catalog, const QString& libraryFolder)
    : m_catalog(catalog), m_folder(QDir::cleanPath(libraryFolder))
{
}

void CLibraryKeeper::prepareFolder(const QString& relativeFolder)
{
    // The lock is held through the cleaning, so a worker wanting the same folder waits until it is
    // done. A folder is cleaned once in a keep, before a worker of that keep opens a temporary
    // file there; a second cleaning could meet a copy still being written.
    std::lock_guard<std::mutex> lock(m_preparing);
    if (m_prepared.contains(relativeFolder))
        return;
    const QString folder = m_folder + u'/' + relativeFolder;
    QDir().mkpath(folder);
    // What a keep killed before it could clean up left behind.
    RemoveStaleTemporaries(folder);
    m_prepared << relativeFolder;
}

bool CLibraryKeeper::stopped() const { return m_stop || (m_cancel && m_cancel->load()); }

// Settles what a taken target name means by comparing digests: equal content is AlreadyThere,
// different content NameTaken. A digest the caller already has spares reading the source again.
CLibraryKeeper::SPlacedFile CLibraryKeeper::sameContent(const QString& source, const QString& target,
                                                        const QString& knownDigest)
{
    SPlacedFile out;
    const std::optional<SDigestedFile> there = DigestFile(target, m_cancel);
    std::optional<SDigestedFile> mine;
    if (knownDigest.isEmpty())
        mine = DigestFile(source, m_cancel);
    else
        mine = SDigestedFile{knownDigest, sizeOf(source)};
    // Tested before the missing digests, so a cancel during the hashing is not told as an
    // unreadable file.
    if (m_cancel && m_cancel->load()) {
        out.outcome = EPlaced::Cancelled;
        return out;
    }
    if (!there || !mine) {
        out.error = Library::tr("Cannot read %1").arg(QDir::toNativeSeparators(!mine ? source : target));
        return out;
    }
    out.outcome = there->digest == mine->digest ? EPlaced::AlreadyThere : EPlaced::NameTaken;
    out.digest = mine->digest;
    out.size = mine->size;
    return out;
}

// Copies the source into a temporary file, hashing as it goes, and gives it the target name by
// Commit only once the copy is flushed, read back and dated. An existing target is not replaced:
// EEXIST, from Open or from Commit, leads to sameContent. `stop` in the result tells the caller
// that the library can take no more files.
CLibraryKeeper::SPlacedFile CLibraryKeeper::placeFile(const QString& source, const QString& relative,
                                                      const QString& knownDigest)
{
    prepareFolder(folderOf(relative));
    const QString target = m_folder + u'/' + relative;
    SPlacedFile out;
    CSafeFileWriter writer(target, EExisting::Keep, EFlush::ToDisk);
    if (const SError opened = writer.Open(); !opened.ok()) {
        if (opened.number == EEXIST)
            return sameContent(source, target, knownDigest);
        out.error = opened.why;
        out.stop = libraryIsFull(opened.number);
        return out;
    }
    // Read and written here; the card's bytes and the copy's are hashed on
    // two threads of their own as they go by.
    struct SDescriptor {
        // Locals are destroyed in reverse order, so the descriptors are closed only after the two
        // digests declared below them are gone.
        int fd;
        ~SDescriptor()
        {
            if (fd >= 0)
                ::close(fd);
        }
    };
    // O_NONBLOCK keeps the open from hanging on a FIFO, which S_ISREG below then refuses; reads of
    // a regular file are not changed by it.
    const SDescriptor in{::open(EncodeFileName(source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    const SDescriptor back{::open(EncodeFileName(writer.TemporaryPath()).constData(), O_RDONLY | O_CLOEXEC)};
    struct stat st {};
    if (in.fd < 0 || ::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode) || back.fd < 0) {
        out.error = Library::tr("Cannot read %1: %2").arg(QDir::toNativeSeparators(in.fd < 0 ? source : writer.TemporaryPath()),
                                                         QString::fromLocal8Bit(std::strerror(errno)));
        return out;
    }
    ::posix_fadvise(in.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    CTrailingDigest cardDigest(in.fd);
    CTrailingDigest copyDigest(back.fd);
    std::vector<char> piece;
    qint64 copied = 0;
    // The kernel copies between the two files where it can (no pass
    // through this program's memory, as cp does); else piece by piece.
    bool inKernel = true;
    for (;;) {
        if (m_cancel && m_cancel->load()) {
            out.outcome = EPlaced::Cancelled;
            return out;
        }
        ssize_t got = -1;
        if (inKernel) {
            // The null offsets make the kernel use and advance both descriptors' own positions, so
            // each call goes on where the last ended. A 20 MiB file in full pieces takes 8, 8 and
            // 4 MiB, then a 0 ends the loop.
            got = ::copy_file_range(in.fd, nullptr, writer.Descriptor(), nullptr, std::size_t(kCopyPiece), 0);
            // The switch to read and write is made only while nothing is copied, so the source is
            // then read from its first byte. EXDEV, for one, can come when card and library are on
            // different file systems.
            if (got < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF)
                && copied == 0) {
                inKernel = false;
                continue;
            }
            if (got < 0 && errno != EINTR) {
                // Saved at once: building the message may change errno.
                const int error = errno;
                // Which side failed: a write error is the library's.
                const bool full = libraryIsFull(error);
                out.error = full ? Library::tr("Cannot write %1: %2").arg(QDir::toNativeSeparators(target), QString::fromLocal8Bit(std::strerror(error)))
                                 : Library::tr("Cannot read %1: %2").arg(QDir::toNativeSeparators(source), QString::fromLocal8Bit(std::strerror(error)));
                out.stop = full;
                return out;
            }
        } else {
            piece.resize(std::size_t(kPiece));
            got = ::read(in.fd, piece.data(), piece.size());
            if (got < 0 && errno != EINTR) {
                // A card pulled out, a bad sector.
                out.error = Library::tr("Cannot read %1: %2").arg(QDir::toNativeSeparators(source), QString::fromLocal8Bit(std::strerror(errno)));
                return out;
            }
            if (got > 0 && !writer.Write(piece.data(), got)) {
                out.error = writer.Status().why;
                out.stop = libraryIsFull(writer.Status().number);
                return out;
            }
        }
        if (got < 0)
            continue; // interrupted
        if (got == 0)
            break;
        copied += got;
        cardDigest.Advance(copied);
        copyDigest.Advance(copied);
        m_bytesLeft -= got;
    }
    out.digest = cardDigest.Finish(copied);
    out.size = copied;
    if (out.digest.isEmpty()) {
        out.error = Library::tr("Cannot read %1: %2").arg(QDir::toNativeSeparators(source), QString::fromLocal8Bit(std::strerror(EIO)));
        return out;
    }

    // Flushed, then checked: what the library holds is what the card gave.
    if (::fdatasync(writer.Descriptor()) != 0) {
        const int error = errno;
        out.error = Library::tr("Cannot write %1: %2").arg(QDir::toNativeSeparators(target), QString::fromLocal8Bit(std::strerror(error)));
        out.stop = libraryIsFull(error);
        return out;
    }
    struct stat written {};
    if (::fstat(back.fd, &written) != 0 || written.st_size != copied || copyDigest.Finish(copied) != out.digest) {
        out.error = Library::tr("The copy of %1 does not read back as it was written").arg(QDir::toNativeSeparators(source));
        return out;
    }
    // The card's file time: the scanner orders a folder's recordings by it
    // and finds other cameras' files by it.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(writer.Descriptor(), times);
    if (const SError placed = writer.Commit(); !placed.ok()) {
        // Another worker or workstation took the name while this copy ran. The digest just
        // computed is passed on, so only the file there has to be read.
        if (placed.number == EEXIST)
            return sameContent(source, target, out.digest);
        out.error = placed.why;
        out.stop = libraryIsFull(placed.number);
        return out;
    }
    out.outcome = EPlaced::Copied;
    return out;
}

// A snapshot that fails costs only itself: its error is noted and the next is tried, unless the
// keep is stopped. Those copied or found identical are returned for filing.
std::vector<SCatalogSnapshot> CLibraryKeeper::placeSnapshots(const SXRKVideoExtItem& video, const QString& folder,
                                                             SCopied& copied)
{
    std::vector<SCatalogSnapshot> filed;
    for (const SXRKImageExtItem& image : video.vecImage) {
        const QString source = image.szPath.str();
        const QString relative = folder + QStringLiteral("/Images/") + nameOf(source);
        const SPlacedFile placed = placeFile(source, relative);
        if (placed.outcome == EPlaced::Copied || placed.outcome == EPlaced::AlreadyThere) {
            filed.push_back({relative, placed.digest, image.dbSeconds});
            // Only files copied now are noted for takeBack; an identical one found in place was
            // not put there by this copy and must stay.
            if (placed.outcome == EPlaced::Copied) {
                copied.bytes += placed.size;
                copied.placedPaths << relative;
            }
            else
                m_bytesLeft -= placed.size;
        } else if (placed.outcome == EPlaced::Failed) {
            copied.errors << placed.error;
            m_stop = m_stop || placed.stop;
        }
        if (stopped())
            break;
    }
    return filed;
}

// On a worker: the recording's files into the library, or what shows it is
// there already. Nothing here touches the catalog.
CLibraryKeeper::SCopied CLibraryKeeper::copyRecording(const SXRKVideoExtItem& video, const std::vector<SKeptRecording>& candidates)
{
    SCopied out;
    const QString source = video.VideoPath();
    const QString name = video.szFileName.str() + u'.' + video.szDiskExt.str();
    const auto failed = [&](const QString& error) {
        out.outcome = SCopied::EOutcome::Failed;
        out.errors << error;
        return out;
    };

    // Kept before (the same card again, or another workstation's keep):
    // only snapshots taken since are new.
    QString digest;
    // A candidate shares only name and size, so the whole source is hashed to prove it the same.
    // Without candidates that read is spared, as the copy computes the digest; if none matches,
    // the digest is handed to placeFile.
    if (!candidates.empty()) {
        const std::optional<SDigestedFile> read = DigestFile(source, m_cancel);
        if (stopped())
            return out;
        if (!read)
            return failed(Library::tr("Cannot read %1").arg(QDir::toNativeSeparators(source)));
        digest = read->digest;
        for (const SKeptRecording& known : candidates) {
            if (known.digest == digest) {
                m_bytesLeft -= read->size;
                out.outcome = SCopied::EOutcome::Known;
                out.knownId = known.id;
                out.row.snapshots = placeSnapshots(video, folderOf(known.path), out);
                return out;
            }
        }
    }

    // This runs on a worker, so an event finder that is given can be called from several threads
    // at once and must allow it.
    out.row = DescribeRecording(video, RecordingTelemetry(video), m_events);
    const QString folder = LibraryRecordingFolder(video, out.row.start);
    const QString stem = video.szFileName.str();
    const QString extension = u'.' + video.szDiskExt.str();
    // Another recording of that day under the same name (another camera):
    // this one and its files take the next free "name (2)".
    QString suffix;
    SPlacedFile main;
    // If "clip.mp4" holds other content, "clip (2).mp4" is tried, and so on to "clip (99).mp4";
    // when that is taken too, NameTaken is left and the recording fails. AlreadyThere also ends
    // the search, since that file has this recording's content.
    for (int n = 1; n < 100; ++n) {
        suffix = n == 1 ? QString() : QStringLiteral(" (%1)").arg(n);
        main = placeFile(source, folder + u'/' + stem + suffix + extension, digest);
        if (main.outcome != EPlaced::NameTaken)
            break;
    }
    if (main.outcome == EPlaced::Cancelled)
        return out;
    if (main.outcome == EPlaced::Failed || main.outcome == EPlaced::NameTaken) {
        m_stop = m_stop || main.stop;
        return failed(main.error.isEmpty() ? Library::tr("No free name for %1 in %2").arg(name, folder) : main.error);
    }
    // False for a file that was there already, which fileRecording must then not remove.
    out.placedNow = main.outcome == EPlaced::Copied;
    if (out.placedNow) {
        out.bytes += main.size;
        out.placedPaths << folder + u'/' + stem + suffix + extension;
    }
    out.row.digest = main.digest;
    out.row.path = folder + u'/' + stem + suffix + extension;
    out.row.size = main.size;

    for (const SRecordingCompanion& c : RecordingCompanions(video)) {
        // The companions carry the video's suffix, so a set stays together: with " (2)",
        // "clip.txt" becomes "clip (2).txt".
        const auto [base, ext] = splitName(c.place);
        const QString relative = folder + u'/' + base + suffix + ext;
        const SPlacedFile placed = placeFile(c.source, relative);
        if (placed.outcome == EPlaced::Cancelled) {
            takeBack(out);
            return out;
        }
        // Unlike a snapshot, a companion that cannot be placed fails the whole recording, even
        // when only its name is taken; no further suffix is tried.
        if (placed.outcome != EPlaced::Copied && placed.outcome != EPlaced::AlreadyThere) {
            m_stop = m_stop || placed.stop;
            takeBack(out);
            return failed(placed.error.isEmpty() ? Library::tr("%1 is taken by another file").arg(relative) : placed.error);
        }
        if (placed.outcome == EPlaced::Copied) {
            out.bytes += placed.size;
            out.placedPaths << relative;
        }
        else
            m_bytesLeft -= placed.size;
        out.row.files.push_back({c.role, relative, placed.digest, placed.size});
    }
    out.row.snapshots = placeSnapshots(video, folder, out);
    if (stopped()) {
        takeBack(out);
        return out;
    }
    out.outcome = SCopied::EOutcome::Placed;
    return out;
}

void CLibraryKeeper::takeBack(SCopied& copied) const
{
    for (const QString& relative : std::as_const(copied.placedPaths))
        QFile::remove(m_folder + u'/' + relative);
    copied.placedPaths.clear();
    copied.placedNow = false;
    copied.bytes = 0;
}

// On the keeping thread: the row of a recording whose files are in place.
void CLibraryKeeper::fileRecording(const SCopied& copied, SKeepReport& report)
{
    report.bytesCopied += copied.bytes;
    report.errors << copied.errors;
    for (const QString& e : copied.errors)
        qCWarning(lcLibrary).noquote() << "not kept:" << e;
    switch (copied.outcome) {
    case SCopied::EOutcome::Unfinished:
        return;
    case SCopied::EOutcome::Failed:
        ++report.failed;
        return;
    case SCopied::EOutcome::Known:
        if (!m_catalog.AddSnapshots(copied.knownId, copied.row.snapshots))
            report.errors << m_catalog.LastError();
        ++report.alreadyKept;
        return;
    case SCopied::EOutcome::Placed:
        break;
    }
    // The lookup before the copies went by name and size. This one goes by content and also sees
    // rows filed since, by an earlier job of this keep or by another workstation. A match at the
    // same path goes on to AddRecording, which answers Known.
    if (const std::optional<SKeptRecording> known = m_catalog.FindByDigest(copied.row.digest);
        known && known->path != copied.row.path) {
        // The same content is kept under another name: this copy goes.
        if (copied.placedNow)
            QFile::remove(m_folder + u'/' + copied.row.path);
        ++report.alreadyKept;
        return;
    }
    // A row that cannot be filed leaves its files in the folder; a later keep finds them
    // AlreadyThere and tries the row again.
    switch (m_catalog.AddRecording(copied.row)) {
    case CLibraryCatalog::EAdded::New: ++report.kept; break;
    case CLibraryCatalog::EAdded::Known: ++report.alreadyKept; break;
    case CLibraryCatalog::EAdded::Failed:
        ++report.failed;
        report.errors << m_catalog.LastError();
        break;
    }
}

SKeepReport CLibraryKeeper::Keep(const std::vector<const SXRKVideoExtItem*>& recordings, const QString& cardRoot)
{
    SKeepReport result;
    m_stop = false;
    m_prepared.clear();
    const QString card = QFileInfo(cardRoot).canonicalFilePath();
    if (!QDir().mkpath(m_folder)) {
        result.failed = int(recordings.size());
        result.errors << Library::tr("Cannot make the library folder %1").arg(QDir::toNativeSeparators(m_folder));
        return result;
    }
    const QString library = QFileInfo(m_folder).canonicalFilePath();
    // The added slash keeps neighbours apart: with the card at /media/card, /media/card/lib is
    // refused but /media/card2/lib is not.
    if (!card.isEmpty() && (library == card || library.startsWith(card + u'/'))) {
        result.failed = int(recordings.size());
        result.errors << Library::tr("The library folder %1 is on the card %2, and nothing is ever written on a card")
                             .arg(QDir::toNativeSeparators(m_folder), QDir::toNativeSeparators(cardRoot));
        return result;
    }

    // What the catalog knows of each is looked up here, on the catalog's
    // thread; the copies and their digests run on a few workers at once
    // (a digest of every byte takes a processor as long as the copy takes
    // the disk), and the rows are filed here in the card's order.
    struct SJob {
        const SXRKVideoExtItem* video = nullptr;
        std::vector<SKeptRecording> candidates;
        SCopied copied;
        // Set under `lock` together with `copied`; the worker does not touch the job afterwards,
        // so once this is seen the result can be read without the lock.
        bool done = false;
    };
    std::vector<SJob> jobs(recordings.size());
    SKeepProgress progress;
    for (std::size_t i = 0; i < recordings.size(); ++i) {
        const SXRKVideoExtItem& v = *recordings[i];
        jobs[i].video = &v;
        jobs[i].candidates = m_catalog.FindByNameAndSize(v.szFileName.str() + u'.' + v.szDiskExt.str(), sizeOf(v.VideoPath()));
        progress.bytesTotal += sizeOf(v.VideoPath());
        for (const SRecordingCompanion& c : RecordingCompanions(v))
            progress.bytesTotal += sizeOf(c.source);
        for (const SXRKImageExtItem& image : v.vecImage)
            progress.bytesTotal += sizeOf(image.szPath.str());
    }
    m_bytesLeft = progress.bytesTotal;

    std::mutex lock;
    std::condition_variable finished;
    std::atomic<std::size_t> next{0};
    // hardware_concurrency may answer 0 when it does not know, which gives one worker; 2 gives two
    // and 16 gives four.
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < std::min<std::size_t>(workers, jobs.size()); ++w) {
        pool.emplace_back([&] {
            // The atomic counter gives each index to one worker; a worker ends when it draws a
            // number past the last job.
            for (std::size_t i = next++; i < jobs.size(); i = next++) {
                // After a stop the jobs left are still marked done, with an empty result; the
                // filing loop waits for each job and would otherwise never end.
                SCopied copied = stopped() ? SCopied{} : copyRecording(*jobs[i].video, jobs[i].candidates);
                std::lock_guard<std::mutex> l(lock);
                jobs[i].copied = std::move(copied);
                jobs[i].done = true;
                finished.notify_all();
            }
        });
    }
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const SXRKVideoExtItem& v = *jobs[i].video;
        progress.recording = v.szFileName.str() + u'.' + v.szDiskExt.str();
        progress.recordingsLeft = int(jobs.size() - i);
        for (;;) {
            progress.bytesLeft = std::max<qint64>(0, m_bytesLeft.load());
            if (m_progress)
                m_progress(progress);
            // Wakes when this job is done, or after 200 ms to report progress again. The callback
            // above runs before the lock is taken, so a slow one does not hold up a worker handing
            // in its result.
            std::unique_lock<std::mutex> l(lock);
            if (finished.wait_for(l, std::chrono::milliseconds(200), [&] { return jobs[i].done; }))
                break;
        }
        fileRecording(jobs[i].copied, result);
    }
    // A std::thread destroyed unjoined ends the program, and the workers use this function's
    // locals.
    for (std::thread& t : pool)
        t.join();
    // A cancel leaves undone recordings uncounted; when the library is full they are counted as
    // failed. Of 10 recordings with 4 kept, 1 failed and 5 never begun, `failed` ends at 6.
    if (m_cancel && m_cancel->load())
        result.cancelled = true;
    else if (m_stop) {
        // What the full library left undone.
        for (const SJob& job : jobs)
            result.failed += job.copied.outcome == SCopied::EOutcome::Unfinished ? 1 : 0;
    }
    progress.recording.clear();
    progress.recordingsLeft = 0;
    progress.bytesLeft = std::max<qint64>(0, m_bytesLeft.load());
    if (m_progress)
        m_progress(progress);
    qCDebug(lcLibrary) << "kept" << result.kept << "already kept" << result.alreadyKept << "failed" << result.failed
                       << (result.cancelled ? "cancelled" : "");
    return result;
}

std::vector<const SXRKVideoExtItem*> AllRecordings(const CXRKFileDetect& card)
{
    std::vector<const SXRKVideoExtItem*> out;
    for (int i = 0; i < card.GetCount(); ++i)
        out.push_back(card.GetVideo(i));
    return out;
}

std::vector<const SXRKVideoExtItem*> EmergencyRecordings(const CXRKFileDetect& card)
{
    std::vector<const SXRKVideoExtItem*> out;
    for (int i = 0; i < card.GetCount(); ++i) {
        if (card.GetVideo(i)->bEmergency)
            out.push_back(card.GetVideo(i));
    }
    return out;
}

std::vector<const SXRKVideoExtItem*> DriveRecordings(const SXRKSegmentExtItem& drive)
{
    return {drive.vecVideo.begin(), drive.vecVideo.end()};
}

// Offers the unkept emergency recordings first, then the unkept rest of each drive in which the
// finder sees an event. `taken` keeps a recording from being listed again in the second pass.
// Without a finder only the emergency ones are looked for.
SNotYetKept NotYetKept(const CXRKFileDetect& card, const CLibraryCatalog* catalog, const LibraryEventFinder& events)
{
    SNotYetKept out;
    const auto kept = [&](const SXRKVideoExtItem& v) {
        // With no catalog nothing counts as kept. Name and size stand in for the digest here, so
        // no video is read whole.
        return catalog && !catalog->FindByNameAndSize(v.szFileName.str() + u'.' + v.szDiskExt.str(), sizeOf(v.VideoPath())).empty();
    };
    std::unordered_set<const SXRKVideoExtItem*> taken;
    for (const SXRKVideoExtItem* v : EmergencyRecordings(card)) {
        if (!kept(*v)) {
            ++out.emergency;
            out.recordings.push_back(v);
            taken.insert(v);
        }
    }
    if (!events)
        return out;
    for (const SXRKSegmentExtItem& drive : card.Segments()) {
        bool eventful = false;
        for (const SXRKVideoExtItem* v : drive.vecVideo)
            eventful = eventful || !events(RecordingTelemetry(*v)).empty();
        // A drive whose recordings the emergency ones already offer (an
        // emergency recording's knock) is not told twice.
        std::vector<const SXRKVideoExtItem*> missing;
        for (const SXRKVideoExtItem* v : drive.vecVideo) {
            // In an eventful drive of four, with one taken above and one kept, the other two are
            // offered and eventDrives grows by one.
            if (eventful && !taken.contains(v) && !kept(*v))
                missing.push_back(v);
        }
        if (missing.empty())
            continue;
        ++out.eventDrives;
        for (const SXRKVideoExtItem* v : missing) {
            taken.insert(v);
            out.recordings.push_back(v);
        }
    }
    return out;
}

} // namespace wendax
