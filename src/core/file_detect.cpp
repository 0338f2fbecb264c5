#include "core/file_detect.h"

#include "core/app_globals.h"
#include "core/image_comment.h"
#include "core/media_utils.h"
#include "core/progress_protocol.h"
#include "core/recording_id.h"
#include "core/reverse_geocoder.h"
#include "core/telemetry_source.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace wendax {

Q_LOGGING_CATEGORY(lcScan, "wendax.scan", QtWarningMsg)

namespace {

constexpr int kThumbnailWidth = 80;
constexpr int kThumbnailHeight = 60;
// External checks are process starts that mostly wait on I/O; a few at once
// keep a large card fast without flooding a 2-core machine.
constexpr int kMaxParallelChecks = 4;
constexpr std::uint64_t kFileTimeEpochOffsetMs = 11644473600000ull; // 1601 → 1970

std::uint64_t toFileTime(const QDateTime& utc)
{
    const qint64 ms = utc.toMSecsSinceEpoch();
    return (std::uint64_t(ms) + kFileTimeEpochOffsetMs) * 10000ull;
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

// The child folder of `parent` named `name` without regard to case (the card
// may come from a file system that ignores case); the exact name when none.
QString childFolder(const QString& parent, const QString& name)
{
    const QDir dir(parent);
    const QStringList entries = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return dir.filePath(name);
}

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

} // namespace

QString SnapshotLabel(double seconds)
{
    const int s = TruncToInt32(seconds);
    if (s < 3600)
        return QString::asprintf("%02d:%02d", s / 60, s % 60);
    return QString::asprintf("%02d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60);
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
    video.fDistance = distance;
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
    std::mutex mutex;
    bool current = true; // false once the scan's segments are cleared
    std::vector<SXRKSegmentExtItem>* segments = nullptr;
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

// The worker works on a copy of what it needs (the four points and the
// fallback name of each segment), so it never reads the catalog. It writes a
// title only under the job's lock and only while its scan is current: a new
// scan, a rescan or the scanner's end retires it first.
void CXRKFileDetect::StartAddressWorker()
{
    if (!m_geocoder)
        return; // titles are not wanted (scripts); the player always sets a lookup
    struct Item {
        std::int32_t startLon, startLat, endLon, endLat;
        QString fallback;
    };
    std::vector<Item> items;
    items.reserve(m_segments.size());
    for (const SXRKSegmentExtItem& s : m_segments)
        items.push_back({s.nStartLon, s.nStartLat, s.nEndLon, s.nEndLat, s.vecVideo.front()->szName.str()});

    m_addressJob = std::make_shared<AddressJob>();
    m_addressJob->segments = &m_segments;
    m_addressThread = std::thread([job = m_addressJob, items = std::move(items), geocoder = m_geocoder,
                                   notify = m_onSegmentNamed] {
        for (std::size_t k = 0; k < items.size(); ++k) {
            if (g_bAppClosing)
                continue;
            const Item& item = items[k];
            QString title = item.fallback;
            if (item.startLon && item.startLat && item.endLon && item.endLat) {
                SAddressInfo start, end;
                const bool startFound = geocoder(item.startLon, item.startLat, &start);
                const bool endFound = geocoder(item.endLon, item.endLat, &end);
                if (startFound || endFound)
                    title = QCoreApplication::translate("CXRKFileDetect", "%1 to %2")
                                .arg(startFound ? AddressText(start) : item.fallback,
                                     endFound ? AddressText(end) : item.fallback);
            }
            {
                const std::lock_guard lock(job->mutex);
                if (!job->current)
                    return;
                if (k < job->segments->size())
                    (*job->segments)[k].szName = title;
            }
            if (notify)
                notify();
        }
    });
}

void CXRKFileDetect::RetireAddressWorker()
{
    if (m_addressJob) {
        const std::lock_guard lock(m_addressJob->mutex);
        m_addressJob->current = false;
    }
    m_addressJob.reset();
    // The worker no longer touches this scanner; let it finish its request alone.
    if (m_addressThread.joinable())
        m_addressThread.detach();
}

void CXRKFileDetect::WaitForAddressWorker()
{
    if (m_addressThread.joinable())
        m_addressThread.join();
}

QString CXRKFileDetect::GetSegmentName(int index) const
{
    std::unique_lock<std::mutex> lock;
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

struct CXRKFileDetect::FoundFile {
    QFileInfo info;
    SXRKExtItem* ext = nullptr;
    QString md5;
    bool broken = false;
};

int CXRKFileDetect::ScanFolder(const QString& folder, bool emergency)
{
    QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    std::vector<FoundFile> files;
    for (const QFileInfo& entry : entries) {
        if (entry.fileName().startsWith(u'.'))
            continue;
        SXRKExtItem* ext = FindExt(entry.suffix());
        if (!ext || entry.suffix().isEmpty())
            continue;
        files.push_back({entry, ext, {}, false});
    }

    // Identifier, broken-file check and thumbnail are independent per file;
    // the results are taken in listing order below.
    runBounded(int(files.size()), [&](int i) {
        FoundFile& f = files[std::size_t(i)];
        const QString path = f.info.filePath();
        f.md5 = ComputeRecordingId(path);
        f.broken = IsVideoBroken(path);
        if (!f.broken && m_makeThumbnails)
            MakeThumbnail(path, kThumbnailWidth, kThumbnailHeight);
    });

    int added = 0;
    for (FoundFile& f : files) {
        if (f.broken) {
            qCDebug(lcScan) << "skipping broken" << f.info.filePath();
            continue;
        }
        const QString name = f.info.completeBaseName();
        const bool isEmergency = emergency || name.startsWith(u"EMA");
        auto video = std::make_unique<SXRKVideoExtItem>(f.ext, QDir::cleanPath(folder), name, f.md5, isEmergency);
        video->szDiskExt = f.info.suffix();
        FindSnapshots(*video);
        video->ftLastWrite = toFileTime(f.info.lastModified().toUTC());
        m_found.push_back(std::move(video));
        ++added;
    }
    return added;
}

int CXRKFileDetect::FindSnapshots(SXRKVideoExtItem& video)
{
    const QString setting = QDir::fromNativeSeparators(m_snapshotFolder);
    const QString folder = QDir::isAbsolutePath(setting) ? setting : video.szFolder.str() + u'/' + setting;
    const QString prefix = video.szFileName.str() + u'_';
    const QDir dir(folder);
    // By name, as the card's own file system lists them: the zero-padded
    // milliseconds put the snapshots in time order.
    const QFileInfoList entries = dir.entryInfoList({prefix + QStringLiteral("*.jpg")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (ReadImageComment(entry.filePath()) != video.szMD5.str())
            continue;
        // Milliseconds after "<name>_": at most nine digits count.
        const QByteArray digits = entry.completeBaseName().mid(prefix.size()).toLatin1();
        int ms = 0;
        std::sscanf(digits.constData(), "%9d", &ms); // NOLINT(cert-err34-c): no digits leaves 0
        const double seconds = ms / 1000.0;
        video.vecImage.emplace_back(&video, dir.filePath(entry.fileName()), SnapshotLabel(seconds), seconds);
    }
    return int(video.vecImage.size());
}

int CXRKFileDetect::ScanAll()
{
    const QString rec = childFolder(m_root, QStringLiteral("REC"));
    const QString emc = childFolder(m_root, QStringLiteral("EMC"));
    ClearCatalog();

    int count = ScanFolder(emc, true);
    count += ScanFolder(m_root, false);
    count += ScanFolder(rec, false);

    m_sorted.reserve(m_found.size());
    for (const auto& video : m_found)
        m_sorted.push_back(video.get());
    SortVideosByTime(m_sorted);

    if (m_progress)
        m_progress->SetProgressRange(count, 0);
    bool sideFileLoaded = false;
    m_segments.reserve(m_sorted.size());
    for (int j = 0; j < count; ++j) {
        if (m_progress)
            m_progress->RepeatRangeIfMissing(count, 0);
        SXRKVideoExtItem& video = *m_sorted[std::size_t(j)];
        SXRKSegmentExtItem segment(&video);
        const QString side = FindSideFile(video.szFolder, video.szFileName);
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

    if (sideFileLoaded) {
        MergeSegments();
        AssignBackPointers();
    }
    StartAddressWorker();
    if (m_progress)
        m_progress->FinishWhenShown();
    return count;
}

void CXRKFileDetect::MergeSegments()
{
    for (std::size_t k = 0; k < m_segments.size(); ++k) {
        for (std::size_t l = k + 1; l < m_segments.size();) {
            if (m_segments[k].TryMerge(m_segments[l]))
                m_segments.erase(m_segments.begin() + std::ptrdiff_t(l));
            else
                ++l;
        }
    }
}

void CXRKFileDetect::AssignBackPointers()
{
    for (SXRKSegmentExtItem& segment : m_segments)
        for (SXRKVideoExtItem* video : segment.vecVideo)
            video->pSegment = &segment;
}

void CXRKFileDetect::RescanVideo(int index)
{
    if (m_progress) {
        m_progress->SetProgressRange(0, 0);
        m_progress->RepeatRangeIfMissing(0, 0);
    }
    // The caller keeps the index below both counts; a stale one changes nothing.
    // Segments and videos correspond one to one only when no drive was merged;
    // otherwise the segment at `index` is another video's, so the one made
    // of this video alone is rewritten.
    std::size_t target = std::size_t(index);
    if (index >= 0 && index < GetCount()) {
        const SXRKVideoExtItem* wanted = m_sorted[std::size_t(index)];
        for (std::size_t s = 0; s < m_segments.size(); ++s)
            if (m_segments[s].vecVideo.size() == 1 && m_segments[s].vecVideo.front() == wanted)
                target = s;
    }
    if (index >= 0 && index < GetCount() && target < m_segments.size()) {
        SXRKVideoExtItem& video = *m_sorted[std::size_t(index)];
        SXRKSegmentExtItem segment(&video);
        video.gpsInfo.LoadMovFile(video.VideoPath());
        SummarizeTelemetry(video, segment);
        if (m_progress)
            m_progress->SetProgressPos(index);
        {
            std::unique_lock<std::mutex> lock;
            if (m_addressJob)
                lock = std::unique_lock(m_addressJob->mutex);
            m_segments[target] = segment;
        }
        AssignBackPointers();
    }
    if (m_progress)
        m_progress->FinishWhenShown();
}

} // namespace wendax
