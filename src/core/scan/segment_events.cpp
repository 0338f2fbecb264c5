/*
 * Gathers a drive's events from the telemetry that was read and from the events kept for videos
 * that were not, and cuts one video's share back out for keeping. FindSegmentEvents searches all
 * videos as one drive, then places the kept events in it. RecordingEventsOf does the reverse,
 * making the events independent of the drive around them.
 */
#include "core/scan/segment_events.h"

#include <algorithm>

namespace wendax {

SSegmentEvents FindSegmentEvents(const std::vector<SXRKVideoExtItem*>& videos, const SEventThresholds& thresholds,
                                 const TelemetryReadFn& read, const CachedEventsFn& cached)
{
    SSegmentEvents found;
    std::vector<SDriveRecording> drive;
    bool allKnown = true;
    bool anyTelemetry = false;
    std::vector<std::pair<std::size_t, const SRecordingEvents*>> fromCache;
    for (std::size_t k = 0; k < videos.size(); ++k) {
        const SXRKVideoExtItem& video = *videos[k];
        // Added even when the video is not read, so that an index in `drive` is also one in
        // `videos`.
        drive.push_back({&video.gpsInfo, video.bEmergency});
        if (read(video))
            continue;
        if (const SRecordingEvents* kept = cached(video)) {
            fromCache.emplace_back(k, kept);
            anyTelemetry = anyTelemetry || !kept->noTelemetry;
        } else {
            // One such video makes the whole drive Unknown, though the events found are still
            // returned.
            allKnown = false;
        }
    }
    anyTelemetry = anyTelemetry || HasTelemetry(drive);
    found.events = FindDriveEvents(drive, thresholds);
    // A video not read takes no seconds in the drive: what was kept of it
    // counts on from where it starts, its camera mark with the length and
    // position its telemetry gave it.
    for (const auto& [k, kept] : fromCache) {
        std::erase_if(found.events, [k = k](const SDriveEvent& e) {
            return e.kind == EEventKind::Camera && e.recording == std::int32_t(k);
        });
        // If the two videos before it last 60 and 55 seconds, a kept event at second 5 gets
        // driveSecond 120.
        std::int32_t start = 0;
        for (std::size_t j = 0; j < k; ++j)
            start += RecordingSeconds(&videos[j]->gpsInfo);
        for (SDriveEvent e : kept->events) {
            e.recording = std::int32_t(k);
            e.driveSecond = start + e.recordingSecond;
            found.events.push_back(e);
        }
    }
    // Kept events were appended at the end, so they need sorting in; ties keep their order.
    std::stable_sort(found.events.begin(), found.events.end(), [](const SDriveEvent& a, const SDriveEvent& b) {
        return a.recording != b.recording ? a.recording < b.recording : a.recordingSecond < b.recordingSecond;
    });
    found.state = !allKnown ? EDriveEvents::Unknown : anyTelemetry ? EDriveEvents::Found : EDriveEvents::NoTelemetry;
    return found;
}

SRecordingEvents RecordingEventsOf(const std::vector<SXRKVideoExtItem*>& videos, const std::vector<SDriveEvent>& events,
                                   std::size_t index, const SEventThresholds& thresholds)
{
    SRecordingEvents kept;
    kept.thresholds = EventThresholdsKey(thresholds);
    // `index` is not checked and must be below videos.size().
    kept.noTelemetry = RecordingSeconds(&videos[index]->gpsInfo) == 0;
    for (SDriveEvent e : events) {
        if (e.recording != std::int32_t(index))
            continue;
        e.recording = 0;
        e.driveSecond = e.recordingSecond;
        kept.events.push_back(e);
    }
    return kept;
}

} // namespace wendax
