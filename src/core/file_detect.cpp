#include "core/file_detect.h"

#include "core/app_globals.h"
#include "core/file_name.h"
#include "core/folder_listing.h"
#include "core/image_comment.h"
#include "core/media_utils.h"
#include "core/probe_worker.h"
#include "core/progress_protocol.h"
#include "core/recording_id.h"
#include "core/reverse_geocoder.h"
#include "core/scan_cache.h"
#include "core/telemetry_source.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QTemporaryFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <map>
#include <optional>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
namespace wendax {

Q_LOGGING_CATEGORY(lcScan, "wendax.scan", QtWarningMsg)

namespace {

constexpr int kThumbnailWidth = 80;
constexpr int kThumbnailHeight = 60;
// External checks are process starts that mostly wait on I/O; a few at once
// keep a large card fast without flooding a 2-core machine.
constexpr int kMaxParallelChecks = 4;
// How long a new scan, a rescan or the scanner's end waits for a retired
// address worker before leaving it to finish alone.
constexpr std::chrono::milliseconds kRetireWait{2000};
constexpr std::int64_t kUnixEpochAsFileTime = 116444736000000000LL; // 1601 → 1970 in 100 ns

std::uint64_t toFileTime(std::int64_t mtimeNs)
{
    return static_cast<std::uint64_t>(mtimeNs / 100 + kUnixEpochAsFileTime);
}

// Seconds since 1970 of a fix's date and time taken as local standard time.
std::int32_t fixTime(const S_GPSINFO& g)
{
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

// Runs job(i) for i in [0, count) on a few threads; returns when all are done.
template <typename Job>
void runBounded(int count, Job job)
{
    const int threads = std::min(count, kMaxParallelChecks);
    if (threads <= 1) {
        for (int i = 0; i < count; ++i)
            job(i);
        return;
    }
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    pool.reserve(std::size_t(threads));
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (int i = next++; i < count; i = next++)
                job(i);
        });
    for (std::thread& th : pool)
        th.join();
}

// Up to nine leading decimal digits of `text` as a number (0 when none).
int leadingMilliseconds(QStringView text)
{
    int value = 0;
    for (qsizetype i = 0; i < text.size() && i < 9; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + int(c - u'0');
    }
    return value;
}

} // namespace

