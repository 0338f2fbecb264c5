#pragma once
// The hand-over between a scan worker and the modal progress dialog that the
// user-interface thread shows while the worker runs.
//
// The worker calls the three operations from its own thread; the dialog's
// window may not exist yet when it starts, so the worker repeats the range
// until it lands and waits for the window before finishing. Cancel (from the
// user-interface thread) and the worker's finish both set bFinished; each
// flag is written by one side and polled by the other, hence atomics.

#include <QString>

#include <atomic>
#include <mutex>

namespace wendax {

class CProgressProtocol {
public:
    virtual ~CProgressProtocol() = default;

    // Starts a run: clears bFinished; when the window exists, shows the range
    // ("lower/upper") and sets bRangeSet. Call it once, first thing in a run:
    // it is what undoes the previous run's finish, so a later call would undo
    // a cancel as well.
    void SetProgressRange(int upper, int lower);
    // Within a run: shows a new range (the next phase of the work) when the
    // window exists. Never clears bFinished and does nothing once the run is
    // finished or cancelled.
    void ChangeProgressRange(int upper, int lower);
    // When the window exists, shows position i + 1 of the range.
    void SetProgressPos(int i);
    // Sets bFinished, clears bRangeSet and asks the dialog to close itself
    // (on its own thread, with the OK result).
    void FinishProgress();

    // Worker side, end of a run: unless cancelled, waits for the window in
    // 100 ms steps (giving up as soon as bFinished is set), then finishes.
    void FinishWhenShown();
    // Worker side: sets the range again while it has not landed (window still
    // missing) and the run was not finished or cancelled; never undoes a cancel.
    void RepeatRangeIfMissing(int upper, int lower);

    // What the run is doing now ("Checking recordings"), for the dialog's
    // label; kept for a window that appears later. Any thread.
    void SetProgressPhase(const QString& text);
    QString ProgressPhase() const;
    // The upper end of the last range the worker asked for, also when it did
    // not reach a window that did not exist yet.
    int RequestedUpper() const { return m_requestedUpper; }

    std::atomic<bool> bFinished{false};
    std::atomic<bool> bRangeSet{false};

protected:
    // Implemented by the dialog; called on the worker's thread.
    virtual bool WindowExists() const = 0;
    virtual void ShowRange(int upper, int lower) = 0;
    virtual void ShowPos(int pos) = 0;
    virtual void PostClose() = 0;

private:
    std::atomic<int> m_requestedUpper{0};
    mutable std::mutex m_phaseMutex;
    QString m_phase;
};

} // namespace wendax
