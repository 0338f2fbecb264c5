#pragma once
// CScanRunner: runs the scanner's long work, the full scan of a source
// (ScanAll) or the rebuilding of one recording's drive from the telemetry in
// its container (RescanVideo), on a thread of its own, and reports on the
// thread that made the runner: what the work does and how far it is, then
// its end, once per start. A cancel stops the work at its next check; what
// was read by then stays in the catalog and the end is still reported. So
// does the program's end (g_bAppClosing), for a run it finds under way.
//
// From a start until `finished` the catalog is the worker's: the owner reads
// and changes nothing of the scanner meanwhile. Destroying the runner
// cancels a run and waits for the file in hand, so the scanner may go right
// after it; nothing is reported once the runner is gone.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <thread>

namespace wendax {

class CXRKFileDetect;

class CScanRunner : public QObject {
    Q_OBJECT
public:
    // Reports the scanner's progress from now on; the scanner outlives the runner.
    explicit CScanRunner(CXRKFileDetect& scanner, QObject* parent = nullptr);
    ~CScanRunner() override;
    CScanRunner(const CScanRunner&) = delete;
    CScanRunner& operator=(const CScanRunner&) = delete;

    // A full scan of the scanner's root path. False, and nothing started,
    // while a run is under way.
    bool StartScan();
    // The drive of sorted video `index` rebuilt from the video's container.
    bool StartRescan(int index);
    // Every drive's events found again with the scanner's thresholds.
    bool StartRefindEvents();
    // The run stops at its next check (a scan between two files); `finished`
    // still comes, with what was read by then in the catalog.
    void Cancel();
    // From a start until `finished` is emitted.
    bool IsRunning() const { return m_running; }

signals:
    // A stage of the run begins: `phase` says what it does ("Checking
    // recordings"), over `total` items (0 when it does not count them).
    void stageStarted(const QString& phase, int total);
    // Item `position` (counted from 1) of the stage is done. A stage without
    // a count names the recording it works on (its place among the sorted
    // videos).
    void itemDone(int position);
    // The run has ended and the catalog is the owner's again: the videos in
    // it, and whether a cancel (or the program's end) came before the end.
    void finished(int videos, bool cancelled);

private:
    class CProgress;

    bool start(std::function<void()> work);
    void onWorkEnded();

    CXRKFileDetect& m_scanner;
    std::unique_ptr<CProgress> m_progress;
    std::thread m_thread;
    bool m_running = false;
};

} // namespace wendax
