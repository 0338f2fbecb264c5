#pragma once
// How a scanned recording lands in the library: its day folder, the names
// of its files there and what the catalog files about it. Keeping and
// rebuilding share these, so a rebuilt catalog says what keeping said.

#include "core/library/library_catalog.h"
#include "core/telemetry/gps_info.h"

#include <QString>

namespace wendax {

class CGPSInfo;
struct SXRKSegmentExtItem;
struct SXRKVideoExtItem;

// When the recording began by the camera's clock, in seconds since 1970:
// its first valid fix less that fix's second; else the time in its file
// name (..._20261216_081500...); else its file time less its length.
qint64 RecordingStart(const SXRKVideoExtItem& video, const CGPSInfo& telemetry);
qint64 RecordingStart(const SXRKVideoExtItem& video);

// The telemetry of a recording: what the scan read (its side file), else
// what its container holds (a scan reads that only when it is chosen).
CGPSInfo RecordingTelemetry(const SXRKVideoExtItem& video);

// The day folder of a start, relative to the library folder: "2026/2026-12-16".
QString LibraryDayFolder(qint64 start);

// The folder of a recording's files in the library, relative to it: its day
// folder, and EMC below it for an emergency recording (as on the card, so a
// scan of the day folder marks it again).
QString LibraryRecordingFolder(const SXRKVideoExtItem& video, qint64 start);

// The folder another camera's files go to, beside the recording: "Rear",
// "Interior" ("Front" when the recording's own file is not the front one).
QString CameraFolderName(int channel);

// A file of a recording besides its video: its side file (beside the file
// it was beside: the recording's, or a camera's) or another camera's file.
struct SRecordingCompanion {
    QString source;
    QString place; // relative to the recording's folder in the library
    QString role;  // "side", or the camera's name
};
std::vector<SRecordingCompanion> RecordingCompanions(const SXRKVideoExtItem& video);

// Everything the catalog files about `video` but its digests and paths:
// start, length, cameras, drive, positions (from `telemetry`, see
// RecordingTelemetry) and the events `finder` sees in it.
SCatalogRecording DescribeRecording(const SXRKVideoExtItem& video, const CGPSInfo& telemetry,
                                    const LibraryEventFinder& finder);

} // namespace wendax
