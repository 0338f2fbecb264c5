#pragma once
// The scanner: turns a camera card or any folder into the catalog of videos,
// their snapshots and the drives (segments) that group them, and titles the
// drives with street addresses on a background worker (address_worker.h).
// Its long work runs on a worker thread: CScanRunner (scan_runner.h) runs it
// there for the window.

#include "core/scan/address_worker.h"
#include "core/scan/channel_pairing.h"
#include "core/scan/recording_records.h"
#include "core/scan/scan_cache.h"
#include "core/scan/segment_events.h"

#include <QDir>
#include <QLoggingCategory>
#include <QSet>
#include <QStringList>
#include <QString>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace wendax {

Q_DECLARE_LOGGING_CATEGORY(lcScan) // "wendax.scan": what each scan found, checked and left out

class CFolderListing;
class CProgressProtocol;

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
    // Where a scan reports its progress and reads a cancel (the scan
    // runner sets its own), or null; not owned.
    void SetProgress(CProgressProtocol* progress) { m_progress = progress; }
    // The reverse-geocoding lookup of the address worker. Without one no
    // address worker runs and segments keep empty titles.
    void SetGeocoder(ReverseGeocodeFn geocoder) { m_addressWorker.SetGeocoder(std::move(geocoder)); }
    // The same with a lookup that gives up when its worker is retired (the
    // player's choice: a new scan never waits for a slow server).
    void SetAbandonableGeocoder(AbandonableGeocodeFn geocoder) { m_addressWorker.SetAbandonableGeocoder(std::move(geocoder)); }
    // Called on the address worker's thread after each segment got its title,
    // while the scan that started the worker is still the current one (under
    // the worker's lock: it may read titles, but must not start a scan).
    void SetSegmentNamedCallback(std::function<void()> callback)
    {
        m_addressWorker.SetSegmentNamedCallback(std::move(callback));
    }
    // How the files of a camera's channels are found together (the
    // ChannelPatterns setting; the defaults without one).
    void SetChannelPatterns(CChannelPatterns patterns) { m_channelPatterns = std::move(patterns); }
    // Whether scans remember identifiers, broken-file verdicts and events
    // in the private temporary folder (on by default).
    void SetUseScanCache(bool use) { m_useScanCache = use; }
    // What makes an event of a drive; scans and rescans find the events of
    // each drive with these (the defaults without a call).
    void SetEventThresholds(const SEventThresholds& thresholds) { m_eventThresholds = thresholds; }
    const SEventThresholds& EventThresholds() const { return m_eventThresholds; }

    // While the root path is `root`: scans these folders in place of it
    // (each as a card: its EMC, itself, its REC), and of the files they hold
    // only those named in `only` (full paths: recordings and their other
    // cameras' files). The library's search results are listed so. No
    // folders: nothing is listed.
    void SetSelection(const QString& root, QStringList folders, QSet<QString> only)
    {
        m_selectionRoot = QDir::cleanPath(root);
        m_selectionFolders = std::move(folders);
        m_selectionOnly = std::move(only);
    }
    bool SelectionApplies() const { return !m_selectionRoot.isEmpty() && QDir::cleanPath(m_root) == m_selectionRoot; }

    // Full scan of the root path (EMC, the root itself, REC). Returns the
    // number of videos found. Long: the player runs it on the scan runner's
    // thread. Starts the address worker at the end.
    int ScanAll();
    // Rebuilds the drive that holds sorted video `index` from the telemetry
    // inside the video.
    void RescanVideo(int index);
    // Whether RescanVideo has read this video's container telemetry since
    // the last scan: reading it again would give the same drive.
    bool ContainerTelemetryRead(const SXRKVideoExtItem& video) const { return m_containerRead.contains(&video); }
    void ClearCatalog();

    int GetCount() const { return int(m_sorted.size()); }
    SXRKVideoExtItem* GetVideo(int index) const { return m_sorted[std::size_t(index)]; }
    std::vector<SXRKSegmentExtItem>& Segments() { return m_segments; }
    const std::vector<SXRKSegmentExtItem>& Segments() const { return m_segments; }
    // The title of segment `index`, read safely while the address worker runs.
    QString GetSegmentName(int index) const { return m_addressWorker.SegmentName(m_segments, index); }

    // Reads the snapshots of `video` from the snapshot folder again (the
    // list does when the video is selected, to show snapshots taken since).
    int RefreshSnapshots(SXRKVideoExtItem& video);

    // Blocks until the address worker of the last scan has finished.
    void WaitForAddressWorker() { m_addressWorker.Wait(); }

    // What the last ScanAll did, for logs and benchmarks.
    struct SScanStats {
        int listed = 0; // candidate files in the three folders
        int fromCache = 0; // identifier and verdict reused
        int checked = 0; // read and checked now
        int broken = 0;
        int unreadable = 0; // there, but could not be opened
        int vanished = 0; // gone between the listing and the check
        int skipped = 0; // left out: folder too long, cancelled before its check
        int channelFiles = 0; // files that became another channel of a recording
    };
    const SScanStats& LastScanStats() const { return m_stats; }

    // The videos the last ScanAll found but left out of the catalog, in
    // listing order, so the user can be told which and why (a broken file is
    // often the one a driver cares about after a crash).
    // NoVideo: broken in that it lists no video (its index overwritten).
    enum class ELeftOut { Broken, NoVideo, Unreadable, Vanished };
    struct SLeftOutFile {
        QString path;
        ELeftOut why = ELeftOut::Broken;
    };
    const std::vector<SLeftOutFile>& LeftOutFiles() const { return m_leftOut; }

    // Finds the events of every drive again with the thresholds set now
    // (they changed); long for a large card, so the runner's thread runs it.
    // The drives keep their events until ApplyRefoundEvents, on the owner's
    // thread, puts the new ones in: the window may paint the old meanwhile.
    void RefindEvents();
    void ApplyRefoundEvents();

    // Index of the recording RescanVideo works on; set by the caller first.
    int m_nCurrentIndex = 0;

