#pragma once
// One export from start to end (ExportClip): the three files staged, the
// look at the recordings taken or handed on, the span's telemetry, then
// each recording fed through its retiming into the output, and the files
// put in place together.
#include "core/telemetry/gps_info.h"
#include "engine/export/clip_export.h"
#include "engine/export/clip_input.h"
#include "engine/export/clip_output.h"
#include "engine/export/clip_retiming.h"

#include <QDateTime>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace wendax {

class CClipJob {
    Q_DECLARE_TR_FUNCTIONS(ClipExport)
public:
    CClipJob(const SClipRequest& request, const std::atomic<bool>& cancel, const std::function<void(double)>& progress);

    SClipResult Run();

private:
    SClipResult fail(SClipResult::EOutcome outcome, const QString& error);
    std::shared_ptr<const CClipLook> look() const;
    void loadTelemetry(const std::vector<double>& durations, double videoStart);
    TagListPtr tags() const;
    bool feed(CClipInput& input, GstClockTimeDiff offset, QString& error);
    GstFlowReturn onSample(GstAppSink* sink, bool video);
    GstFlowReturn handOn(GstSample* sample, bool video);
    using CVideoRetiming = CClipVideoRetiming<BufferPtr>;
    GstFlowReturn pushVideo(std::vector<CVideoRetiming::SOut> frames);
    // The drive's start as the camera's clock reads it, taken as UTC (no time zone is applied anywhere).
    QDateTime driveStartClock() const { return QDateTime(m_driveStart.date(), m_driveStart.time(), Qt::UTC); }

    const SClipRequest& m_request;
    const std::atomic<bool>& m_cancel;
    std::function<void(double)> m_progress;

    SClipFiles m_files;
    CGPSInfo m_span;          // records of the seconds the video covers, from 0
    QByteArray m_spanNmea;    // the same seconds as a side file
    double m_recordBase = 0;  // drive second of record 0
    QDateTime m_driveStart;   // camera clock
    std::unique_ptr<CClipOutput> m_output;
    bool m_outputFailed = false;

    // Drive time: the video is fed from the key frame, the clip's 0 is the
    // key frame when copied and the start mark when encoded anew, and both
    // streams end at the end.
    SClipSpanTimes m_times;
    std::optional<CVideoRetiming> m_video; // the video's thread only

    // Per input file, written by the streaming threads.
    std::mutex m_mutex;
    GstClockTimeDiff m_zero = 0; // the input's stream time at the drive's 0 (see ReadClipSample)
    bool m_videoDone = false;
    bool m_audioDone = false;
};

} // namespace wendax
