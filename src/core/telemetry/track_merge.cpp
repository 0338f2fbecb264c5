/*
 * Builds one pair of coordinate arrays from many videos by appending the records of each at the
 * end. nCount is the write position, so a start index handed out earlier stays valid while videos
 * are added.
 */
#include "core/telemetry/track_merge.h"

#include "core/scan/recording_records.h"
#include "core/telemetry/gps_info.h"

#include <limits>

namespace wendax {

std::int32_t AppendGpsRecords(STrackPoints& track, const CGPSInfo& info)
{
    const std::size_t n = info.GetGPSCount();
    const std::int32_t start = track.nCount;
    // Comparing n with the room left avoids overflowing the sum; a negative start is ruled out
    // first because subtracting it would itself overflow.
    if (n == 0 || start < 0 || n > std::size_t(std::numeric_limits<std::int32_t>::max() - start))
        return -1;
    const std::size_t total = std::size_t(start) + n;
    track.dbLatitudes.resize(total);
    track.dbLongitudes.resize(total);
    for (std::size_t i = 0; i < n; ++i) {
        const S_GPSINFO& fix = *info.GetGPSInfo(i);
        track.dbLatitudes[std::size_t(start) + i] = fix.dbLatitude;
        track.dbLongitudes[std::size_t(start) + i] = fix.dbLongitude;
    }
    track.nCount = std::int32_t(total);
    return start;
}

bool AppendVideoTrack(STrackPoints& track, SXRKVideoExtItem& video)
{
    const std::int32_t start = AppendGpsRecords(track, video.gpsInfo);
    if (start < 0)
        return false;
    // With 60 records already merged this is 60, and the video's record 5 is track entry 65.
    video.nTrackStart = start;
    return true;
}

STrackPoints MergeSegmentTrack(SXRKSegmentExtItem& segment)
{
    STrackPoints track;
    for (SXRKVideoExtItem* video : segment.vecVideo) {
        if (video)
            AppendVideoTrack(track, *video);
    }
    return track;
}

} // namespace wendax
