#include "core/scan/card_scanner.h"

#include "core/files/file_name.h"
#include "core/files/folders.h"
#include "core/files/image_comment.h"
#include "core/files/recording_id.h"
#include "core/files/snapshot_files.h"
#include "core/scan/drive_summary.h"
#include "core/scan/file_checks.h"
#include "core/scan/folder_listing.h"
#include "core/scan/probe_worker.h"
#include "core/scan/progress_protocol.h"
#include "core/scan/scan_cache.h"
#include "core/scan/video_tools.h"
#include "core/telemetry/telemetry_source.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <map>
#include <optional>

namespace wendax {

Q_LOGGING_CATEGORY(lcScan, "wendax.scan", QtWarningMsg)

namespace {

constexpr std::int64_t kUnixEpochAsFileTime = 116444736000000000LL; // 1601 → 1970 in 100 ns

std::uint64_t toFileTime(std::int64_t mtimeNs)
{
    return static_cast<std::uint64_t>(mtimeNs / 100 + kUnixEpochAsFileTime);
}

// What the channel pairing needs of a scan's file: emergency recordings and
// normal ones never pair.
template <typename File>
SChannelCandidate channelCandidate(const File& f)
{
    return {f.name.left(f.name.lastIndexOf(u'.')), f.emergencyFolder ? 1 : 0, f.folderChannel, f.listed.mtimeNs};
}

} // namespace

CXRKFileDetect::CXRKFileDetect() = default;

CXRKFileDetect::~CXRKFileDetect()
{
    m_addressWorker.Retire();
}

void CXRKFileDetect::AddDefaultExts()
{
    AddExt(QStringLiteral("mov"), kIconMovFile);
    AddExt(QStringLiteral("ts"), kIconOtherVideoFile);
    AddExt(QStringLiteral("mp4"), kIconOtherVideoFile);
    AddExt(QStringLiteral("avi"), kIconOtherVideoFile);
}

void CXRKFileDetect::ClearCatalog()
{
    m_addressWorker.Retire();
    m_sorted.clear();
    m_segments.clear();
    m_found.clear();
    m_containerRead.clear();
    m_telemetryRead.clear();
    m_cacheKeys.clear();
}

// The folder listings of one scan: each folder is listed once, however many
// videos ask it for side files or snapshots.
class CXRKFileDetect::ScanListings {
public:
    const CFolderListing& Get(const QString& folder)
    {
        auto it = m_listings.find(folder);
        if (it == m_listings.end())
            it = m_listings.emplace(folder, std::make_unique<CFolderListing>(folder)).first;
        return *it->second;
    }

private:
    std::map<QString, std::unique_ptr<CFolderListing>> m_listings;
};

struct CXRKFileDetect::FoundFile {
    QString folder; // cleaned, as the video record keeps it
    QString name; // on disk, with extension
    SListedFile listed;
    SXRKExtItem* ext = nullptr;
    bool emergencyFolder = false;
    std::optional<EChannel> folderChannel; // lies in a channel's sub-folder
    // By its names alone it may become another recording's channel: it gets
    // no thumbnail unless it stays a recording.
    bool mayBeChannel = false;
    QString md5;
    SFileVerdict verdict;
    bool unreadable = false; // there, but could not be opened for its check
    bool vanished = false; // deleted since the listing

