#pragma once
// The scanner's side of wendax-probe, the long-lived worker process beside
// the executable that gives a recording's broken-file verdict and writes its
// list thumbnail without a process start per file. The player never decodes
// a file of the card in its own process for a scan: a crash or a hang of the
// worker costs that one file (not broken, no thumbnail, as when cmd.sh or
// ffmpeg fail) and the worker is started again for the next.

#include "core/scan/video_tools.h"

#include <QString>
#include <sys/types.h>

namespace wendax {

class CProbeWorker {
public:
    // <helper folder>/wendax-probe, or empty when there is none (the scanner
    // then uses cmd.sh and ffmpeg).
    static QString ProgramPath();

    explicit CProbeWorker(QString program);
    ~CProbeWorker();
    CProbeWorker(const CProbeWorker&) = delete;
    CProbeWorker& operator=(const CProbeWorker&) = delete;

    struct SResult {
        EVideoCheck check = EVideoCheck::NoAnswer; // NoAnswer: the worker could not be started
        bool thumbnailWritten = false;
    };
    // Checks `video`; unless it is broken and when `thumbnailPath` is not
    // empty, the worker also writes its 80 x 60 first frame there (created or
    // truncated). Waits at most ExternalToolTimeout().
    SResult Probe(const QString& video, const QString& thumbnailPath);

    // Whether a worker process is running (tests).
    bool IsRunning() const { return m_pid > 0; }
    // Tells the worker to leave once it is done, without waiting for it (the
    // destructor waits): several workers then leave at the same time.
    void AskToLeave();

private:
    bool start();
    void stop(bool kill);

    QString m_program;
    pid_t m_pid = -1;
    int m_socket = -1;
    bool m_askedToLeave = false;
};

// Names what gives the scan's verdicts (the probe worker, else cmd.sh) with
// its size and time, so remembered verdicts are dropped when it changes.
QString ScanCheckerIdentity();

} // namespace wendax
