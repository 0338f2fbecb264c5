#include "engine/capture/snapshot_capture.h"

#include "core/files/snapshot_files.h"
#include "engine/capture/frame_image.h"
#include "engine/playback/video_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryFile>

namespace wendax {

SLastCapture g_lastCapture;

QString CaptureFrameToJpeg(const QImage& frame, const QString& tempFolder)
{
    if (frame.isNull() || tempFolder.isEmpty())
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

SStoredSnapshot FinishSnapshot(const QString& jpegPath, const SSnapshotContext& context, const QString& channel)
{
    const QString unsaved = QObject::tr("The picture could not be saved in the temporary folder %1.")
                                .arg(QDir::toNativeSeparators(context.tempFolder));
    if (jpegPath.isEmpty() || !QFileInfo::exists(jpegPath))
        return {{}, unsaved};
    QString path = jpegPath;
    const SFileResult tagged = InsertGpsExif(path, context.gps);
    cVideo::WriteIdentifierJpeg(path, context.identifier,
                                SnapshotTimes(context.videoPath, context.seconds, context.gps));
    // The encoded picture stays only until its copy with the identifier is made.
    QFile::remove(jpegPath);
    if (!tagged || !QFileInfo::exists(path)) {
        QFile::remove(path);
        return {{}, tagged ? unsaved : tagged.error};
    }
    g_szLastSnapshot = path;
    const SStoredSnapshot stored = StoreSnapshotFile(path, context.videoPath, context.snapShotPath, context.seconds, channel);
    if (stored)
        g_szLastSnapshot = stored.path;
    else
        QFile::remove(path);
    return stored;
}

SStoredSnapshot CaptureSnapshot(const QImage& frame, const SSnapshotContext& context)
{
    return FinishSnapshot(CaptureFrameToJpeg(frame, context.tempFolder), context);
}

} // namespace wendax
