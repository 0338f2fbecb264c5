#include "core/scan/scan_runner.h"

#include "core/app_globals.h"
#include "core/scan/card_scanner.h"
#include "core/scan/progress_protocol.h"

#include <atomic>

namespace wendax {

// The scanner's progress protocol, carried over to the runner's thread as
// queued calls. The runner is there for the whole run, so every range and
// position is shown; a window that comes late is the owner's affair.
class CScanRunner::CProgress final : public CProgressProtocol {
public:
    explicit CProgress(CScanRunner& runner) : m_runner(runner) {}

    // Set by Cancel for the run under way.
    std::atomic<bool> cancelled{false};

    bool Stopped() const { return cancelled || g_bAppClosing; }

protected:
    bool WindowExists() const override { return true; }
    void ShowRange(int upper, int lower) override
    {
        holdStop();
        const auto report = [runner = &m_runner, phase = ProgressPhase(), total = upper - lower] {
            emit runner->stageStarted(phase, total);
        };
        QMetaObject::invokeMethod(&m_runner, report, Qt::QueuedConnection);
    }
    void ShowPos(int pos) override
    {
        holdStop();
        QMetaObject::invokeMethod(&m_runner, [runner = &m_runner, pos] { emit runner->itemDone(pos); }, Qt::QueuedConnection);
    }
    void PostClose() override {}

private:
    // The scanner starts each run with a range, which clears bFinished: a
    // cancel (or the program's end) that came before it must hold all the
    // same. Every range and position passes here on the worker's thread.
    void holdStop()
    {
        if (Stopped()) {
            bFinished = true;
            bRangeSet = false;
        }
    }

    CScanRunner& m_runner;
};

CScanRunner::CScanRunner(CXRKFileDetect& scanner, QObject* parent)
    : QObject(parent), m_scanner(scanner), m_progress(std::make_unique<CProgress>(*this))
{
    m_scanner.SetProgress(m_progress.get());
}

CScanRunner::~CScanRunner()
{
    Cancel();
    // The worker ends after the file in hand; what it posted goes with this object.
    if (m_thread.joinable())
        m_thread.join();
    m_scanner.SetProgress(nullptr);
}

bool CScanRunner::StartScan()
{
    return start([this] { m_scanner.ScanAll(); });
}

bool CScanRunner::StartRescan(int index)
{
    if (m_running)
        return false;
    m_scanner.m_nCurrentIndex = index;
    return start([this] { m_scanner.RescanVideo(m_scanner.m_nCurrentIndex); });
}

bool CScanRunner::StartRefindEvents()
{
    return start([this] { m_scanner.RefindEvents(); });
}

void CScanRunner::Cancel()
{
    if (!m_running)
        return;
    m_progress->cancelled = true;
    m_progress->FinishProgress();
}

bool CScanRunner::start(std::function<void()> work)
{
    if (m_running)
        return false;
    m_running = true;
    m_progress->cancelled = false;
    m_thread = std::thread([this, work = std::move(work)] {
        work();
        QMetaObject::invokeMethod(this, &CScanRunner::onWorkEnded, Qt::QueuedConnection);
    });
    return true;
}

void CScanRunner::onWorkEnded()
{
    m_thread.join(); // it has posted this and only returns
    m_running = false;
    emit finished(m_scanner.GetCount(), m_progress->Stopped());
}

} // namespace wendax