QString SnapshotLabel(double seconds)
{
    const int s = TruncToInt32(seconds);
    if (s < 3600)
        return QString::asprintf("%02d:%02d", s / 60, s % 60);
    return QString::asprintf("%02d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60);
}

bool ReadSnapshotName(QStringView fileName, QStringView videoName, double* seconds)
{
    constexpr QStringView kJpg = u".jpg";
    const qsizetype prefix = videoName.size() + 1;
    if (fileName.size() < prefix + kJpg.size() || !fileName.startsWith(videoName, Qt::CaseInsensitive)
        || fileName[videoName.size()] != u'_' || !fileName.endsWith(kJpg, Qt::CaseInsensitive))
        return false;
    if (seconds)
        *seconds = leadingMilliseconds(fileName.mid(prefix, fileName.size() - prefix - kJpg.size())) / 1000.0;
    return true;
}

void SummarizeTelemetry(SXRKVideoExtItem& video, SXRKSegmentExtItem& segment)
{
    const CGPSInfo& gps = video.gpsInfo;
    const bool marker = gps.HasTelemetryMarker();
    const std::size_t count = gps.GetGPSCount();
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

// --------------------------------------------------------------- address worker

struct CXRKFileDetect::AddressJob {
    // Recursive: the notification runs under it and may read titles.
    std::recursive_mutex mutex;
    bool current = true; // false once the scan's segments are replaced or cleared
    std::atomic<bool> retired{false}; // read by lookups in flight, without the lock
    std::vector<SXRKSegmentExtItem>* segments = nullptr;

    // Set by the worker as it leaves.
    std::mutex endMutex;
    std::condition_variable endSignal;
    bool ended = false;

    void End()
    {
        const std::lock_guard lock(endMutex);
        ended = true;
        endSignal.notify_all();
    }
    bool WaitForEnd(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(endMutex);
        return endSignal.wait_for(lock, limit, [this] { return ended; });
    }
};

CXRKFileDetect::CXRKFileDetect() = default;

CXRKFileDetect::~CXRKFileDetect()
{
    RetireAddressWorker();
}

void CXRKFileDetect::AddDefaultExts()
{
    AddExt(QStringLiteral("mov"), kIconMovFile);
    AddExt(QStringLiteral("ts"), kIconOtherVideoFile);
    AddExt(QStringLiteral("mp4"), kIconOtherVideoFile);
    AddExt(QStringLiteral("avi"), kIconOtherVideoFile);
}

void CXRKFileDetect::SetGeocoder(ReverseGeocodeFn geocoder)
{
    if (!geocoder) {
        m_geocoder = nullptr;
        return;
    }
    m_geocoder = [geocoder = std::move(geocoder)](std::int32_t lon, std::int32_t lat, SAddressInfo* out,
                                                  const std::atomic<bool>&) { return geocoder(lon, lat, out); };
}

// The worker works on a copy of what it needs (the four points and the
// fallback name of each segment), so it never reads the catalog. It writes a
// title and notifies only under the job's lock and only while its scan is
// current: a new scan, a rescan or the scanner's end retires it first.
void CXRKFileDetect::StartAddressWorker(bool untitledOnly)
{
    if (!m_geocoder)
        return; // titles are not wanted (scripts); the player always sets a lookup
    struct Item {
        std::size_t index;
        std::int32_t startLon, startLat, endLon, endLat;
        QString fallback;
    };
    std::vector<Item> items;
    items.reserve(m_segments.size());
    for (std::size_t k = 0; k < m_segments.size(); ++k) {
        const SXRKSegmentExtItem& s = m_segments[k];
        if (untitledOnly && !s.szName.isEmpty())
            continue;
        items.push_back({k, s.nStartLon, s.nStartLat, s.nEndLon, s.nEndLat, s.vecVideo.front()->szName.str()});
    }
    if (items.empty())
        return;

    m_addressJob = std::make_shared<AddressJob>();
    m_addressJob->segments = &m_segments;
    m_addressThread = std::thread([job = m_addressJob, items = std::move(items), geocoder = m_geocoder,
                                   notify = m_onSegmentNamed] {
        struct SEndMark {
            AddressJob& job;
            ~SEndMark() { job.End(); }
        } endMark{*job};
        for (const Item& item : items) {
            if (job->retired)
                return;
            if (g_bAppClosing)
                continue;
            QString title = item.fallback;
            if (item.startLon && item.startLat && item.endLon && item.endLat) {
                SAddressInfo start, end;
                const bool startFound = geocoder(item.startLon, item.startLat, &start, job->retired);
                const bool endFound = geocoder(item.endLon, item.endLat, &end, job->retired);
                if (startFound || endFound)
                    title = QCoreApplication::translate("CXRKFileDetect", "%1 to %2")
                                .arg(startFound ? AddressText(start) : item.fallback,
                                     endFound ? AddressText(end) : item.fallback);
            }
            const std::lock_guard lock(job->mutex);
            if (!job->current)
                return;
            if (item.index < job->segments->size()) {
                Text256& name = (*job->segments)[item.index].szName;
                // A title too long for the field falls back as a missing one does.
                if (!name.assign(title))
                    name = item.fallback;
            }
            if (notify)
                notify();
        }
    });
}

void CXRKFileDetect::RetireAddressWorker()
{
    if (m_addressJob) {
        m_addressJob->retired = true; // lookups in flight give up
        const std::lock_guard lock(m_addressJob->mutex);
        m_addressJob->current = false;
    }
    const std::shared_ptr<AddressJob> job = std::move(m_addressJob);
    if (!m_addressThread.joinable())
        return;
    // A lookup that watches the retirement flag ends within a fraction of a
    // second, and the worker is joined: nothing it holds outlives the
    // scanner. One that ignores the flag is left to finish alone after a
    // short wait (it no longer touches the catalog), so the user never waits
    // for a slow server. Called from the worker itself (its notification
    // started a scan), it cannot wait for itself.
    if (m_addressThread.get_id() != std::this_thread::get_id() && (!job || job->WaitForEnd(kRetireWait))) {
        m_addressThread.join();
        return;
    }
    qCDebug(lcScan) << "address worker left to finish its lookup alone";
    m_addressThread.detach();
}

void CXRKFileDetect::WaitForAddressWorker()
{
    if (m_addressThread.joinable() && m_addressThread.get_id() != std::this_thread::get_id())
        m_addressThread.join();
}

QString CXRKFileDetect::GetSegmentName(int index) const
{
    std::unique_lock<std::recursive_mutex> lock;
    if (m_addressJob)
        lock = std::unique_lock(m_addressJob->mutex);
    return index >= 0 && std::size_t(index) < m_segments.size() ? m_segments[std::size_t(index)].szName.str() : QString();
}

// --------------------------------------------------------------- scanning

void CXRKFileDetect::ClearCatalog()
{
    RetireAddressWorker();
    m_sorted.clear();
    m_segments.clear();
    m_found.clear();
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

namespace {

// What the channel pairing needs of a scan's file: emergency recordings and
// normal ones never pair.
template <typename File>
SChannelCandidate channelCandidate(const File& f)
{
    return {f.name.left(f.name.lastIndexOf(u'.')), f.emergencyFolder ? 1 : 0, f.folderChannel, f.listed.mtimeNs};
}

enum class EReadable { Yes, Vanished, No };

// Whether the listed file can still be read as a regular file. O_NONBLOCK:
// a FIFO put in its place since the listing must not hold the scan.
EReadable probeReadable(const QString& path)
{
    const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? EReadable::Vanished : EReadable::No;
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular ? EReadable::Yes : EReadable::No;
}

// Joins every pair of drives that touch, the earlier one taking the later.
void mergeTouching(std::vector<SXRKSegmentExtItem>& segments)
{
    for (std::size_t k = 0; k < segments.size(); ++k) {
        for (std::size_t l = k + 1; l < segments.size();) {
            if (segments[k].TryMerge(segments[l]))
                segments.erase(segments.begin() + std::ptrdiff_t(l));
            else
                ++l;
        }
    }
}

} // namespace

struct CXRKFileDetect::FoundFile {
    QString folder; // cleaned, as the video record keeps it
    QString name; // on disk, with extension
    SListedFile listed;
    SXRKExtItem* ext = nullptr;
    bool emergencyFolder = false;
    std::optional<EChannel> folderChannel; // lies in a channel's sub-folder
    bool likelyChannel = false; // by the names alone; gets no thumbnail unless it stays a recording
    QString md5;
    bool broken = false;
    bool noVideo = false; // broken in that it lists no video
    bool known = false; // identifier and verdict are there (from the cache or checked now)
    bool checkedNow = false;
    bool unreadable = false; // could not be opened for its identifier
    bool vanished = false; // deleted since the listing

    QString path() const { return folder + u'/' + name; }
    SScanCacheKey key() const
    {
        return {path(), listed.size, listed.mtimeNs, listed.ctimeNs, listed.inode, listed.device};
    }
};

// Probe workers for the scan's threads: each job borrows one and gives it
// back, so there are never more workers than threads, each started once.
class CXRKFileDetect::ProbePool {
public:
    explicit ProbePool(QString program) : m_program(std::move(program)) {}
    bool Available() const { return !m_program.isEmpty(); }
    std::unique_ptr<CProbeWorker> Take()
    {
        const std::lock_guard lock(m_mutex);
        if (m_idle.empty())
            return std::make_unique<CProbeWorker>(m_program);
        std::unique_ptr<CProbeWorker> worker = std::move(m_idle.back());
        m_idle.pop_back();
        return worker;
    }
    void Give(std::unique_ptr<CProbeWorker> worker)
    {
        const std::lock_guard lock(m_mutex);
        m_idle.push_back(std::move(worker));
    }

private:
    QString m_program;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<CProbeWorker>> m_idle;
};

// The verdict (unless known) and the thumbnail (unless present) of one file:
// through a probe worker when there is one, else cmd.sh and ffmpeg.
void CXRKFileDetect::CheckAndMakeThumbnail(FoundFile& f, const QString& path, const QString& picture, ProbePool& probes)
{
    const bool needThumbnail = !picture.isEmpty() && !QFileInfo::exists(picture);
    if (probes.Available() && (!f.known || needThumbnail)) {
        // The worker writes beside the picture under a name of our own, which
        // then takes the picture's name without replacing one made meanwhile.
        QTemporaryFile part(picture + QStringLiteral(".XXXXXX.part"));
        const bool partReady = needThumbnail && part.open();
        if (partReady)
            part.close();
        std::unique_ptr<CProbeWorker> worker = probes.Take();
        const CProbeWorker::SResult r = worker->Probe(path, partReady ? part.fileName() : QString());
        probes.Give(std::move(worker));
        if (r.check != EVideoCheck::NoAnswer) {
            if (!f.known) {
                f.broken = r.check == EVideoCheck::Broken || r.check == EVideoCheck::NoVideo;
                f.noVideo = r.check == EVideoCheck::NoVideo;
                f.known = f.checkedNow = true;
            }
            if (r.thumbnailWritten && !f.broken)
                QFile::rename(part.fileName(), picture);
            if (!f.broken && !picture.isEmpty())
                RegisterThumbnail(picture);
            return;
        }
        // The worker could not start: the external programs answer instead.
    }
    if (!f.known) {
        const EVideoCheck check = CheckVideo(path);
        f.broken = check == EVideoCheck::Broken || check == EVideoCheck::NoVideo;
        f.noVideo = check == EVideoCheck::NoVideo;
        f.known = true;
        f.checkedNow = check != EVideoCheck::NoAnswer;
    }
    if (!f.broken && !picture.isEmpty())
        MakeThumbnail(path, kThumbnailWidth, kThumbnailHeight);
}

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
    m_stats.listed = int(files.size());
    {
        std::vector<SChannelCandidate> candidates;
        for (const FoundFile& f : files)
            candidates.push_back(channelCandidate(f));
        const SChannelPairing likely = PairChannels(candidates, m_channelPatterns);
        for (std::size_t i = 0; i < files.size(); ++i)
            files[i].likelyChannel = likely.mainOf[i] >= 0;
    }

    CScanCache cache;
    QString cacheFile;
    if (m_useScanCache) {
        const QString temp = GetTempFolder();
        if (!temp.isEmpty())
            cacheFile = temp + QStringLiteral("scan-cache");
        cache.Load(cacheFile, ScanCheckerIdentity());
        for (FoundFile& f : files) {
            if (const std::optional<SScanVerdict> v = cache.Lookup(f.key())) {
                f.md5 = v->md5;
                f.broken = v->broken;
                f.noVideo = v->noVideo;
                f.known = true;
                ++m_stats.fromCache;
            }
        }
    }

    // Identifier, broken-file check and thumbnail are independent per file;
    // the results are taken in listing order below. The dialog shows how
    // many files are done; a cancel leaves the files not yet checked out.
    if (m_progress) {
        m_progress->SetProgressPhase(QCoreApplication::translate("Scan", "Checking recordings"));
        m_progress->ChangeProgressRange(int(files.size()), 0);
    }
    ProbePool probes(CProbeWorker::ProgramPath());
    std::mutex progressMutex;
    int done = 0;
    runBounded(int(files.size()), [&](int i) {
        FoundFile& f = files[std::size_t(i)];
        if (m_progress && m_progress->bFinished)
            return;
        const QString path = f.path();
        // A file deleted since the listing (a card being cleaned up, a camera
        // overwriting its oldest recording) must not become a recording with
        // the identifier of no data; one that exists but cannot be opened is
        // not one either.
        if (!f.known) {
            switch (probeReadable(path)) {
            case EReadable::Yes:
                f.md5 = ComputeRecordingId(path);
                break;
            case EReadable::Vanished:
                f.vanished = true;
                break;
            case EReadable::No:
                f.unreadable = true;
                break;
            }
        }
        if (!f.unreadable && !f.vanished) {
            const QString picture = m_makeThumbnails && !f.likelyChannel ? GetThumbnailPath(path) : QString();
            CheckAndMakeThumbnail(f, path, picture, probes);
            // Also a file whose verdict came from the cache may be gone now.
            const EReadable after = probeReadable(path);
            f.vanished = after == EReadable::Vanished;
            f.unreadable = after == EReadable::No;
        }
        if (m_progress) {
            const std::lock_guard lock(progressMutex);
            m_progress->SetProgressPos(done++);
        }
    });

    bool cacheChanged = false;
    std::vector<const FoundFile*> good;
    for (const FoundFile& f : files) {
        if (f.vanished || f.unreadable) {
            ++(f.vanished ? m_stats.vanished : m_stats.unreadable);
            m_leftOut.push_back({f.path(), f.vanished ? ELeftOut::Vanished : ELeftOut::Unreadable});
            continue;
        }
        if (f.checkedNow) {
            cache.Store(f.key(), {f.md5, f.broken, f.noVideo});
            cacheChanged = true;
            ++m_stats.checked;
        }
        if (!f.known) {
            ++m_stats.skipped;
            continue;
        }
        if (f.broken) {
            qCDebug(lcScan) << "skipping broken" << f.path();
            ++m_stats.broken;
            m_leftOut.push_back({f.path(), f.noVideo ? ELeftOut::NoVideo : ELeftOut::Broken});
            continue;
        }
        good.push_back(&f);
    }

    // The files of one recording's channels: the recording is a video of the
    // catalog, the others are its channels.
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
        // A file taken for a channel by its name whose recording is not there
        // is a recording of its own after all, with a thumbnail like the others.
        if (f.likelyChannel && m_makeThumbnails)
            MakeThumbnail(f.path(), kThumbnailWidth, kThumbnailHeight);
        video->eChannel = pairing.channel[i];
        videoOf[i] = video.get();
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
    const int count = ScanFolders(QDir::cleanPath(m_root), listings);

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
        }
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
        MergeSegments();
        AssignBackPointers();
    }
    StartAddressWorker();
    if (m_progress)
        m_progress->FinishWhenShown();
    qCDebug(lcScan) << "scan of" << m_root << ":" << count << "videos," << m_stats.fromCache << "known,"
                    << m_stats.checked << "checked," << m_stats.broken << "broken," << m_stats.unreadable
                    << "unreadable," << m_stats.vanished << "vanished," << m_stats.skipped << "left out";
    return GetCount();
}

