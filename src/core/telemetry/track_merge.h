#pragma once
// Joins the GPS records of a drive's videos into the one track the map draws,
// and notes in each video where its records begin, so a play position in that
// video maps to an index of the merged track.

#include "core/track_page.h"

#include <cstdint>

namespace wendax {

class CGPSInfo;
struct SXRKSegmentExtItem;
struct SXRKVideoExtItem;

// Appends every GPS record of `info` (fix or not) to `track` and returns the
// index of the first appended entry, or -1 when `info` has no GPS record (or
// the track would outgrow 32-bit indices), in which case nothing is appended.
std::int32_t AppendGpsRecords(STrackPoints& track, const CGPSInfo& info);

// Appends one video and sets its nTrackStart. A video without GPS records is
// skipped and keeps the nTrackStart it had. True when something was appended.
bool AppendVideoTrack(STrackPoints& track, SXRKVideoExtItem& video);

// The merged track of a segment: its videos in segment order.
STrackPoints MergeSegmentTrack(SXRKSegmentExtItem& segment);

} // namespace wendax
