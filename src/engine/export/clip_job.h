#pragma once
// One export from start to end (ExportClip): the files staged, the look at
// the recordings taken or handed on, the span's telemetry, then for each
// video file each recording (with a laid-out clip: each camera's file of it
// at once) fed through its retiming into the output, and the files put in
// place together.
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
    using CVideoRetiming = CClipVideoRetiming<BufferPtr>;
    // One video file: the files of each picture it holds (the main one's
    // first), by recording.
    struct SVideoFile {
        CSafeFileWriter* writer = nullptr;
        QString target;
        std::vector<QStringList> pictures;
    };
    // One picture's stream into the output being written.
    struct SStream {
        CClipJob* job = nullptr;
        std::size_t picture = 0;
        std::optional<CVideoRetiming> retiming; // its streaming thread only
        GstClockTimeDiff offset = 0;            // drive time of the start of the recording it is fed
        // Per input file, under the job's mutex.
        GstClockTimeDiff zero = 0; // the input's stream time at the drive's 0 (see ReadClipSample)
        bool videoDone = false;
        bool audioDone = false;
    };

    SClipResult fail(SClipResult::EOutcome outcome, const QString& error);
    // The camera files a request names, checked to be there; empty when one is missing (`error` says which).
    std::optional<std::vector<SVideoFile>> videoFiles(std::vector<std::unique_ptr<CSafeFileWriter>>& writers, QString& error) const;
    std::shared_ptr<const CClipLook> look(const SClipRequest& span) const;
    void loadTelemetry(const std::vector<double>& durations, double videoStart);
    TagListPtr tags(const QString& target) const;
    // Writes one video file; Done, or why not.
    SClipResult writeVideo(const SVideoFile& file, std::size_t index, std::size_t count);
    bool feed(const std::vector<CClipInput*>& inputs, QString& error);
    GstFlowReturn onSample(GstAppSink* sink, SStream& stream, bool video);
    GstFlowReturn handOn(SStream& stream, GstSample* sample, bool video);
    GstFlowReturn pushVideo(SStream& stream, std::vector<CVideoRetiming::SOut> frames);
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

    // The video file being written.
    std::unique_ptr<CClipOutput> m_output;
    bool m_outputFailed = false;
    // Drive time: the video is fed from the key frame, the clip's 0 is the
    // key frame when copied and the start mark when encoded anew, and both
    // streams end at the end.
    SClipSpanTimes m_times;
    SClipSpanTimes m_firstTimes; // of the first video file, which the side files and the result follow
    std::vector<std::unique_ptr<SStream>> m_streams;
    std::mutex m_mutex;
};

} // namespace wendax