private:
    struct FoundFile;
    class ScanListings;

    int ScanFolders(const QString& root, ScanListings& listings);
    // Identifier, verdict and thumbnail of every listed file, a few at a time.
    void CheckFiles(std::vector<FoundFile>& files);
    int FindSnapshots(SXRKVideoExtItem& video, ScanListings& listings);
    // Whether a found video can still be read at the telemetry pass; a gone
    // channel file is taken from it. What is gone is left out and named.
    bool keepIfStillThere(SXRKVideoExtItem& video);
    // The events of segments [first, last) of m_segments, kept in the cache;
    // put into the segments, or (`later`) into m_refound for ApplyRefoundEvents.
    void findEvents(std::size_t first, std::size_t last, bool later = false);

    CXRKExtList m_exts;
    QString m_selectionRoot;
    QStringList m_selectionFolders;
    QSet<QString> m_selectionOnly;
    std::vector<std::unique_ptr<SXRKVideoExtItem>> m_found; // discovery order, owned
    std::vector<SXRKVideoExtItem*> m_sorted;
    std::vector<SXRKSegmentExtItem> m_segments;
    QString m_root;
    QString m_snapshotFolder;
    bool m_makeThumbnails = true;
    CProgressProtocol* m_progress = nullptr;
    bool m_useScanCache = true;
    CChannelPatterns m_channelPatterns;
    SScanStats m_stats;
    std::vector<SLeftOutFile> m_leftOut;
    std::unordered_set<const SXRKVideoExtItem*> m_containerRead;
    // Videos whose telemetry has been read (a side file, or the container).
    std::unordered_set<const SXRKVideoExtItem*> m_telemetryRead;
    SEventThresholds m_eventThresholds;
    std::vector<SSegmentEvents> m_refound; // RefindEvents' answer per drive, until applied
    // The scan cache of the last scan, its file, and each video's entry.
    CScanCache m_cache;
    QString m_cacheFile;
    std::unordered_map<const SXRKVideoExtItem*, SScanCacheKey> m_cacheKeys;
    // Titles m_segments; retired before they change, so no title lands in
    // drives that were freed.
    CAddressWorker m_addressWorker;
};

// The side file that serves a recording: its own, else one of its
// channels' (cameras write it beside either). `find` (folder, base name)
// looks for one side file, as FindSideFile does.
template <typename Find>
QString RecordingSideFile(const SXRKVideoExtItem& video, Find find)
{
    QString side = find(video.szFolder.str(), video.szFileName.str());
    for (std::size_t i = 0; side.isEmpty() && i < video.vecChannels.size(); ++i) {
        const QString path = video.vecChannels[i].szPath.str();
        const qsizetype slash = path.lastIndexOf(u'/');
        const QString name = path.mid(slash + 1);
        side = find(path.left(slash), name.left(name.lastIndexOf(u'.')));
    }
    return side;
}

} // namespace wendax
