#pragma once
// The events of the scan's drives: found in the telemetry that has been
// read, else taken from what the scan cache kept of a recording (its
// telemetry inside the video is read only when it is chosen).

#include "core/scan/recording_records.h"
#include "core/scan/scan_cache.h"

#include <functional>

namespace wendax {

// Whether a video's telemetry has been read, and what the cache kept of its
// events (null when nothing, or nothing for these thresholds).
using TelemetryReadFn = std::function<bool(const SXRKVideoExtItem&)>;
using CachedEventsFn = std::function<const SRecordingEvents*(const SXRKVideoExtItem&)>;

// What a drive's events are: its vecEvents and eEvents.
struct SSegmentEvents {
    std::vector<SDriveEvent> events;
    EDriveEvents state = EDriveEvents::Unknown;
};

// The events of the drive of `videos` (a segment's vecVideo, in order).
SSegmentEvents FindSegmentEvents(const std::vector<SXRKVideoExtItem*>& videos, const SEventThresholds& thresholds,
                                 const TelemetryReadFn& read, const CachedEventsFn& cached);

// What the cache keeps for video `index` of a drive whose events were found
// from its telemetry: the events that start in it, counted from its start.
SRecordingEvents RecordingEventsOf(const std::vector<SXRKVideoExtItem*>& videos, const std::vector<SDriveEvent>& events,
                                   std::size_t index, const SEventThresholds& thresholds);

} // namespace wendax
