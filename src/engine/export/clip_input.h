#pragma once
// One recording as the clip export reads it: demuxed into its first video
// and first sound stream, each through its parser into an appsink whose
// samples the export retimes and passes on. Its times are the recording's
// own, from its first frame (ReadRecordingTimeline).
#include "engine/export/clip_export_support.h"
#include "engine/playback/recording_timeline.h"

#include <gst/app/gstappsink.h>
#include <atomic>
#include <optional>
#include <vector>

namespace wendax {

// One frame or block of sound as the export reads it: its data and its
// times on a timeline of the reader's (see ReadClipSample).
struct SClipSample {
    GstBuffer* buffer = nullptr; // owned by the sample it was read from
    GstClockTimeDiff pts = 0;
    GstClockTimeDiff dts = 0;    // the PTS when the stream has no decode times
    bool key = false;
};

// `zero` is the stream time the reader's timeline counts as 0: the
// recording's first frame (SRecordingTimeline::origin) for the recording's
// own time, that less the recording's place in the drive for drive time.
std::optional<SClipSample> ReadClipSample(GstSample* sample, GstClockTimeDiff zero);

// A sample of an appsink to keep: the sink reuses the one it hands out and
// would change it under a holder's feet.
inline SamplePtr OwnClipSample(GstSample* sample) { return SamplePtr(gst_sample_copy(sample)); }

class CClipInput {
    Q_DECLARE_TR_FUNCTIONS(ClipExport)
public:
    explicit CClipInput(const QString& path) : m_path(path) {}
    ~CClipInput();
    CClipInput(const CClipInput&) = delete;
    CClipInput& operator=(const CClipInput&) = delete;

    // Builds, prerolls and (when `seekTo` is given, in seconds of this
    // recording) seeks to the key frame at or before it. False with the
    // reason when the file cannot be read.
    bool Open(const std::atomic<bool>& cancel, QString& error, std::optional<GstClockTime> seekTo);

    // Plays the video on from where Open left it to find the last key frame
    // at or before `time`: where a copy must start. False when cancelled.
    bool FindKeyFrame(GstClockTime time, const std::atomic<bool>& cancel);
    // Back to where Open left the input, in the same pipeline, to be fed
    // from there. False with the reason when it cannot seek.
    bool Rewind(const std::atomic<bool>& cancel, QString& error);

    // The samples Open took out of a sink, to be handed on before any other.
    std::vector<SamplePtr> TakeHeld(bool video);

    const QString& Path() const { return m_path; }
    GstElement* Pipeline() const { return m_pipeline.get(); }
    GstAppSink* VideoSink() const { return GST_APP_SINK(m_video.get()); }
    GstAppSink* AudioSink() const { return m_audio ? GST_APP_SINK(m_audio.get()) : nullptr; }
    CapsRef VideoCaps() const { return sinkCaps(m_video.get()); }
    CapsRef AudioCaps() const { return m_audio ? sinkCaps(m_audio.get()) : CapsRef(); }
    const SRecordingTimeline& Timeline() const { return m_timeline; }
    // From the first frame to the end.
    GstClockTime Duration() const { return m_timeline.duration; }
    // The stream time of the first frame: the recording's 0.
    GstClockTimeDiff Origin() const { return GstClockTimeDiff(m_timeline.origin); }
    // The first frame Open found, or after FindKeyFrame the key frame a
    // copy starts at: its display time in the recording.
    GstClockTimeDiff First() const { return m_first; }

private:
    static CapsRef sinkCaps(GstElement* sink);
    bool startAt(const std::atomic<bool>& cancel, QString& error, bool moved);
    bool takeFirst();
    bool waitPrerolled(const std::atomic<bool>& cancel, QString& error);
    static void padAdded(GstElement*, GstPad* pad, gpointer data);

    QString m_path;
    ElementRef m_pipeline;
    ElementRef m_video;
    ElementRef m_audio;
    std::atomic<bool> m_noMorePads{false};
    SRecordingTimeline m_timeline;
    GstClockTime m_start = 0; // where Open went: the key frame at or before it
    GstClockTimeDiff m_first = 0;
    std::vector<SamplePtr> m_heldVideo;
    std::vector<SamplePtr> m_heldAudio;
};

} // namespace wendax
