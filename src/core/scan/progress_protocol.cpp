/*
 * Carries progress from the worker to a dialog window that may appear late or be cancelled midway.
 * SetProgressRange opens a run; the range calls after it respect bFinished, so they cannot revive
 * a finished one.
 */
#include "core/scan/progress_protocol.h"

#include <chrono>
#include <thread>

namespace wendax {

void CProgressProtocol::SetProgressPhase(const QString& text)
{
    const std::lock_guard lock(m_phaseMutex);
    m_phase = text;
}

QString CProgressProtocol::ProgressPhase() const
{
    const std::lock_guard lock(m_phaseMutex);
    return m_phase;
}

void CProgressProtocol::SetProgressRange(int upper, int lower)
{
    bFinished = false;
    m_requestedUpper = upper;
    if (!WindowExists())
        return;
    ShowRange(upper, lower);
    bRangeSet = true;
}

void CProgressProtocol::ChangeProgressRange(int upper, int lower)
{
    if (!bFinished)
        m_requestedUpper = upper;
    if (bFinished || !WindowExists())
        return;
    ShowRange(upper, lower);
    bRangeSet = true;
    // A cancel that came in meanwhile cleared the flag first; keep it cleared.
    if (bFinished)
        bRangeSet = false;
}

void CProgressProtocol::SetProgressPos(int i)
{
    if (WindowExists())
        ShowPos(i + 1);
}

void CProgressProtocol::FinishProgress()
{
    // bFinished goes first: ChangeProgressRange sets bRangeSet and then looks at bFinished, so
    // whichever thread is ahead, bRangeSet ends up false.
    bFinished = true;
    bRangeSet = false;
    PostClose();
}

void CProgressProtocol::RepeatRangeIfMissing(int upper, int lower)
{
    if (!bFinished && !bRangeSet)
        ChangeProgressRange(upper, lower);
}

void CProgressProtocol::FinishWhenShown()
{
    if (bFinished)
        return;
    while (!WindowExists()) {
        if (bFinished)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A cancel may have arrived during the last sleep, together with the window; this side then
    // posts no close.
    if (!bFinished)
        FinishProgress();
}

} // namespace wendax
