#pragma once
// The address worker: titles the drives of a scan with the street addresses
// of their start and end ("<start> to <end>"), one lookup after another on a
// thread of its own, while the user already works with the list.

#include "core/scan/recording_records.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace wendax {

struct SAddressInfo;

// Looks up the address of a point (millionths of a degree); true when a field
// was filled. The address worker calls it from its own thread.
using ReverseGeocodeFn = std::function<bool(std::int32_t lon, std::int32_t lat, SAddressInfo* out)>;
// The same with the worker's retirement flag: a lookup that watches it gives
// up as soon as it is set (a new scan, a rescan or the scanner's end), so the
// scanner never waits long for a retired worker.
using AbandonableGeocodeFn =
    std::function<bool(std::int32_t lon, std::int32_t lat, SAddressInfo* out, const std::atomic<bool>& retired)>;

class CAddressWorker {
public:
    CAddressWorker() = default;
    ~CAddressWorker();
    CAddressWorker(const CAddressWorker&) = delete;
    CAddressWorker& operator=(const CAddressWorker&) = delete;

    // Without a lookup no worker runs and drives keep empty titles.
    void SetGeocoder(ReverseGeocodeFn geocoder);
    void SetAbandonableGeocoder(AbandonableGeocodeFn geocoder) { m_geocoder = std::move(geocoder); }
    // Called on the worker's thread after each drive got its title, while
    // the scan that started the worker is still the current one (under the
    // worker's lock: it may read titles, but must not start a scan).
    void SetSegmentNamedCallback(std::function<void()> callback) { m_onSegmentNamed = std::move(callback); }

    // Titles `segments` (with `untitledOnly`, only those without a title
    // yet). The worker looks up a copy of the points and writes each title
    // into the vector, which must stay in place until Retire.
    void Start(std::vector<SXRKSegmentExtItem>& segments, bool untitledOnly);
    // Before the vector changes: no title lands any more. The worker is
    // joined, so nothing it holds outlives its owner; one whose lookup
    // ignores the retirement flag is left to finish alone after two seconds.
    void Retire();
    // Blocks until the worker has titled every drive.
    void Wait();
    // The title of drive `index`, read safely while the worker writes titles.
    QString SegmentName(const std::vector<SXRKSegmentExtItem>& segments, int index) const;

private:
    struct SJob;

    AbandonableGeocodeFn m_geocoder;
    std::function<void()> m_onSegmentNamed;
    // Shared with the worker: it writes a title and notifies only while its
    // scan is still the current one, under the job's lock.
    std::shared_ptr<SJob> m_job;
    std::thread m_thread;
};

} // namespace wendax
