#pragma once
// The capture command of the playback panel as one function over the engine
// and the telemetry record of the current second: grab the frame on screen,
// encode it, add the GPS block and the identifier, and move the picture to
// its place beside the recording.

#include "core/gps_info.h"

#include <QString>

#include <functional>

namespace wendax {

class cVideo;

struct SSnapshotContext {
    QString tempFolder;   // the per-user private temporary folder
    QString videoPath;    // full path of the open recording
    QString snapShotPath; // the snapshot folder setting
    const S_GPSINFO* gps = nullptr; // record of the current second, null when none
};

// The panel's part of the command: its play state. Each may be empty.
struct SCapturePanelHooks {
    std::function<bool()> isPlaying;
    std::function<void()> pause;                   // pause as the Pause command does
    std::function<void()> resume;                  // play as the Play command does (rate 1.0)
    std::function<void(int second)> reselectOpened; // after a capture while paused
};

// Grabs the frame on screen into tempFolder/bmptest.bmp and encodes it;
// returns the JPEG's path (bmptest.jpg). A failed grab leaves no file.
QString CaptureFrameToJpeg(cVideo& video, const QString& tempFolder);

// The steps after the encoding, on g_szLastSnapshot: GPS block, identifier
// copy, final name and place. Returns the snapshot's path, or an empty
// string when a step found nothing to work on.
QString FinishSnapshot(cVideo& video, const SSnapshotContext& context);

// The whole capture command. Does nothing (returns an empty string) when
// the engine has no open recording.
QString CaptureSnapshot(cVideo& video, const SSnapshotContext& context, const SCapturePanelHooks& hooks = {});

} // namespace wendax
