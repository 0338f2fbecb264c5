#pragma once
// The scanner: turns a camera card or any folder into the catalog of videos,
// their snapshots and the drives (segments) that group them, and titles the
// drives with street addresses on a background worker.

#include "core/recording_records.h"

#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace wendax {

class CProgressProtocol;
struct SAddressInfo;

// Looks up the address of a point (millionths of a degree); true when a field
// was filled. The scanner's address worker calls it from its own thread.
using ReverseGeocodeFn = std::function<bool(std::int32_t lon, std::int32_t lat, SAddressInfo* out)>;

class CXRKFileDetect {
public:
    CXRKFileDetect();
    ~CXRKFileDetect();
    CXRKFileDetect(const CXRKFileDetect&) = delete;
    CXRKFileDetect& operator=(const CXRKFileDetect&) = delete;

    SXRKExtItem* AddExt(const QString& extension, int icon) { return m_exts.AddExt(extension, icon); }
    SXRKExtItem* FindExt(QStringView extension) const { return m_exts.FindExt(extension); }
    // Registers the camera formats in lookup order: mov, ts, mp4, avi.
    void AddDefaultExts();

    void SetRootPath(const QString& path) { m_root = path; }
    const QString& GetRootPath() const { return m_root; }
    // The snapshot folder setting: absolute, or relative to each video's folder.
    void SetSnapshotFolder(const QString& folder) { m_snapshotFolder = folder; }
    // Whether scans make list thumbnails (the player does; scripts may not).
    void SetMakeThumbnails(bool make) { m_makeThumbnails = make; }
    // The dialog a scan reports to, or null; not owned.
    void SetProgress(CProgressProtocol* progress) { m_progress = progress; }
    // The reverse-geocoding lookup of the address worker. Without one no
    // address worker runs and segments keep empty titles.
    void SetGeocoder(ReverseGeocodeFn geocoder) { m_geocoder = std::move(geocoder); }
    // Called on the address worker's thread after each segment got its title.
    void SetSegmentNamedCallback(std::function<void()> callback) { m_onSegmentNamed = std::move(callback); }

    // Full scan of the root path (EMC, the root itself, REC). Returns the
    // number of videos found. Runs on a worker thread while the progress
    // dialog is shown; starts the address worker at the end.
    int ScanAll();
    // Rebuilds the segment of sorted video `index` from the telemetry inside
    // the video: the segment that holds only that video, else segment `index`.
    void RescanVideo(int index);
    void ClearCatalog();

    int GetCount() const { return int(m_sorted.size()); }
    SXRKVideoExtItem* GetVideo(int index) const { return m_sorted[std::size_t(index)]; }
    std::vector<SXRKSegmentExtItem>& Segments() { return m_segments; }
    const std::vector<SXRKSegmentExtItem>& Segments() const { return m_segments; }
    // The title of segment `index`, read safely while the address worker runs.
    QString GetSegmentName(int index) const;

    // Reads the snapshots of `video` from the snapshot folder again (the
    // list does when the video is selected, to show snapshots taken since).
    int RefreshSnapshots(SXRKVideoExtItem& video)
    {
        video.vecImage.clear();
        return FindSnapshots(video);
    }

    // Blocks until the address worker of the last scan has finished.
    void WaitForAddressWorker();

    // Index of the recording RescanVideo works on; set by the caller first.
    int m_nCurrentIndex = 0;

private:
    struct AddressJob;
    struct FoundFile;

    int ScanFolder(const QString& folder, bool emergency);
    int FindSnapshots(SXRKVideoExtItem& video);
    void AssignBackPointers();
    void MergeSegments();
    void StartAddressWorker();
    void RetireAddressWorker();

    CXRKExtList m_exts;
    std::vector<std::unique_ptr<SXRKVideoExtItem>> m_found; // discovery order, owned
    std::vector<SXRKVideoExtItem*> m_sorted;
    std::vector<SXRKSegmentExtItem> m_segments;
    QString m_root;
    QString m_snapshotFolder;
    bool m_makeThumbnails = true;
    CProgressProtocol* m_progress = nullptr;
    ReverseGeocodeFn m_geocoder;
    std::function<void()> m_onSegmentNamed;

    // Shared with the address worker, which may outlive a scan (or the
    // scanner): it writes a title only while the scan that started it is
    // still the current one, under the lock.
    std::shared_ptr<AddressJob> m_addressJob;
    std::thread m_addressThread;
};

// Summarises a video's telemetry into its distance and into the segment made
// from it: valid first and last fix, their times, the marker flag.
void SummarizeTelemetry(SXRKVideoExtItem& video, SXRKSegmentExtItem& segment);

// "mm:ss" below an hour, else "hh:mm:ss".
QString SnapshotLabel(double seconds);

} // namespace wendax
