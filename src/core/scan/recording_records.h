#pragma once
// The catalog's records: accepted file types, videos, their snapshots and the
// segments (drives) that group consecutive videos. The scanner owns every
// record; lists, views and messages only point at them.

#include "core/bounded_text.h"
#include "core/events/drive_events.h"
#include "core/scan/channel_pairing.h"
#include "core/telemetry/gps_info.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace wendax {

struct SXRKSegmentExtItem;
struct SXRKVideoExtItem;

// Icon resource numbers of the file types; the list view maps them to pictures.
inline constexpr int kIconMovFile = 134;
inline constexpr int kIconOtherVideoFile = 140;

// An accepted video file type.
struct SXRKExtItem {
    Text16 szExt; // without the dot, compared without regard to case
    int nIcon = 0; // icon resource number
};

// The accepted video file types in registration order, which is the lookup order.
class CXRKExtList {
public:
    // Appends a type; a text of 16 characters or more is not stored (empty type).
    SXRKExtItem* AddExt(const QString& extension, int icon);
    // Skips one leading "." and returns the first type equal to the rest
    // without regard to case, or null.
    SXRKExtItem* FindExt(QStringView extension) const;

private:
    std::vector<std::unique_ptr<SXRKExtItem>> m_items;
};

// Entry kinds of the recordings list.
enum : std::int32_t { kEntrySegment = 0, kEntryVideo = 1, kEntryImage = 2 };

struct SXRKFileExtItem {
    SXRKFileExtItem() = default;
    SXRKFileExtItem(const SXRKFileExtItem&) = default;
    SXRKFileExtItem& operator=(const SXRKFileExtItem&) = default;
    virtual ~SXRKFileExtItem() = default;

    std::int32_t nType = kEntryVideo;
    Text256 szName;
    std::int32_t nLevel = 0; // 0 top level, 1 inside a segment
};

// A snapshot picture taken from a video.
struct SXRKImageExtItem : SXRKFileExtItem {
    SXRKImageExtItem(SXRKVideoExtItem* video, const QString& path, const QString& label, double seconds);

    void SetLevel(std::int32_t level) { nLevel = level; }

    TextPath szPath; // full path of the JPEG
    SXRKVideoExtItem* pVideoItem = nullptr; // not owned
    double dbSeconds = 0; // play position of the snapshot
};

// Another camera's file of the same recording (rear, interior).
struct SXRKChannelItem {
    EChannel kind = EChannel::Rear;
    TextPath szPath; // full path of the video file
};

// One video file.
struct SXRKVideoExtItem : SXRKFileExtItem {
    SXRKVideoExtItem(SXRKExtItem* ext, const QString& folder, const QString& fileName, const QString& md5, bool emergency);

    void SetLevel(std::int32_t level);

    // folder/name.ext with the extension as it is on disk (the type's text
    // when that is not known); no second dot when the extension starts with one.
    QString VideoPath() const;
    // The same path with another extension (side files: nmea, nme, txt).
    QString PathWithExtension(const QString& extension) const;

    TextPath szFolder; // the whole folder, however deep
    Text256 szFileName;
    SXRKExtItem* pExtItem = nullptr; // not owned
    Text16 szDiskExt; // the file's extension as written on disk ("MOV" for the type "mov")
    SXRKSegmentExtItem* pSegment = nullptr; // not owned
    std::uint64_t ftLastWrite = 0; // 100 ns since 1601 UTC
    std::int32_t nTrackStart = 0; // first GPS record in the segment's merged track
    float fDistance = 0.0f; // metres; -1 when the telemetry has no valid fix
    BoundedText<33> szMD5;
    std::vector<SXRKImageExtItem> vecImage;
    // The other channels of the recording, front to interior; empty for a
    // camera with one channel. This file is the channel shown first.
    std::vector<SXRKChannelItem> vecChannels;
    EChannel eChannel = EChannel::Front; // the camera of this file (front unless the recording has no front file)
    CGPSInfo gpsInfo;
    // gpsInfo holds what the recording's telemetry gives (its side file, or
    // its container once read), not merely nothing yet.
    bool bRecordsRead = false;
    bool bEmergency = false;
};

// What is known of a drive's events: not yet (telemetry inside a video not
// read, nothing kept of it), none for want of telemetry, or found.
enum class EDriveEvents : std::uint8_t { Unknown, NoTelemetry, Found };

// A drive: videos whose telemetry shows one ended where and when the next began.
struct SXRKSegmentExtItem : SXRKFileExtItem {
    explicit SXRKSegmentExtItem(SXRKVideoExtItem* video);

    void SetLevel(std::int32_t level);
    // Joins `other` at the end or the front when the two touch; true when joined.
    bool TryMerge(const SXRKSegmentExtItem& other);

    std::vector<SXRKVideoExtItem*> vecVideo; // in time order, not owned
    bool bTelemetryMarker = false;
    std::int32_t tStart = -1; // seconds since 1970 of the first valid fix, -1 unknown
    std::int32_t tEnd = -1;
    std::int32_t nStartLon = 0, nStartLat = 0; // millionths of a degree
    std::int32_t nEndLon = 0, nEndLat = 0;
    // Its events in time order, `recording` an index of vecVideo; found by
    // the scan's thread when the telemetry is read.
    std::vector<SDriveEvent> vecEvents;
    EDriveEvents eEvents = EDriveEvents::Unknown;
};

// True when the end of one drive and the start of another are within 500
// millionths of a degree in both axes and 15 s in time. Every value must be
// positive, so positions west of Greenwich or south of the equator never touch.
bool IsAdjacent(std::int32_t lonA, std::int32_t latA, std::int32_t timeA,
                std::int32_t lonB, std::int32_t latB, std::int32_t timeB);

// Sorts by ftLastWrite ascending; equal times keep no defined order.
void SortVideosByTime(std::vector<SXRKVideoExtItem*>& videos);

} // namespace wendax
