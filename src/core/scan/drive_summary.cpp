/*
 * Turns the telemetry of one recording into a distance and the end points of a drive, then tidies
 * the list of drives. SummarizeTelemetry walks the fixes forward for the distance and the start,
 * and backward for the end. MergeTouchingSegments moves elements of the vector, so
 * AssignBackPointers has to run after it.
 */
#include "core/scan/drive_summary.h"

#include "core/telemetry/geo_distance.h"

#include <ctime>

namespace wendax {

namespace {

// Seconds since 1970 of a fix's date and time taken as local standard time.
std::int32_t fixTime(const S_GPSINFO& g)
{
    // mktime counts years from 1900 and months from 0, so May 2023 goes in as 123 and 4. It
    // ignores the weekday and day of the year passed in.
    std::tm tm{};
    tm.tm_year = int(g.stTime.wYear) - 1900;
    tm.tm_mon = int(g.stTime.wMonth) - 1;
    tm.tm_mday = g.stTime.wDay;
    tm.tm_hour = g.stTime.wHour;
    tm.tm_min = g.stTime.wMinute;
    tm.tm_sec = g.stTime.wSecond;
    tm.tm_wday = g.stTime.wDayOfWeek;
    tm.tm_yday = 0;
    tm.tm_isdst = 0;
    return static_cast<std::int32_t>(std::mktime(&tm));
}

SGeoPoint fixPoint(const S_GPSINFO& g) { return {TruncToInt32(g.dbLongitude), TruncToInt32(g.dbLatitude)}; }

} // namespace

void SummarizeTelemetry(SXRKVideoExtItem& video, SXRKSegmentExtItem& segment)
{
    const CGPSInfo& gps = video.gpsInfo;
    const bool marker = gps.HasTelemetryMarker();
    const std::size_t count = gps.GetGPSCount();
    // Without records the segment is left exactly as the caller passed it; only the distance is
    // set.
    if (count == 0) {
        video.fDistance = -1.0f;
        return;
    }
    float distance = 0.0f;
    bool first = true;
    SGeoPoint previous, current;
    std::int32_t start = 0, end = 0;
    SGeoPoint startPoint, endPoint;
    for (std::size_t i = 0; i < count; ++i) {
        const S_GPSINFO& g = *gps.GetGPSInfo(i);
        if (g.cStatus != 'A')
            continue;
        if (first) {
            startPoint = fixPoint(g);
            start = fixTime(g);
            first = false;
        }
        previous = current;
        current = fixPoint(g);
        // Records without a fix were skipped above, so a leg spans the gap between the valid fixes
        // around them. A previous point with a zero coordinate adds no distance.
        if (previous.nLon != 0 && previous.nLat != 0)
            distance += GetDistance(previous, current);
    }
    for (std::size_t i = count; i-- > 0;) {
        const S_GPSINFO& g = *gps.GetGPSInfo(i);
        if (g.cStatus == 'A') {
            endPoint = fixPoint(g);
            end = fixTime(g);
            break;
        }
    }
    // Without a single fix nothing was driven that we know of: the list shows
    // no distance rather than "0m".
    video.fDistance = first ? -1.0f : distance;
    segment.tStart = start;
    segment.tEnd = end;
    segment.nStartLon = startPoint.nLon;
    segment.nStartLat = startPoint.nLat;
    segment.nEndLon = endPoint.nLon;
    segment.nEndLat = endPoint.nLat;
    segment.bTelemetryMarker = marker;
}

void MergeTouchingSegments(std::vector<SXRKSegmentExtItem>& segments)
{
    for (std::size_t k = 0; k < segments.size(); ++k) {
        // After a merge l stays put: with three drives and the second joined into the first, the
        // old third one now stands at index 1 and is tried next.
        for (std::size_t l = k + 1; l < segments.size();) {
            if (segments[k].TryMerge(segments[l]))
                segments.erase(segments.begin() + std::ptrdiff_t(l));
            else
                ++l;
        }
    }
}

void AssignBackPointers(std::vector<SXRKSegmentExtItem>& segments)
{
    for (SXRKSegmentExtItem& segment : segments)
        for (SXRKVideoExtItem* video : segment.vecVideo)
            video->pSegment = &segment;
}

} // namespace wendax
