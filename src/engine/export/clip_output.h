#pragma once
// The clip's video file as it is written: the retimed samples go into
// appsrcs and on into the MP4 or QuickTime muxer, as they are (a copy) or
// decoded, drawn on and encoded anew (the overlay, whose uncoded sound is
// encoded to AAC with it). Tells how far the file is written.
#include "core/channel_layout.h"
#include "engine/export/clip_export_support.h"

#include <QSize>
#include <gst/audio/audio.h>
#include <gst/video/video.h>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace wendax {

class CGPSInfo;
class CSafeFileWriter;

class CClipOutput {
    Q_DECLARE_TR_FUNCTIONS(ClipExport)
public:
    // What the overlay draws: the telemetry's records of the seconds the
    // clip covers, record 0 being the drive's second `recordBase`.
    struct SOverlay {
        const CGPSInfo* telemetry = nullptr;
        double recordBase = 0;
        bool speedInMph = false;
    };
    struct SPlan {
        CapsRef video;   // the recording's streams
        CapsRef audio;   // null: no sound
        // The other cameras' video streams, laid out with `video` as the
        // main picture (the clip is then encoded anew); empty: `video` alone.
        std::vector<CapsRef> others;
        EChannelLayout layout = EChannelLayout::Inset;
        EInsetCorner corner = EInsetCorner::BottomRight;
        std::optional<SOverlay> overlay;
        GstClockTimeDiff start = 0; // drive time of the clip's 0
        GstClockTime length = 0;    // of the clip
        TagListPtr tags;            // the muxer's
    };

    // Writes to the writer's temporary; `progress` (may be empty) hears the
    // fraction written from the muxer's threads.
    CClipOutput(CSafeFileWriter& writer, const QString& target, std::function<void(double)> progress);
    ~CClipOutput();
    CClipOutput(const CClipOutput&) = delete;
    CClipOutput& operator=(const CClipOutput&) = delete;

    // Builds and starts the pipeline. False with the reason when the file
    // cannot carry the streams or an element is missing.
    bool Build(SPlan plan, QString& error);
    // True when the file takes the recording's sound (else it is left out).
    bool HasAudio() const { return m_audioSrc != nullptr; }
    // The layout of uncoded sound, cut to the sample; none for coded sound.
    std::optional<SClipRawSound> RawSound() const;

    // Hands a buffer on at its clip times (SClipFrameTimes: the decode time
    // counts for video only); `picture` is 0 for `video`, k for others[k - 1].
    GstFlowReturn Push(bool video, BufferPtr buffer, const SClipFrameTimes& times, std::size_t picture = 0);
    // False with the reason once writing failed.
    bool Poll(QString& error);
    // Ends both streams and waits until the file is written.
    bool Finish(const std::atomic<bool>& cancel, QString& error);
    // Stops at once (unblocks a push waiting for room).
    void Stop();

private:
    void watchMuxerInput(GstElement* from, bool video);
    void muxed(GstPad* pad, GstPadProbeInfo* info, bool video);
    static GstPadProbeReturn onDecodedFrame(GstPad*, GstPadProbeInfo* info, gpointer data);
    static GstPadProbeReturn onMuxedVideo(GstPad* pad, GstPadProbeInfo* info, gpointer data);
    static GstPadProbeReturn onMuxedAudio(GstPad* pad, GstPadProbeInfo* info, gpointer data);
    static GstPadProbeReturn onWritten(GstPad*, GstPadProbeInfo* info, gpointer data);
    static GstVideoOverlayComposition* onDraw(GstElement*, GstSample* sample, gpointer data);
    // The decoder of one picture's stream, whose frames go on to `to`.
    bool addDecoder(GstElement* from, GstElement* to, QString& error);
    // The pictures laid out into one: their decoders into a compositor.
    GstElement* addCompositor(QString& error);

    CSafeFileWriter& m_writer;
    QString m_target;
    std::function<void(double)> m_progress;
    SPlan m_plan;

    ElementRef m_pipeline;
    std::vector<GstElement*> m_videoSrcs; // owned by the pipeline; the main picture's first
    GstElement* m_audioSrc = nullptr;
    bool m_audioRaw = false;
    GstAudioInfo m_audioInfo{};
    // What the sources are fed: one segment that starts at kClipBase.
    GstSegment m_segment{};

    // How far into the clip the muxer has taken each stream (the time it
    // writes up to); a stream that ended counts as done.
    std::mutex m_mutex;
    GstClockTime m_muxedVideo = 0;
    GstClockTime m_muxedAudio = 0;
    bool m_audioMuxed = false; // the clip has sound
    double m_lastProgress = -1;
    guint64 m_written = 0; // bytes handed to the file (the muxer's own thread only)
    guint64 m_flushed = 0; // of which the disk was asked to take

    std::mutex m_overlayMutex;
    OverlayCompositionPtr m_lastOverlay;
    std::size_t m_lastRecord = std::size_t(-1);
    QSize m_lastSize;
};

} // namespace wendax
