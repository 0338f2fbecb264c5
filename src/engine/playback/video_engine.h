#pragma once
// The video engine: plays one recording at a time through a GStreamer
// pipeline and draws the picture into a window the playback panel supplies.
// cVideo owns the pipeline and builds it either by hand from named elements
// (OpenManual) or through playbin (OpenAuto); the variants cVideo7 and cVideo9
// add the video renderer and what needs it (placing, repainting, grabbing).
//
// A cVideo is driven by one thread at a time: the player's engine thread
// (CPlaybackEngine), or a command-line tool's own. Its waits (probe, preroll,
// seeks) happen there. FrameOnScreen, CurrentFrame and Repaint of the frame-
// handing renderer may be called from any thread. The renderers' frame
// callbacks run on GStreamer's streaming threads.

#include "core/files/snapshot_files.h"
#include "engine/gst_support.h"
#include "engine/playback/graph_registry.h"
#include "engine/playback/video_filters.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <qwindowdefs.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace wendax {

// How a seek lands: on the exact time (decoding from the key frame before
// it), or on the nearest key frame, which is fast enough to follow a drag.
enum class ESeekMode { Exact, KeyFrame };

// The flags of a flushing seek that lands as `mode` says, on a recording
// whose demuxer can or cannot land on a key frame (SRecordingTimeline): on
// one that cannot, a key-frame seek is an exact one.
GstSeekFlags SeekFlags(ESeekMode mode, bool keyFrameSeeks);

class cVideo {
public:
    cVideo();
    virtual ~cVideo();
    cVideo(const cVideo&) = delete;
    cVideo& operator=(const cVideo&) = delete;

    // Slot 1 and 2: the two ways of building a pipeline. The base only
    // prepares an empty pipeline; the variants build and preroll it and
    // answer true only when the picture is ready to play (duration known).
    virtual bool OpenManual(const QString& path, WId window, const QRect& videoRect);
    virtual bool OpenAuto(const QString& path, WId window, const QRect& videoRect);
    virtual void Close();
    virtual void SetVideoRect(const QRect& rect);
    // Native size of the video; leaves the outputs alone when there is no renderer.
    virtual void GetVideoSize(int& width, int& height);
    // Called from the paint handler of the video window.
    virtual void Repaint(QPainter* painter);
    // The frame on screen for a renderer that hands frames to the program
    // (null otherwise, and before the first frame).
    virtual QImage CurrentFrame() const { return {}; }
    // Called on a streaming thread after each new frame of such a renderer;
    // the receiver must bring the news to its own thread (never touch widgets
    // from there). Renderers that draw into the window never call it.
    virtual void SetRepaintCallback(std::function<void()> callback) { (void)callback; }
    // True when the renderer draws straight into the native window given at
    // the open (the caller then keeps that window where the video goes).
    virtual bool DrawsIntoWindow() const { return false; }
    // The frame on screen and the time of that frame in the recording, in
    // seconds from its first frame; false before the first frame. Either
    // output may be null. Safe from any thread.
    bool FrameOnScreen(QImage* image, double* seconds) const;

    // The other camera channels of the recording the next open plays
    // alongside it (rear, interior), in the order the panel shows them. Each
    // runs on the main pipeline's clock; one that does not play is left out
    // and the main file plays alone.
    void SetChannelPaths(const QStringList& paths) { m_channelPaths = paths; }
    // The frame on screen of channel `index` (as given to SetChannelPaths)
    // and its time; false for a channel that is not playing. Any thread.
    bool ChannelFrame(int index, QImage* image, double* seconds) const;
    // Called on a streaming thread after each new frame of a channel.
    void SetChannelFrameCallback(std::function<void()> callback);

    // Receives the errors an open tells the user of (area Playback, the
    // texts of the boxes captioned "Error"); without one they are only
    // logged. Called on the thread that drives the engine.
    void SetMessageSink(std::function<void(const SError& error)> sink) { m_messageSink = std::move(sink); }
    // Called on a streaming thread when the pipeline posts an error or the
    // end of the stream, so that the driving thread can read the bus now
    // (DrainBus) instead of at its next call. Set it before opening.
    void SetBusNotify(std::function<void()> notify) { m_busNotify = std::move(notify); }
    // Reads what the pipeline has posted: the end of the stream, errors.
    void DrainBus();
    // The pipeline's last error (area Playback; empty when none): why in
    // GStreamer's words, the element and its debug text as the detail.
    const SError& LastError() const { return m_lastError; }

