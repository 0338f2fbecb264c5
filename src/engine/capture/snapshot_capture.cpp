#include "engine/capture/snapshot_capture.h"

#include "core/files/folders.h"
#include "core/files/snapshot_files.h"
#include "engine/capture/frame_image.h"
#include "engine/playback/video_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryFile>

namespace wendax {

namespace {

// Encodes `frame` through a bitmap into a JPEG in `tempFolder`, under a name
// reserved for this capture; the JPEG's path, empty when nothing was written.
QString encodeFrame(const QImage& frame, const QString& tempFolder)
{
    if (frame.isNull())
        return {};
    // A unique name reserved by creating it: "bmptest-XXXXXX.bmp".
    const QString stem = QFileInfo(QLatin1String(kSnapshotBmpName)).completeBaseName();
    QTemporaryFile reserved(QDir(tempFolder).filePath(stem + QStringLiteral("-XXXXXX.bmp")));
    reserved.setAutoRemove(false);
    if (!reserved.open())
        return {};
    QString path = reserved.fileName();
    reserved.close();
    if (!WriteBmpFile(path, PackedDibFromImage(frame))) {
        QFile::remove(path);
        return {};
    }
    cVideo::SaveBmpAsJpeg(path);
    return QFileInfo::exists(path) ? path : QString();
}

} // namespace

SStoredSnapshot CaptureSnapshot(const QImage& frame, const SSnapshotContext& context)
{
    SStoredSnapshot failed;
    failed.seconds = context.seconds;
    // Without a private temporary folder nothing is written at all.
    QString why;
    const QString temp = GetTempFolder(&why);
    if (temp.isEmpty()) {
        failed.error = SnapshotFailure(why);
        return failed;
    }
    const QString unsaved = QObject::tr("The picture could not be saved in the temporary folder %1.")
                                .arg(QDir::toNativeSeparators(temp));
    const QString jpeg = encodeFrame(frame, temp);
    if (jpeg.isEmpty()) {
        failed.error = SnapshotFailure(unsaved);
        return failed;
    }
    QString path = jpeg;
    const SError tagged = InsertGpsExif(path, context.gps);
    cVideo::WriteIdentifierJpeg(path, context.identifier, SnapshotTimes(context.videoPath, context.seconds, context.gps));
    // The encoded picture stays only until its copy with the identifier is made.
    QFile::remove(jpeg);
    if (!tagged.ok() || !QFileInfo::exists(path)) {
        QFile::remove(path);
        failed.error = tagged.ok() ? SnapshotFailure(unsaved) : SnapshotFailure(tagged);
        return failed;
    }
    const SStoredSnapshot stored =
        StoreSnapshotFile(path, context.videoPath, context.snapShotPath, context.seconds, context.channel);
    if (!stored)
        QFile::remove(path);
    return stored;
}

} // namespace wendax