bool CXRKFileDetect::keepIfStillThere(SXRKVideoExtItem& video)
{
    const auto leaveOut = [this](const QString& path, EReadable readable) {
        const bool vanished = readable == EReadable::Vanished;
        ++(vanished ? m_stats.vanished : m_stats.unreadable);
        m_leftOut.push_back({path, vanished ? ELeftOut::Vanished : ELeftOut::Unreadable});
    };
    std::erase_if(video.vecChannels, [&](const SXRKChannelItem& channel) {
        const EReadable readable = probeReadable(channel.szPath.str());
        if (readable != EReadable::Yes)
            leaveOut(channel.szPath.str(), readable);
        return readable != EReadable::Yes;
    });
    const QString path = video.VideoPath();
    const EReadable readable = probeReadable(path);
    if (readable == EReadable::Yes)
        return true;
    leaveOut(path, readable);
    return false;
}

void CXRKFileDetect::MergeSegments() { mergeTouching(m_segments); }

void CXRKFileDetect::AssignBackPointers()
{
    for (SXRKSegmentExtItem& segment : m_segments)
        for (SXRKVideoExtItem* video : segment.vecVideo)
            video->pSegment = &segment;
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
            RetireAddressWorker();
            const std::vector<SXRKVideoExtItem*> videos = holder->vecVideo;
            video.gpsInfo.LoadMovFile(video.VideoPath()); // starts empty, also when the file is gone
            std::vector<SXRKSegmentExtItem> rebuilt;
            for (SXRKVideoExtItem* v : videos) {
                rebuilt.emplace_back(v);
                SummarizeTelemetry(*v, rebuilt.back());
            }
            mergeTouching(rebuilt);
            if (m_progress)
                m_progress->SetProgressPos(index);
            const auto at = m_segments.erase(holder);
            m_segments.insert(at, std::make_move_iterator(rebuilt.begin()), std::make_move_iterator(rebuilt.end()));
            AssignBackPointers();
            // The new drives and any the retired worker had not reached yet.
            StartAddressWorker(true);
        }
    }
    if (m_progress)
        m_progress->FinishWhenShown();
}

} // namespace wendax