    bool IsOpen() const;
    // The end of the stream was reached: the position reads as the duration
    // until the next seek, rate change or open.
    bool IsAtEnd() const { return m_atEnd; }
    // The pipeline reported an error while playing; the picture stopped. The
    // state stays until the next open or Close.
    bool HasFailed() const { return m_failed; }
    HRESULT Play();
    void Pause();
    void GetDuration(double& seconds);
    // The time of the frame on screen (the duration at the end); while no
    // frame was shown yet, the pipeline's position.
    void GetPosition(double& seconds);
    // Seeks and waits until the new frame is ready (exactly there, or on the
    // nearest key frame). At the duration or beyond: the last frame, and the
    // end is reached.
    void SetPosition(double seconds, ESeekMode mode = ESeekMode::Exact);
    // Hundredths of a decibel, -10000 (silence) to 0 (full).
    void SetVolume(long volume);
    double GetRate();
    bool SetRate(double rate);

    HRESULT BuildGraph(const QString& path);
    // Connects an output pin of `from` (the one named `pinName`, else the
    // first output) to the first input of `to`, directly.
    HRESULT ConnectFilters(CFilter* from, CFilter* to, const QString& pinName = {});

    // Converts a grabbed BMP into a JPEG beside it; `path` becomes the JPEG's path.
    static void SaveBmpAsJpeg(QString& path);
    // Writes a copy of the JPEG at `path` with `identifier` in its EXIF user
    // comment, and the snapshot's times (DateTimeOriginal, the fix's GPS date
    // and time) when they are valid; `path` becomes the copy's path.
    static void WriteIdentifierJpeg(QString& path, const QString& identifier, const SSnapshotTimes& times = {});

    // Which streams the decoder elements take. Without this the manual build
    // reads the decoder keys anew each time (ReadDecoderSettings), so a
    // changed setting or a re-registration between two attempts counts.
    void SetDecoderSettings(const SDecoderSettings& settings) { m_decoderOverride = settings; }
    // The settings the last manual build used.
    const SDecoderSettings& DecoderSettingsUsed() const { return m_decoderSettings; }
    // The element factories behind the named elements.
    void SetEngineElements(const SEngineElements& elements) { m_elements = elements; }
    // False: sound goes to a clocked fakesink even when a device exists.
    void SetSoundDevice(bool enabled) { m_soundDevice = enabled; }
    // Folder whose codec/ subfolder may hold plugin files (default: the program's helper folder).
    void SetHelperFolder(const QString& folder) { m_helperFolder = folder; }

    // Bounds the waits of the opens that follow (probe, preroll) so that
    // a file that cannot play does not hold the window for long; Forever
    // lifts the bound. The open sequence sets it for all of its attempts.
    void SetOpenDeadline(QDeadlineTimer deadline) { m_openDeadline = deadline; }

    // Names of the elements directly in the pipeline (empty without one).
    QStringList GraphElementNames() const;
    // True when the pipeline was built by playbin.
    bool IsAutomatic() const { return m_automatic; }
    bool HasLoadedModules() const;
    // The pipeline itself, for inspection (null without one).
    GstElement* Pipeline() const { return pGraph.get(); }

protected:
    struct FilterModule {
        std::vector<GstRef<GstPlugin>> plugins;
        bool loaded() const { return !plugins.empty(); }
    };