    QString path() const { return folder + u'/' + name; }
    SScanCacheKey key() const
    {
        return {path(), listed.size, listed.mtimeNs, listed.ctimeNs, listed.inode, listed.device};
    }
};

// Lists the three folders (EMC, the root, REC), gives every video its
// identifier and verdict, from the cache when the file is unchanged, and
// makes the thumbnails; then adds the good videos in listing order.
int CXRKFileDetect::ScanFolders(const QString& root, ScanListings& listings)
{
    struct SSource {
        QString folder;
        bool emergency;
        std::optional<EChannel> channel;
    };
    std::vector<SSource> sources = {
        {FindChildFolder(root, QStringLiteral("EMC")), true, {}},
        {root, false, {}},
        {FindChildFolder(root, QStringLiteral("REC")), false, {}},
    };
    // The channel folders of a camera with several channels: under each of
    // the three, and beside the card's recording folder when that is the root.
    std::vector<SSource> channelFolders;
    const auto addChannelFolders = [&](const QString& parent, bool emergency) {
        for (const QString& name : m_channelPatterns.FolderNames()) {
            const QString folder = parent.isEmpty() ? QString() : FindChildFolder(parent, name);
            if (!folder.isEmpty())
                channelFolders.push_back({folder, emergency, m_channelPatterns.FolderChannel(name)});
        }
    };
    for (const SSource& source : sources)
        addChannelFolders(source.folder, source.emergency);
    if (QFileInfo(root).fileName().compare(u"REC", Qt::CaseInsensitive) == 0)
        addChannelFolders(QFileInfo(root).path(), false);
    sources.insert(sources.end(), channelFolders.begin(), channelFolders.end());

    std::vector<FoundFile> files;
    QSet<QString> listed;
    for (const SSource& source : sources) {
        if (source.folder.isEmpty())
            continue;
        const QString folder = QDir::cleanPath(source.folder);
        if (listed.contains(folder))
            continue; // "F" and "Front" may be one folder on a card that ignores case
        listed.insert(folder);
        const CFolderListing& listing = listings.Get(folder);
        for (const SListedFile& entry : listing.Files()) {
            if (entry.name.startsWith(u'.'))
                continue;
            const qsizetype dot = entry.name.lastIndexOf(u'.');
            if (dot < 0 || dot + 1 == entry.name.size())
                continue;
            SXRKExtItem* ext = FindExt(QStringView(entry.name).mid(dot + 1));
            if (!ext)
                continue;
            if (SelectionApplies() && !m_selectionOnly.contains(folder + u'/' + entry.name))
                continue;
            if (std::size_t(folder.size()) >= kMaxPathChars) {
                qCWarning(lcScan) << "left out: folder path too long for the catalog:" << entry.name;
                ++m_stats.skipped;
                continue;
            }
            FoundFile f;
            f.folder = folder;
            f.name = entry.name;
            f.listed = entry;
            f.ext = ext;
            f.emergencyFolder = source.emergency;
            f.folderChannel = source.channel;
            files.push_back(std::move(f));
        }
    }
    m_stats.listed += int(files.size());
    for (FoundFile& f : files)
        f.mayBeChannel = MayBecomeChannel(channelCandidate(f), m_channelPatterns);

    CScanCache& cache = m_cache;
    QString& cacheFile = m_cacheFile;
    cache.Parse({}, {});
    cacheFile.clear();
    if (m_useScanCache) {
        const QString temp = GetTempFolder();
        if (!temp.isEmpty())
            cacheFile = temp + QStringLiteral("scan-cache");
        cache.Load(cacheFile, ScanCheckerIdentity());
        for (FoundFile& f : files) {
            if (const std::optional<SScanVerdict> v = cache.Lookup(f.key())) {
                f.md5 = v->md5;
                f.verdict.broken = v->broken;
                f.verdict.noVideo = v->noVideo;
                f.verdict.known = true;
                ++m_stats.fromCache;
            }
        }
    }
    CheckFiles(files);

    bool cacheChanged = false;
    std::vector<const FoundFile*> good;
    for (const FoundFile& f : files) {
        if (f.vanished || f.unreadable) {
            ++(f.vanished ? m_stats.vanished : m_stats.unreadable);
            m_leftOut.push_back({f.path(), f.vanished ? ELeftOut::Vanished : ELeftOut::Unreadable});
            continue;
        }
        if (f.verdict.checkedNow) {
            cache.Store(f.key(), {f.md5, f.verdict.broken, f.verdict.noVideo});
            cacheChanged = true;
            ++m_stats.checked;
        }
        if (!f.verdict.known) {
            ++m_stats.skipped;
            continue;
        }
        if (f.verdict.broken) {
            qCDebug(lcScan) << "skipping broken" << f.path();
            ++m_stats.broken;
            m_leftOut.push_back({f.path(), f.verdict.noVideo ? ELeftOut::NoVideo : ELeftOut::Broken});
            continue;
        }
        good.push_back(&f);
    }

    // The files of one recording's channels: the recording is a video of the
    // catalog, the others are its channels. Paired once, among the files
    // that stay: a channel whose recording is broken or gone is a recording
    // of its own.
    std::vector<SChannelCandidate> candidates;
    for (const FoundFile* f : good)
        candidates.push_back(channelCandidate(*f));
    const SChannelPairing pairing = PairChannels(candidates, m_channelPatterns);
    m_stats.channelFiles = pairing.paired;
    std::vector<SXRKVideoExtItem*> videoOf(good.size(), nullptr);
    int added = 0;
    for (std::size_t i = 0; i < good.size(); ++i) {
        if (pairing.mainOf[i] >= 0)
            continue;
        const FoundFile& f = *good[i];
        const QString name = f.name.left(f.name.lastIndexOf(u'.'));
        const bool isEmergency = f.emergencyFolder || name.startsWith(u"EMA");
        auto video = std::make_unique<SXRKVideoExtItem>(f.ext, f.folder, name, f.md5, isEmergency);
        video->szDiskExt = f.name.mid(f.name.lastIndexOf(u'.') + 1);
        FindSnapshots(*video, listings);
        video->ftLastWrite = toFileTime(f.listed.mtimeNs);
        // A file that may have been a channel by its names is a recording of
        // its own after all, with a thumbnail like the others.
        if (f.mayBeChannel && m_makeThumbnails)
            MakeThumbnail(f.path(), kThumbnailWidth, kThumbnailHeight);
        video->eChannel = pairing.channel[i];
        videoOf[i] = video.get();
        m_cacheKeys.emplace(video.get(), f.key());
        m_found.push_back(std::move(video));
        ++added;
    }
    for (std::size_t i = 0; i < good.size(); ++i)
        if (pairing.mainOf[i] >= 0)
            videoOf[std::size_t(pairing.mainOf[i])]->vecChannels.push_back({pairing.channel[i], good[i]->path()});
    for (SXRKVideoExtItem* video : videoOf)
        if (video)
            std::sort(video->vecChannels.begin(), video->vecChannels.end(),
                      [](const SXRKChannelItem& a, const SXRKChannelItem& b) { return a.kind < b.kind; });
    if (m_useScanCache && (cacheChanged || m_stats.fromCache > 0) && !cache.Save(cacheFile))
        qCDebug(lcScan) << "cannot keep the scan cache at" << cacheFile;
    return added;
}

void CXRKFileDetect::CheckFiles(std::vector<FoundFile>& files)
{
    // Identifier, broken-file check and thumbnail are independent per file;
    // the caller takes the results in listing order. The dialog shows how
    // many files are done; a cancel leaves the files not yet checked out.
    if (m_progress) {
        m_progress->SetProgressPhase(QCoreApplication::translate("Scan", "Checking recordings"));
        m_progress->ChangeProgressRange(int(files.size()), 0);
    }
    CProbePool probes(CProbeWorker::ProgramPath());
    std::mutex progressMutex;
    int done = 0;
    RunBounded(int(files.size()), [&](int i) {
        FoundFile& f = files[std::size_t(i)];
        if (m_progress && m_progress->bFinished)
            return;
        const QString path = f.path();
        // A file deleted since the listing (a card being cleaned up, a camera
        // overwriting its oldest recording) must not become a recording with
        // the identifier of no data; one that exists but cannot be opened is
        // not one either. Held open through its check, a file deleted
        // meanwhile (also one whose verdict came from the cache) is noticed
        // without opening it again.
        const CHeldFile held(path);
        EReadable readable = held.Readable();
        if (readable == EReadable::Yes) {
            if (!f.verdict.known)
                f.md5 = ComputeRecordingId(path);
            const QString picture = m_makeThumbnails && !f.mayBeChannel ? GetThumbnailPath(path) : QString();
            CheckAndMakeThumbnail(path, picture, probes, f.verdict);
            readable = held.StillReadable();
        }
        f.vanished = readable == EReadable::Vanished;
        f.unreadable = readable == EReadable::No;
        if (m_progress) {
            const std::lock_guard lock(progressMutex);
            m_progress->SetProgressPos(done++);
        }
    });
}

int CXRKFileDetect::RefreshSnapshots(SXRKVideoExtItem& video)
{
    video.vecImage.clear();
    ScanListings listings; // the folder as it is now
    return FindSnapshots(video, listings);
}

int CXRKFileDetect::FindSnapshots(SXRKVideoExtItem& video, ScanListings& listings)
{
    const QString setting = QDir::fromNativeSeparators(m_snapshotFolder);
    const QString folder = QDir::cleanPath(QDir::isAbsolutePath(setting) ? setting : video.szFolder.str() + u'/' + setting);
    const CFolderListing& listing = listings.Get(folder);
    for (const SListedFile& entry : listing.Files()) {
        double seconds = 0;
        if (!ReadSnapshotName(entry.name, video.szFileName.str(), &seconds))
            continue;
        const QString path = listing.PathOf(entry);
        if (std::size_t(path.size()) >= kMaxPathChars || ReadImageComment(path) != video.szMD5.str())
            continue;
        video.vecImage.emplace_back(&video, path, SnapshotLabel(seconds), seconds);
    }
    return int(video.vecImage.size());
}

int CXRKFileDetect::ScanAll()
{
    // First thing of the run: the only call that may clear the last run's finish.
    if (m_progress) {
        m_progress->SetProgressPhase(QCoreApplication::translate("Scan", "Looking for recordings"));
        m_progress->SetProgressRange(0, 0);
    }
    ClearCatalog();
    m_stats = {};
    m_leftOut.clear();

    ScanListings listings;
    int count = 0;
    for (const QString& root : SelectionApplies() ? m_selectionFolders : QStringList{m_root})
        count += ScanFolders(QDir::cleanPath(root), listings);

    m_sorted.reserve(m_found.size());
    for (const auto& video : m_found)
        m_sorted.push_back(video.get());
    SortVideosByTime(m_sorted);

    if (m_progress) {
        m_progress->SetProgressPhase(QCoreApplication::translate("Scan", "Reading telemetry"));
        m_progress->ChangeProgressRange(count, 0);
    }
    bool sideFileLoaded = false;
    m_segments.reserve(m_sorted.size());
    std::unordered_set<const SXRKVideoExtItem*> gone;
    for (int j = 0; j < count; ++j) {
        if (m_progress)
            m_progress->RepeatRangeIfMissing(count, 0);
        SXRKVideoExtItem& video = *m_sorted[std::size_t(j)];
        // Deleted since its check (a card being emptied, a card pulled out
        // while its telemetry is read): left out and named like those the
        // check found gone, never listed to fail when chosen.
        if (!keepIfStillThere(video)) {
            gone.insert(&video);
            if (m_progress && !m_progress->bFinished)
                m_progress->SetProgressPos(j);
            continue;
        }
        SXRKSegmentExtItem segment(&video);
        const QString side = RecordingSideFile(
            video, [&](const QString& folder, const QString& name) { return FindSideFile(listings.Get(folder), name); });
        if (!side.isEmpty()) {
            video.gpsInfo.LoadNmeaFile(side);
            sideFileLoaded = true;
            m_telemetryRead.insert(&video);
        }
        video.bRecordsRead = !side.isEmpty() || !IsTelemetryContainer(video.VideoPath());
        SummarizeTelemetry(video, segment);
        if (m_progress) {
            if (m_progress->bFinished)
                break; // cancelled: the item in hand is dropped
            m_progress->SetProgressPos(j);
        }
        m_segments.push_back(std::move(segment));
    }

    if (!gone.empty()) {
        const auto isGone = [&](const SXRKVideoExtItem* v) { return gone.contains(v); };
        std::erase_if(m_sorted, isGone);
        std::erase_if(m_found, [&](const std::unique_ptr<SXRKVideoExtItem>& v) { return isGone(v.get()); });
    }
    if (sideFileLoaded) {
        MergeTouchingSegments(m_segments);
        AssignBackPointers(m_segments);
    }
    findEvents(0, m_segments.size());
    m_addressWorker.Start(m_segments, false);
    if (m_progress)
        m_progress->FinishWhenShown();
    qCDebug(lcScan) << "scan of" << m_root << ":" << count << "videos," << m_stats.fromCache << "known,"
                    << m_stats.checked << "checked," << m_stats.broken << "broken," << m_stats.unreadable
                    << "unreadable," << m_stats.vanished << "vanished," << m_stats.skipped << "left out";
    return GetCount();
}

void CXRKFileDetect::findEvents(std::size_t first, std::size_t last, bool later)
{
    const std::uint64_t key = EventThresholdsKey(m_eventThresholds);
    const auto read = [this](const SXRKVideoExtItem& v) { return m_telemetryRead.contains(&v); };
    const auto cached = [&](const SXRKVideoExtItem& v) -> const SRecordingEvents* {
        const auto it = m_cacheKeys.find(&v);
        if (it == m_cacheKeys.end())
            return nullptr;
        // Held by the cache's entry, which no store below changes: only
        // videos whose telemetry was read are stored.
        const SRecordingEvents* kept = m_cache.EventsOf(it->second);
        return kept && kept->thresholds == key ? kept : nullptr;
    };
    bool changed = false;
    if (later)
        m_refound.clear();
    for (std::size_t i = first; i < last; ++i) {
        // Only the videos are read: the address worker may be titling the
        // drives meanwhile.
        const std::vector<SXRKVideoExtItem*>& videos = m_segments[i].vecVideo;
        SSegmentEvents found = FindSegmentEvents(videos, m_eventThresholds, read, cached);
        for (std::size_t k = 0; k < videos.size(); ++k) {
            const auto it = m_cacheKeys.find(videos[k]);
            if (read(*videos[k]) && it != m_cacheKeys.end())
                changed = m_cache.StoreEvents(it->second, RecordingEventsOf(videos, found.events, k, m_eventThresholds))
                    || changed;
        }
        if (later) {
            m_refound.push_back(std::move(found));
        } else {
            m_segments[i].vecEvents = std::move(found.events);
            m_segments[i].eEvents = found.state;
        }
    }
    if (changed && m_useScanCache && !m_cache.Save(m_cacheFile))
        qCDebug(lcScan) << "cannot keep the scan cache at" << m_cacheFile;
}

void CXRKFileDetect::RefindEvents()
{
    if (m_progress) {
        m_progress->SetProgressPhase(QCoreApplication::translate("Scan", "Finding events"));
        m_progress->SetProgressRange(0, 0);
        m_progress->RepeatRangeIfMissing(0, 0);
    }
    findEvents(0, m_segments.size(), true);
    if (m_progress)
        m_progress->FinishWhenShown();
}

void CXRKFileDetect::ApplyRefoundEvents()
{
    if (m_refound.size() == m_segments.size())
        for (std::size_t i = 0; i < m_segments.size(); ++i) {
            m_segments[i].vecEvents = std::move(m_refound[i].events);
            m_segments[i].eEvents = m_refound[i].state;
        }
    m_refound.clear();
}

bool CXRKFileDetect::keepIfStillThere(SXRKVideoExtItem& video)
{
    const auto leaveOut = [this](const QString& path, EReadable readable) {
        const bool vanished = readable == EReadable::Vanished;
        ++(vanished ? m_stats.vanished : m_stats.unreadable);
        m_leftOut.push_back({path, vanished ? ELeftOut::Vanished : ELeftOut::Unreadable});
    };
    std::erase_if(video.vecChannels, [&](const SXRKChannelItem& channel) {
        const EReadable readable = ProbeReadable(channel.szPath.str());
        if (readable != EReadable::Yes)
            leaveOut(channel.szPath.str(), readable);
        return readable != EReadable::Yes;
    });
    const QString path = video.VideoPath();
    const EReadable readable = ProbeReadable(path);
    if (readable == EReadable::Yes)
        return true;
    leaveOut(path, readable);
    return false;
}

void CXRKFileDetect::RescanVideo(int index)
{
    if (m_progress) {
        m_progress->SetProgressPhase(QCoreApplication::translate("Scan", "Reading the recording's telemetry"));
        m_progress->SetProgressRange(0, 0);
        m_progress->RepeatRangeIfMissing(0, 0);
    }
    // The caller keeps the index below the count; a stale one changes nothing.
    // Only the drive that holds the video is rebuilt: every video of it is
    // summarised again (this one from its container, the others from the
    // telemetry they have) and merged again among themselves, so a drive
    // that lost this video's side file may split, and no other drive moves.
    if (index >= 0 && index < GetCount()) {
        SXRKVideoExtItem& video = *m_sorted[std::size_t(index)];
        const auto holder = std::find_if(m_segments.begin(), m_segments.end(), [&](const SXRKSegmentExtItem& s) {
            return std::find(s.vecVideo.begin(), s.vecVideo.end(), &video) != s.vecVideo.end();
        });
        if (holder != m_segments.end()) {
            // A title still being looked up would come from the old points.
            m_addressWorker.Retire();
            const std::vector<SXRKVideoExtItem*> videos = holder->vecVideo;
            video.gpsInfo.LoadMovFile(video.VideoPath()); // starts empty, also when the file is gone
            video.bRecordsRead = true;
            std::vector<SXRKSegmentExtItem> rebuilt;
            for (SXRKVideoExtItem* v : videos) {
                rebuilt.emplace_back(v);
                SummarizeTelemetry(*v, rebuilt.back());
            }
            MergeTouchingSegments(rebuilt);
            if (m_progress)
                m_progress->SetProgressPos(index);
            m_containerRead.insert(&video);
            m_telemetryRead.insert(&video);
            const std::size_t first = std::size_t(holder - m_segments.begin());
            const auto at = m_segments.erase(holder);
            m_segments.insert(at, std::make_move_iterator(rebuilt.begin()), std::make_move_iterator(rebuilt.end()));
            AssignBackPointers(m_segments);
            findEvents(first, first + rebuilt.size());
            // The new drives and any the retired worker had not reached yet.
            m_addressWorker.Start(m_segments, true);
        }
    }
    if (m_progress)
        m_progress->FinishWhenShown();
}

} // namespace wendax
