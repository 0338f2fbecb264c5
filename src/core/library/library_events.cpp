/*
 * Runs the drive event search on one recording's telemetry and turns what it finds into library
 * events.
 */
#include "core/library/library_events.h"

#include "core/events/drive_events.h"

namespace wendax {

LibraryEventFinder DriveEventFinder(const SEventThresholds& thresholds)
{
    SEventThresholds wanted = thresholds;
    wanted.kinds &= ~EventKindBit(EEventKind::Camera);
    // The lambda holds its own copy of the thresholds, so it can outlive the caller's.
    return [wanted](const CGPSInfo& telemetry) {
        const SDriveRecording drive[] = {{&telemetry, false}};
        std::vector<SLibraryEvent> out;
        for (const SDriveEvent& e : FindDriveEvents(drive, wanted))
            out.push_back({QString::fromLatin1(EventKindName(e.kind)), double(e.recordingSecond)});
        return out;
    };
}

} // namespace wendax
