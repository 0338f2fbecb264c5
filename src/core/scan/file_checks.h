#pragma once
// The checks the scanner makes of each video file it lists: whether the file
// is still there to be read, its verdict (broken or not) and its list
// thumbnail, a few files at a time.

#include <QString>
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace wendax {

class CProbeWorker;

// Size of the list thumbnails.
inline constexpr int kThumbnailWidth = 80;
inline constexpr int kThumbnailHeight = 60;

// External checks are process starts that mostly wait on I/O; a few at once
// keep a large card fast without flooding a 2-core machine.
inline constexpr int kMaxParallelChecks = 4;

// Runs job(i) for i in [0, count) on a few threads; returns when all are
// done. The caller takes the results in listing order, so parallel work
// gives the sequential answer.
template <typename Job>
void RunBounded(int count, Job job)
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

enum class EReadable { Yes, Vanished, No };

// Whether the file at `path` can be read as a regular file now. O_NONBLOCK:
// a FIFO put in its place since the listing must not hold the scan.
EReadable ProbeReadable(const QString& path);

// A listed file, opened once for its check and held open through it. The
// open tells whether it can still be read (as ProbeReadable); the file held
// then tells whether it was deleted during the check without opening the
// name again.
class CHeldFile {
public:
    explicit CHeldFile(QString path);
    ~CHeldFile();
    CHeldFile(const CHeldFile&) = delete;
    CHeldFile& operator=(const CHeldFile&) = delete;

    EReadable Readable() const { return m_readable; }
    // After the work on it: Yes while the file opened still has its name,
    // else what the path holds now (nothing, or something else put there).
    EReadable StillReadable() const;

private:
    QString m_path;
    int m_fd = -1;
    EReadable m_readable = EReadable::No;
};

// Probe workers for the scan's threads: each job borrows one and gives it
// back, so there are never more workers than threads, each started once.
class CProbePool {
public:
    explicit CProbePool(QString program);
    ~CProbePool();
    bool Available() const { return !m_program.isEmpty(); }
    std::unique_ptr<CProbeWorker> Take();
    void Give(std::unique_ptr<CProbeWorker> worker);

private:
    QString m_program;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<CProbeWorker>> m_idle;
};

// The verdict on one video file: from the scan cache, or checked now.
struct SFileVerdict {
    bool known = false; // there, from the cache or checked now
    bool checkedNow = false; // checked by this scan (for the cache)
    bool broken = false;
    bool noVideo = false; // broken in that it lists no video
};

// The verdict (unless known) and the thumbnail `picture` (unless empty or
// already there) of the video at `path`: through a probe worker when there
// is one, else cmd.sh and ffmpeg.
void CheckAndMakeThumbnail(const QString& path, const QString& picture, CProbePool& probes, SFileVerdict& verdict);

} // namespace wendax
