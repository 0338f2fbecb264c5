/*
 * Clears the catalog, then scans the day folders one after another and files a row for each
 * recording, with sizes and digests read afresh from the files. Rows are added as the scan goes,
 * so a cancelled run leaves a partly filled catalog. Opening is a separate step that comes first,
 * since it may have to put a new SQLite file in place of one that does not open.
 */
#include "core/library/library_rebuild.h"

#include "core/library/file_digest.h"
#include "core/library/kept_recording.h"
#include "core/scan/card_scanner.h"
#include "core/settings_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace wendax {

QStringList LibraryDayFolders(const QString& libraryFolder)
{
    static const QRegularExpression year(QStringLiteral("^\\d{4}$"));
    // Only the shape is checked: 2024-99-99 passes, 2024-5-1 does not, and the day is not compared
    // with the year folder above it.
    static const QRegularExpression day(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d$"));
    QStringList out;
    const QDir root(libraryFolder);
    // The names have fixed widths, so sorting them by name gives the oldest first.
    for (const QString& y : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!year.match(y).hasMatch())
            continue;
        for (const QString& d : QDir(root.filePath(y)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (day.match(d).hasMatch())
                out << y + u'/' + d;
        }
    }
    return out;
}

SRebuildReport RebuildCatalog(CLibraryCatalog& catalog, const QString& libraryFolder, const LibraryEventFinder& events,
                              const std::atomic<bool>* cancel, const std::function<void(const QString&)>& progress)
{
    SRebuildReport report;
    // A failed clear shows only in errors; failed stays 0.
    if (!catalog.Clear()) {
        report.errors << catalog.LastError();
        return report;
    }
    const QString root = QDir::cleanPath(libraryFolder);
    // Rows hold paths relative to the library: with root /lib, /lib/2024/2024-05-01/a.mov is filed
    // as 2024/2024-05-01/a.mov.
    const auto relative = [&](const QString& path) { return QDir(root).relativeFilePath(path); };
    for (const QString& day : LibraryDayFolders(root)) {
        if (progress)
            progress(day);
        CXRKFileDetect scanner;
        scanner.AddDefaultExts();
        scanner.SetRootPath(root + u'/' + day);
        scanner.SetSnapshotFolder(DefaultSnapShotPath());
        scanner.SetMakeThumbnails(false);
        scanner.ScanAll();
        for (int i = 0; i < scanner.GetCount(); ++i) {
            // Looked at before each recording; rows filed by then stay.
            if (cancel && cancel->load()) {
                report.cancelled = true;
                return report;
            }
            const SXRKVideoExtItem& video = *scanner.GetVideo(i);
            const std::optional<SDigestedFile> digest = DigestFile(video.VideoPath(), cancel);
            if (!digest) {
                ++report.failed;
                report.errors << QStringLiteral("cannot read %1").arg(video.VideoPath());
                continue;
            }
            SCatalogRecording row = DescribeRecording(video, RecordingTelemetry(video), events);
            row.digest = digest->digest;
            row.size = digest->size;
            row.path = relative(video.VideoPath());
            for (const SRecordingCompanion& c : RecordingCompanions(video)) {
                const std::optional<SDigestedFile> d = DigestFile(c.source, cancel);
                // A companion or snapshot that cannot be read is left out of the row, without an
                // error; the recording is still filed.
                if (d)
                    row.files.push_back({c.role, relative(c.source), d->digest, d->size});
            }
            for (const SXRKImageExtItem& image : video.vecImage) {
                if (const std::optional<SDigestedFile> d = DigestFile(image.szPath.str(), cancel))
                    row.snapshots.push_back({relative(image.szPath.str()), d->digest, image.dbSeconds});
            }
            // Every outcome but Failed counts as filed.
            if (catalog.AddRecording(row) == CLibraryCatalog::EAdded::Failed) {
                ++report.failed;
                report.errors << catalog.LastError();
            } else {
                ++report.recordings;
            }
        }
    }
    return report;
}

bool OpenCatalogForRebuild(CLibraryCatalog& catalog, const SCatalogConnection& connection, QString* movedAside)
{
    if (catalog.Open(connection))
        return true;
    // Only an existing SQLite file can be moved aside; for other engines the failed open is final.
    if (connection.engine != ECatalogEngine::Sqlite || !connection.ok() || !QFile::exists(connection.sqliteFile))
        return false;
    // The UTC time, to the second, keeps earlier damaged files apart, as in
    // x.db.damaged-20240501T134500.
    const QString aside = connection.sqliteFile + QStringLiteral(".damaged-")
                          + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddThhmmss"));
    if (!QFile::rename(connection.sqliteFile, aside))
        return false;
    // Its journal belongs to it, not to the new file.
    for (const char* journal : {"-wal", "-shm"}) {
        // SQLite finds these by the database's name, so they take the new name too: x.db-wal
        // becomes x.db.damaged-20240501T134500-wal.
        const QString j = connection.sqliteFile + QLatin1String(journal);
        if (QFile::exists(j))
            QFile::rename(j, aside + QLatin1String(journal));
    }
    if (movedAside)
        *movedAside = aside;
    // If this fails too, the old file stays aside and movedAside already names it.
    return catalog.Open(connection);
}

} // namespace wendax
