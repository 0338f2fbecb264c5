#pragma once
// A snapshot in one call: the frame on screen becomes a JPEG named after its
// recording and its time, geotagged with the fix of its second, marked with
// the recording's identifier and filed in the snapshot folder. The panel and
// the tool take their snapshots through it; the picture, its name and its
// geotag all come from one frame and that frame's time.

#include "core/files/snapshot_files.h"
#include "core/telemetry/gps_info.h"

#include <QImage>
#include <QString>

namespace wendax {

struct SSnapshotContext {
    QString videoPath;    // full path of the open recording
    QString snapShotPath; // the snapshot folder setting
    const S_GPSINFO* gps = nullptr; // record of the frame's second, null when none
    QString identifier;   // the recording's identifier, for the EXIF user comment
    double seconds = 0;   // the time of the captured frame in the recording
    QString channel;      // the camera channel pictured ("rear") for the file name; empty: the recording's own file
};

// Takes the snapshot of `frame`. The stages go through files of their own in
// the private temporary folder (so that captures of several processes never
// share one), none of which is left behind. Answers the snapshot's path and
// the frame's time, or why nothing was written, in words for the user: no
// frame, no private temporary folder, a snapshot folder that cannot be made
// or written.
SStoredSnapshot CaptureSnapshot(const QImage& frame, const SSnapshotContext& context);

} // namespace wendax
