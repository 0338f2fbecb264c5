#pragma once
// Export of recordings' GPS fixes as a GPX 1.1 track, for other mapping tools.

#include "core/files/safe_file.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace wendax {

class CGPSInfo;

inline constexpr char kGpxNamespace[] = "http://www.topografix.com/GPX/1/1";
// Garmin's track point extension: where GPX 1.1 readers look for speed (m/s).
inline constexpr char kGpxTrackPointExtNamespace[] = "http://www.garmin.com/xmlschemas/TrackPointExtension/v2";

// A GPX 1.1 document (UTF-8) with one track named trackName (no name element
// when empty) and one segment per container, in order; a container without a
// valid fix gives an empty segment. Only valid fixes are written: status 'A'
// and both coordinates holding a position on the globe. Each point carries the record's
// date and time as UTC (left out when the camera's date is not a real date)
// and its speed, both as "<km/h> km/h" in desc and in m/s as the track point
// extension's speed (left out when negative or not a number).
QByteArray GpxDocument(const std::vector<const CGPSInfo*>& segments, const QString& trackName);

// Writes GpxDocument to path, replacing a regular file only once the new one
// is complete (WriteFileSafely). Fails with the reason when it could not be
// written or path names something other than a regular file.
SError WriteGpxFile(const QString& path, const std::vector<const CGPSInfo*>& segments, const QString& trackName);

} // namespace wendax
