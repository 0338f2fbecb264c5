#pragma once
// Where a recording's telemetry comes from: an NMEA side file of the same name
// beside the video, else the telemetry blocks inside a MOV/MP4 container.

#include <QString>

namespace wendax {

class CFolderListing;
class CGPSInfo;

// The side file of the video `baseName` in `folder`: baseName.nmea, else .nme,
// else .txt, the name matched as plain text without regard to case (cards
// come from file systems that ignore it); only a regular file counts. Empty
// when there is none.
QString FindSideFile(const QString& folder, const QString& baseName);
// The same in a listing already taken (the scanner lists each folder once).
QString FindSideFile(const CFolderListing& folder, const QString& baseName);

// True for a .mov or .mp4 file (any case): its container may hold telemetry blocks.
bool IsTelemetryContainer(const QString& path);

// Loads the telemetry of the video at videoPath as the player does: the side
// file when there is one, else the container's blocks when it is a MOV/MP4.
// False when neither applies or the file cannot be read.
bool LoadRecordingTelemetry(const QString& videoPath, CGPSInfo& info);

} // namespace wendax
