#include "core/scan/address_worker.h"

#include "core/app_globals.h"
#include "core/reverse_geocoder.h"
#include "core/scan/card_scanner.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace wendax {

namespace {

// How long a new scan, a rescan or the scanner's end waits for a retired
// worker before leaving it to finish alone.
constexpr std::chrono::milliseconds kRetireWait{2000};

} // namespace

struct CAddressWorker::SJob {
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

CAddressWorker::~CAddressWorker() { Retire(); }

void CAddressWorker::SetGeocoder(ReverseGeocodeFn geocoder)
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
void CAddressWorker::Start(std::vector<SXRKSegmentExtItem>& segments, bool untitledOnly)
{
    if (!m_geocoder)
        return; // titles are not wanted (scripts); the player always sets a lookup
    struct Item {
        std::size_t index;
        std::int32_t startLon, startLat, endLon, endLat;
        QString fallback;
    };
    std::vector<Item> items;
    items.reserve(segments.size());
    for (std::size_t k = 0; k < segments.size(); ++k) {
        const SXRKSegmentExtItem& s = segments[k];
        if (untitledOnly && !s.szName.isEmpty())
            continue;
        items.push_back({k, s.nStartLon, s.nStartLat, s.nEndLon, s.nEndLat, s.vecVideo.front()->szName.str()});
    }
    if (items.empty())
        return;

    m_job = std::make_shared<SJob>();
    m_job->segments = &segments;
    m_thread = std::thread([job = m_job, items = std::move(items), geocoder = m_geocoder, notify = m_onSegmentNamed] {
        struct SEndMark {
            SJob& job;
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

void CAddressWorker::Retire()
{
    if (m_job) {
        m_job->retired = true; // lookups in flight give up
        const std::lock_guard lock(m_job->mutex);
        m_job->current = false;
    }
    const std::shared_ptr<SJob> job = std::move(m_job);
    if (!m_thread.joinable())
        return;
    // A lookup that watches the retirement flag ends within a fraction of a
    // second, and the worker is joined: nothing it holds outlives the
    // scanner. One that ignores the flag is left to finish alone after a
    // short wait (it no longer touches the catalog), so the user never waits
    // for a slow server. Called from the worker itself (its notification
    // started a scan), it cannot wait for itself.
    if (m_thread.get_id() != std::this_thread::get_id() && (!job || job->WaitForEnd(kRetireWait))) {
        m_thread.join();
        return;
    }
    qCDebug(lcScan) << "address worker left to finish its lookup alone";
    m_thread.detach();
}

void CAddressWorker::Wait()
{
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

QString CAddressWorker::SegmentName(const std::vector<SXRKSegmentExtItem>& segments, int index) const
{
    std::unique_lock<std::recursive_mutex> lock;
    if (m_job)
        lock = std::unique_lock(m_job->mutex);
    return index >= 0 && std::size_t(index) < segments.size() ? segments[std::size_t(index)].szName.str() : QString();
}

} // namespace wendax
