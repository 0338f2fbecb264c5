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
#include <QLoggingCategory>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>


namespace wendax {

struct Library {
    Q_DECLARE_TR_FUNCTIONS(Library)
};

namespace {

constexpr qint64 kPiece = qint64(1) << 20;
constexpr qint64 kReportEvery = 8 * kPiece;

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

void CLibraryKeeper::report(const QString& recording)
{
    if (!recording.isEmpty())
        m_state.recording = recording;
    if (m_progress)
        m_progress(m_state);
}

void CLibraryKeeper::prepareFolder(const QString& relativeFolder)
{
    if (m_prepared.contains(relativeFolder))
        return;
    const QString folder = m_folder + u'/' + relativeFolder;
    QDir().mkpath(folder);
    // What a keep killed before it could clean up left behind.
    RemoveStaleTemporaries(folder);
    m_prepared << relativeFolder;
}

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

CLibraryKeeper::SPlacedFile CLibraryKeeper::placeFile(const QString& source, const QString& relative,
                                                      const QString& knownDigest)
{
    prepareFolder(folderOf(relative));
    const QString target = m_folder + u'/' + relative;
    SPlacedFile out;
    CSafeFileWriter writer(target, EExisting::Keep, EFlush::ToDisk);
    if (const SFileResult opened = writer.Open(); !opened) {
        if (opened.errorNumber == EEXIST)
            return sameContent(source, target, knownDigest);
        out.error = opened.error;
        out.stop = libraryIsFull(opened.errorNumber);
        return out;
    }
    const int in = ::open(EncodeFileName(source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (in < 0 || ::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        out.error = Library::tr("Cannot read %1: %2").arg(QDir::toNativeSeparators(source), QString::fromLocal8Bit(std::strerror(errno)));
        if (in >= 0)
            ::close(in);
        return out;
    }
    ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
    CFileDigest digest;
    std::vector<char> piece(std::size_t(kPiece), '\0');
    qint64 copied = 0;
    for (;;) {
        if (m_cancel && m_cancel->load()) {
            ::close(in);
            out.outcome = EPlaced::Cancelled;
            return out;
        }
        const ssize_t got = ::read(in, piece.data(), piece.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // A card pulled out, a bad sector.
            out.error = Library::tr("Cannot read %1: %2").arg(QDir::toNativeSeparators(source), QString::fromLocal8Bit(std::strerror(errno)));
            ::close(in);
            return out;
        }
        if (got == 0)
            break;
        digest.Add(piece.data(), got);
        if (!writer.Write(piece.data(), got)) {
            out.error = writer.Status().error;
            out.stop = libraryIsFull(writer.Status().errorNumber);
            ::close(in);
            return out;
        }
        copied += got;
        m_state.bytesLeft = std::max<qint64>(0, m_state.bytesLeft - got);
        if (copied - m_reported >= kReportEvery) {
            m_reported = copied;
            report({});
        }
    }
    ::close(in);
    m_reported = 0;
    out.digest = digest.Hex();
    out.size = copied;

    // Flushed, then read back: what the disk gives is what the card gave.
    if (::fdatasync(writer.Descriptor()) != 0) {
        const int error = errno;
        out.error = Library::tr("Cannot write %1: %2").arg(QDir::toNativeSeparators(target), QString::fromLocal8Bit(std::strerror(error)));
        out.stop = libraryIsFull(error);
        return out;
    }
    const std::optional<SDigestedFile> written = DigestFile(writer.TemporaryPath());
    if (!written || written->size != copied || written->digest != out.digest) {
        out.error = Library::tr("The copy of %1 does not read back as it was written").arg(QDir::toNativeSeparators(source));
        return out;
    }
    // The card's file time: the scanner orders a folder's recordings by it
    // and finds other cameras' files by it.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(writer.Descriptor(), times);
    if (const SFileResult placed = writer.Commit(); !placed) {
        if (placed.errorNumber == EEXIST)
            return sameContent(source, target, out.digest);
        out.error = placed.error;
        out.stop = libraryIsFull(placed.errorNumber);
        return out;
    }
    out.outcome = EPlaced::Copied;
    return out;
}

std::vector<SCatalogSnapshot> CLibraryKeeper::placeSnapshots(const SXRKVideoExtItem& video, const QString& folder,
                                                             SKeepReport& report)
{
    std::vector<SCatalogSnapshot> filed;
    for (const SXRKImageExtItem& image : video.vecImage) {
        const QString source = image.szPath.str();
        const QString relative = folder + QStringLiteral("/Images/") + nameOf(source);
        const SPlacedFile placed = placeFile(source, relative);
        m_state.bytesLeft = std::max<qint64>(0, m_state.bytesLeft - (placed.outcome == EPlaced::Copied ? 0 : sizeOf(source)));
        if (placed.outcome == EPlaced::Copied || placed.outcome == EPlaced::AlreadyThere) {
            filed.push_back({relative, placed.digest, image.dbSeconds});
            if (placed.outcome == EPlaced::Copied)
                report.bytesCopied += placed.size;
        } else if (placed.outcome == EPlaced::Failed) {
            report.errors << placed.error;
            m_stop = m_stop || placed.stop;
        }
        if (placed.outcome == EPlaced::Cancelled || m_stop)
            break;
    }
    return filed;
}

bool CLibraryKeeper::keepRecording(const SXRKVideoExtItem& video, SKeepReport& report)
{
    const QString source = video.VideoPath();
    const QString name = video.szFileName.str() + u'.' + video.szDiskExt.str();
    const qint64 size = sizeOf(source);
    const auto failed = [&](const QString& error) {
        ++report.failed;
        report.errors << error;
        qCWarning(lcLibrary).noquote() << "not kept:" << error;
        return false;
    };

    // Kept before (the same card again, or another workstation's keep):
    // only snapshots taken since are new.
    QString digest;
    if (!m_catalog.FindByNameAndSize(name, size).empty()) {
        const std::optional<SDigestedFile> read = DigestFile(source, m_cancel);
        if (m_cancel && m_cancel->load())
            return false;
        if (!read)
            return failed(Library::tr("Cannot read %1").arg(QDir::toNativeSeparators(source)));
        digest = read->digest;
        if (const std::optional<SKeptRecording> known = m_catalog.FindByDigest(digest)) {
            m_state.bytesLeft = std::max<qint64>(0, m_state.bytesLeft - size);
            if (!m_catalog.AddSnapshots(known->id, placeSnapshots(video, folderOf(known->path), report)))
                report.errors << m_catalog.LastError();
            ++report.alreadyKept;
            return true;
        }
    }

    SCatalogRecording row = DescribeRecording(video, RecordingTelemetry(video), m_events);
    const QString folder = LibraryRecordingFolder(video, row.start);
    const QString stem = video.szFileName.str();
    const QString extension = u'.' + video.szDiskExt.str();
    // Another recording of that day under the same name (another camera):
    // this one and its files take the next free "name (2)".
    QString suffix;
    SPlacedFile main;
    for (int n = 1; n < 100; ++n) {
        suffix = n == 1 ? QString() : QStringLiteral(" (%1)").arg(n);
        main = placeFile(source, folder + u'/' + stem + suffix + extension, digest);
        if (main.outcome != EPlaced::NameTaken)
            break;
    }
    if (main.outcome == EPlaced::Cancelled)
        return false;
    if (main.outcome == EPlaced::Failed || main.outcome == EPlaced::NameTaken) {
        m_stop = main.stop;
        return failed(main.error.isEmpty() ? Library::tr("No free name for %1 in %2").arg(name, folder) : main.error);
    }
    const QString path = folder + u'/' + stem + suffix + extension;
    if (main.outcome == EPlaced::Copied)
        report.bytesCopied += main.size;
    if (const std::optional<SKeptRecording> known = m_catalog.FindByDigest(main.digest); known && known->path != path) {
        // The same content is kept under another name: this copy goes.
        if (main.outcome == EPlaced::Copied)
            QFile::remove(m_folder + u'/' + path);
        ++report.alreadyKept;
        return true;
    }
    row.digest = main.digest;
    row.path = path;
    row.size = main.size;

    for (const SRecordingCompanion& c : RecordingCompanions(video)) {
        const auto [base, ext] = splitName(c.place);
        const QString relative = folder + u'/' + base + suffix + ext;
        const SPlacedFile placed = placeFile(c.source, relative);
        if (placed.outcome == EPlaced::Cancelled)
            return false;
        if (placed.outcome != EPlaced::Copied && placed.outcome != EPlaced::AlreadyThere) {
            m_stop = placed.stop;
            return failed(placed.error.isEmpty() ? Library::tr("%1 is taken by another file").arg(relative) : placed.error);
        }
        if (placed.outcome == EPlaced::Copied)
            report.bytesCopied += placed.size;
        else
            m_state.bytesLeft = std::max<qint64>(0, m_state.bytesLeft - placed.size);
        row.files.push_back({c.role, relative, placed.digest, placed.size});
    }
    row.snapshots = placeSnapshots(video, folder, report);
    if (m_cancel && m_cancel->load())
        return false;
    if (m_stop)
        return failed(report.errors.isEmpty() ? QString() : report.errors.takeLast());

    qint64 id = 0;
    switch (m_catalog.AddRecording(row, &id)) {
    case CLibraryCatalog::EAdded::New: ++report.kept; break;
    case CLibraryCatalog::EAdded::Known: ++report.alreadyKept; break;
    case CLibraryCatalog::EAdded::Failed: return failed(m_catalog.LastError());
    }
    return true;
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
    if (!card.isEmpty() && (library == card || library.startsWith(card + u'/'))) {
        result.failed = int(recordings.size());
        result.errors << Library::tr("The library folder %1 is on the card %2, and nothing is ever written on a card")
                             .arg(QDir::toNativeSeparators(m_folder), QDir::toNativeSeparators(cardRoot));
        return result;
    }
    m_state = {};
    for (const SXRKVideoExtItem* video : recordings) {
        m_state.bytesTotal += sizeOf(video->VideoPath());
        for (const SRecordingCompanion& c : RecordingCompanions(*video))
            m_state.bytesTotal += sizeOf(c.source);
        for (const SXRKImageExtItem& image : video->vecImage)
            m_state.bytesTotal += sizeOf(image.szPath.str());
    }
    m_state.bytesLeft = m_state.bytesTotal;
    m_state.recordingsLeft = int(recordings.size());
    for (const SXRKVideoExtItem* video : recordings) {
        report(video->szFileName.str() + u'.' + video->szDiskExt.str());
        keepRecording(*video, result);
        --m_state.recordingsLeft;
        if (m_cancel && m_cancel->load()) {
            result.cancelled = true;
            break;
        }
        if (m_stop) {
            result.failed += m_state.recordingsLeft;
            break;
        }
    }
    m_state.recording.clear();
    report({});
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

SNotYetKept NotYetKept(const CXRKFileDetect& card, const CLibraryCatalog& catalog, const LibraryEventFinder& events)
{
    SNotYetKept out;
    const auto kept = [&](const SXRKVideoExtItem& v) {
        return !catalog.FindByNameAndSize(v.szFileName.str() + u'.' + v.szDiskExt.str(), sizeOf(v.VideoPath())).empty();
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
        std::vector<const SXRKVideoExtItem*> missing;
        for (const SXRKVideoExtItem* v : drive.vecVideo) {
            if (eventful && !kept(*v))
                missing.push_back(v);
        }
        if (missing.empty())
            continue;
        ++out.eventDrives;
        for (const SXRKVideoExtItem* v : missing) {
            if (taken.insert(v).second)
                out.recordings.push_back(v);
        }
    }
    return out;
}

} // namespace wendax
