#include "core/scan/segment_events.h"

#include <algorithm>

namespace wendax {

void FindSegmentEvents(SXRKSegmentExtItem& segment, const SEventThresholds& thresholds, const TelemetryReadFn& read,
                       const CachedEventsFn& cached)
{
    std::vector<SDriveRecording> drive;
    bool allKnown = true;
    bool anyTelemetry = false;
    std::vector<std::pair<std::size_t, const SRecordingEvents*>> fromCache;
    for (std::size_t k = 0; k < segment.vecVideo.size(); ++k) {
        const SXRKVideoExtItem& video = *segment.vecVideo[k];
        drive.push_back({&video.gpsInfo, video.bEmergency});
        if (read(video))
            continue;
        if (const SRecordingEvents* kept = cached(video)) {
            fromCache.emplace_back(k, kept);
            anyTelemetry = anyTelemetry || !kept->noTelemetry;
        } else {
            allKnown = false;
        }
    }
    anyTelemetry = anyTelemetry || HasTelemetry(drive);
    segment.vecEvents = FindDriveEvents(drive, thresholds);
    // A video not read takes no seconds in the drive: what was kept of it
    // counts on from where it starts, its camera mark with the length and
    // position its telemetry gave it.
    for (const auto& [k, kept] : fromCache) {
        std::erase_if(segment.vecEvents, [k = k](const SDriveEvent& e) {
            return e.kind == EEventKind::Camera && e.recording == std::int32_t(k);
        });
        std::int32_t start = 0;
        for (std::size_t j = 0; j < k; ++j)
            start += RecordingSeconds(&segment.vecVideo[j]->gpsInfo);
        for (SDriveEvent e : kept->events) {
            e.recording = std::int32_t(k);
            e.driveSecond = start + e.recordingSecond;
            segment.vecEvents.push_back(e);
        }
    }
    std::stable_sort(segment.vecEvents.begin(), segment.vecEvents.end(), [](const SDriveEvent& a, const SDriveEvent& b) {
        return a.recording != b.recording ? a.recording < b.recording : a.recordingSecond < b.recordingSecond;
    });
    segment.eEvents = !allKnown ? EDriveEvents::Unknown : anyTelemetry ? EDriveEvents::Found : EDriveEvents::NoTelemetry;
}

SRecordingEvents RecordingEventsOf(const SXRKSegmentExtItem& segment, std::size_t index, const SEventThresholds& thresholds)
{
    SRecordingEvents kept;
    kept.thresholds = EventThresholdsKey(thresholds);
    kept.noTelemetry = RecordingSeconds(&segment.vecVideo[index]->gpsInfo) == 0;
    for (SDriveEvent e : segment.vecEvents) {
        if (e.recording != std::int32_t(index))
            continue;
        e.recording = 0;
        e.driveSecond = e.recordingSecond;
        kept.events.push_back(e);
    }
    return kept;
}

} // namespace wendax
