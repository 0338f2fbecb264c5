/*
 * Takes a snapshot in stages that hand one file path along. CaptureSnapshot pauses playback, has
 * CaptureFrameToJpeg produce the picture, lets FinishSnapshot tag and store it, then restores the
 * play state. The stages meet in g_szLastSnapshot, which must be set before FinishSnapshot runs.
 */
#include "engine/snapshot_capture.h"

#include "core/snapshot_files.h"
#include "engine/video_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace wendax {

QString CaptureFrameToJpeg(cVideo& video, const QString& tempFolder)
{
    QString path = QDir(tempFolder).filePath(QLatin1String(kSnapshotBmpName));
    // A leftover bitmap must go first, or a failed grab would encode the previous picture.
    QFile::remove(path);
    video.GrabFrame(path);
    cVideo::SaveBmpAsJpeg(path);
    return path;
}

QString FinishSnapshot(cVideo& video, const SSnapshotContext& context)
{
    QString path = g_szLastSnapshot.str();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    InsertGpsExif(path, context.gps);
    // Changes path to the tagged copy, so the lines below work on that file.
    video.WriteMetadataJpeg(path);
    g_szLastSnapshot = path;
    double seconds = 0;
    video.GetPosition(seconds);
    const QString stored = StoreSnapshot(path, context.videoPath, context.snapShotPath, seconds);
    if (!stored.isEmpty())
        g_szLastSnapshot = stored;
    return stored;
}

QString CaptureSnapshot(cVideo& video, const SSnapshotContext& context, const SCapturePanelHooks& hooks)
{
    if (!video.IsOpen())
        return {};
    double s = 0;
    video.GetPosition(s);
    const bool wasPlaying = hooks.isPlaying && hooks.isPlaying();
    if (wasPlaying) {
        if (hooks.pause)
            hooks.pause();
        else
            video.Pause();
    }
    g_szLastSnapshot = CaptureFrameToJpeg(video, context.tempFolder);
    const QString stored = FinishSnapshot(video, context);
    if (wasPlaying) {
        if (hooks.resume) {
            hooks.resume();
        } else {
            video.Play();
            video.SetRate(1.0);
        }
    } else if (hooks.reselectOpened) {
        // The position was read before the grab; 12.9 reselects second 12.
        hooks.reselectOpened(static_cast<int>(std::trunc(s)));
    }
    return stored;
}

} // namespace wendax
