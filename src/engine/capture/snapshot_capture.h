#pragma once
// A snapshot from the frame on screen, in the stages the player splits
// between the panel (encode) and the info view (GPS block, identifier, final
// name and place): the tool runs the same stages in one go. The picture, its
// name and its geotag all come from one frame and that frame's time.

#include "core/files/snapshot_files.h"
#include "core/telemetry/gps_info.h"

#include <QImage>
#include <QString>

namespace wendax {

struct SSnapshotContext {
    QString tempFolder;   // the per-user private temporary folder
    QString videoPath;    // full path of the open recording
    QString snapShotPath; // the snapshot folder setting
    const S_GPSINFO* gps = nullptr; // record of the frame's second, null when none
    QString identifier;   // the recording's identifier, for the EXIF user comment
    double seconds = 0;   // the time of the captured frame in the recording
};

// What the panel captured last, for the stages the info view runs when it
// hears of the capture (the path itself is in g_szLastSnapshot).
struct SLastCapture {
    double seconds = 0;
    QString identifier;
    QString channel; // empty: the recording's own file
};
extern SLastCapture g_lastCapture;

// Encodes `frame` through a bitmap of its own into a JPEG in `tempFolder`
// (names of their own per capture, so that captures of several processes
// never share a file); returns the JPEG's path, empty when nothing was written.
QString CaptureFrameToJpeg(const QImage& frame, const QString& tempFolder);

// The stages after the encoding, on the JPEG at `jpegPath`: GPS block,
// identifier copy, final name (from context.seconds) and place. Answers the
// snapshot's path, or why there is none (a sentence for the user).
// `channel` names the camera channel pictured ("rear") in the file name;
// empty for the recording's own file.
SStoredSnapshot FinishSnapshot(const QString& jpegPath, const SSnapshotContext& context, const QString& channel = {});

// Every stage on one frame.
SStoredSnapshot CaptureSnapshot(const QImage& frame, const SSnapshotContext& context);

} // namespace wendax