    // Preparing a pipeline (empty) for the manual or the automatic way.
    bool PrepareManual(WId window);
    bool PrepareAuto(WId window);
    // The variant's video sink; null when it cannot draw here.
    virtual ElementRef CreateVideoSink() { return {}; }
    // The frame the sink shows and its time on the pipeline's stream (see
    // FrameOnScreen); any thread.
    virtual bool ShownFrame(QImage* image, double* streamSeconds) const
    {
        (void)image;
        (void)streamSeconds;
        return false;
    }
    // With channels playing beside it the main picture, too, drops a frame
    // that comes too late instead of falling behind the clock they share.
    virtual void KeepVideoSinkOnClock() {}
    // Puts the variant's renderer under `name` into the pipeline.
    bool SetupRenderer(const QString& name);
    // Builds, prerolls and answers; a failure leaves nothing behind.
    bool OpenVariant(bool manual, const QString& path, WId window, const QRect& rect, const QString& rendererName);
    bool RenderFile(const QString& path);
    bool Preroll();
    void ShowMessage(const QString& text);
    void WatchBus();
    static GstBusSyncReply OnBusSync(GstBus* bus, GstMessage* message, gpointer self);
    void HandleBusMessage(GstMessage* message);
    void PruneUnconnected();
    void LoadModule(const QString& relativeFolder, FilterModule& module);
    HRESULT ConnectDirect(CFilter& from, const SPinInfo& out, CFilter& to, const SPinInfo& in);
    QString DumpName() const;
    // Where the last frame starts in a recording of `duration` seconds.
    double LastFrameStart(double duration) const;
    // Reads the timeline of the recording just prerolled and puts its first
    // frame on screen when the preroll showed none.
    void ReadTimeline(const QString& path);
    // The pipeline's own position in the recording (0 when it cannot tell).
    double PipelinePosition() const;
    // An exact seek forward from the still picture on screen by decoding on
    // from it, when no key frame lies on the way (the decoder's watch knows);
    // false when a seek must do it (also after a step that did not finish:
    // the seek's flush sets every sink right again).
    bool DecodeOnTo(double seconds);

    ElementRef pGraph;
    std::unique_ptr<CRendererFilter> pVideoRenderer;
    std::unique_ptr<CRendererFilter> pAudioRenderer;
    std::unique_ptr<CSourceFilter> pSource;
    std::unique_ptr<CSplitterFilter> pLavSplitter;
    std::unique_ptr<CSplitterFilter> pHaaliSplitter;
    CSplitterFilter* pSplitter = nullptr;
    std::unique_ptr<CDecoderFilter> pVideoDecoder;
    std::unique_ptr<CDecoderFilter> pAudioDecoder;
    WId hNotifyWnd = 0;
    FilterModule hFfdshowModule;
    FilterModule hLavModule;
    FilterModule hSplitterModule;
    GstRef<GstBus> pMediaEvent;
    GstElement* pBasicAudio = nullptr; // volume element inside the sound output (owned by it)

    SDecoderSettings m_decoderSettings;
    std::optional<SDecoderSettings> m_decoderOverride;
    SEngineElements m_elements;
    QString m_helperFolder;
    double m_rate = 1.0;
    // The open recording's timeline (ReadRecordingTimeline): the stream
    // time of its first frame, read by the frame readers on any thread,
    // and its length.
    std::atomic<GstClockTime> m_origin{0};
    double m_duration = 0;
    bool m_keyFrameSeeks = true;
    bool m_automatic = false;
    bool m_soundDevice = true;
    // What an open may still wait, at most `limit`.
    GstClockTime openWait(GstClockTime limit) const;

    QDeadlineTimer m_openDeadline{QDeadlineTimer::Forever};
    // The channels: opened after the main file, following its every move.
    void OpenChannels();
    void CloseChannels();
    // Each playing channel takes the main pipeline's clock and base time.
    void FollowChannels();
    bool MainIsPlaying() const;
    // Moves the channels to `seconds`; with `resume` the main file, paused
    // for the move, plays again and the channels follow it.
    void SeekChannels(double seconds, bool resume, ESeekMode mode = ESeekMode::Exact);
    QStringList m_channelPaths;
    mutable std::mutex m_channelMutex; // guards the list (readers on other threads), not the players
    std::vector<std::shared_ptr<class CChannelPlayer>> m_channels; // null where one did not open
    std::function<void()> m_channelFrameCallback;

    bool m_atEnd = false;
    bool m_failed = false;
    SError m_lastError;
    std::function<void(const SError&)> m_messageSink;
    std::function<void()> m_busNotify;
    // The end of the stream and errors, taken off the bus by its sync
    // handler so that they are queued before the driving thread is woken.
    std::mutex m_busMutex;
    std::deque<MessagePtr> m_busQueue;
};

} // namespace wendax
