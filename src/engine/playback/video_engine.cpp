#include "engine/playback/video_engine.h"

#include "core/files/file_name.h"
#include "core/files/folders.h"
#include "engine/playback/channel_player.h"
#include "engine/playback/decoder_settings.h"
#include "engine/playback/recording_timeline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include <unistd.h>

namespace wendax {

namespace {

// Long enough for a slow machine to preroll a large file, short enough that
// a stuck pipeline does not hang the program.
constexpr GstClockTime kPrerollTimeout = 20 * GST_SECOND;
constexpr GstClockTime kSeekTimeout = 10 * GST_SECOND;

// A demuxer that paused its reading task before it made a single pad has
// given up on the file. Its error does not always reach the bus: a bin that
// plugs elements by trial drops an element's errors while it starts it, and
// a demuxer reading on its own thread may fail within that time.
bool demuxerGaveUp(GstElement* pipeline)
{
    if (!pipeline || !GST_IS_BIN(pipeline))
        return false;
    bool gaveUp = false;
    ForEachElement(gst_bin_iterate_recurse(GST_BIN(pipeline)), [&gaveUp](GstElement* element) {
        GstElementFactory* factory = gst_element_get_factory(element);
        const gchar* klass =
            factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS) : nullptr;
        if (klass && std::strstr(klass, "Demux")) {
            GST_OBJECT_LOCK(element);
            const bool noPads = element->numsrcpads == 0;
            GST_OBJECT_UNLOCK(element);
            PadRef sink(gst_element_get_static_pad(element, "sink"));
            gaveUp = noPads && sink && gst_pad_get_task_state(sink.get()) == GST_TASK_PAUSED;
        }
        return !gaveUp;
    });
    return gaveUp;
}

} // namespace

GstSeekFlags SeekFlags(ESeekMode mode, bool keyFrameSeeks)
{
    if (mode == ESeekMode::KeyFrame && keyFrameSeeks)
        return GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT | GST_SEEK_FLAG_SNAP_NEAREST);
    return GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
}

cVideo::cVideo() : m_elements(SEngineElements::Defaults())
{
    // GStreamer starts with the first pipeline (on a fresh home it builds its
    // plugin registry first, which takes a good part of a second).
    m_helperFolder = GetHelperFolder();
}

cVideo::~cVideo()
{
    // Close through the base: a variant's part is already gone here.
    cVideo::Close();
}

bool cVideo::PrepareManual(WId window)
{
    EnsureGstInitialized();
    Close();
    hNotifyWnd = window;
    pGraph = ElementRef(gst_pipeline_new(nullptr));
    if (!pGraph)
        return false;
    m_automatic = false;
    m_rate = 1.0;
    ElementRef audio = MakeAudioOutputBin(nullptr, &pBasicAudio, m_soundDevice);
    if (audio) {
        pAudioRenderer = std::make_unique<CRendererFilter>(std::move(audio), false);
        pAudioRenderer->AddTo(GST_BIN(pGraph.get()), QStringLiteral("Audio Renderer"));
    }
    WatchBus();
    return true;
}

bool cVideo::PrepareAuto(WId window)
{
    EnsureGstInitialized();
    Close();
    hNotifyWnd = window;
    pGraph = ElementRef(gst_element_factory_make("playbin", nullptr));
    if (!pGraph)
        return false;
    m_automatic = true;
    m_rate = 1.0;
    WatchBus();
    return true;
}

void cVideo::WatchBus()
{
    pMediaEvent = GstRef<GstBus>(gst_element_get_bus(pGraph.get()));
    if (pMediaEvent)
        gst_bus_set_sync_handler(pMediaEvent.get(), &cVideo::OnBusSync, this, nullptr);
}

GstBusSyncReply cVideo::OnBusSync(GstBus*, GstMessage* message, gpointer self)
{
    const auto type = GST_MESSAGE_TYPE(message);
    if (type != GST_MESSAGE_ERROR && type != GST_MESSAGE_EOS)
        return GST_BUS_PASS;
    // Queued here before the driving thread hears of it: a message left on
    // the bus is queued only after this handler returns, so a woken reader
    // could miss it. A sync handler that drops a message owns it: the queue
    // takes over that reference.
    auto* video = static_cast<cVideo*>(self);
    {
        std::lock_guard lock(video->m_busMutex);
        video->m_busQueue.emplace_back(message);
    }
    if (video->m_busNotify)
        video->m_busNotify();
    return GST_BUS_DROP;
}

void cVideo::ShowMessage(const QString& text)
{
    const SError error = SError::Because(text).In(EErrorArea::Playback, {});
    if (m_messageSink)
        m_messageSink(error);
    else
        qCWarning(lcEngine).noquote() << error.LogText();
}

bool cVideo::OpenManual(const QString&, WId window, const QRect&) { return PrepareManual(window); }

bool cVideo::OpenAuto(const QString&, WId window, const QRect&) { return PrepareAuto(window); }

bool cVideo::SetupRenderer(const QString& name)
{
    if (!pGraph)
        return false;
    const ElementRef sink = CreateVideoSink();
    if (!sink)
        return false;
    const ElementRef bin = MakeVideoRendererBin(name.toUtf8().constData(), sink.get());
    if (!bin)
        return false;
    pVideoRenderer = std::make_unique<CRendererFilter>(bin, true);
    if (m_automatic) {
        g_object_set(pGraph.get(), "video-sink", bin.get(), nullptr);
        return true;
    }
    return pVideoRenderer->AddTo(GST_BIN(pGraph.get()), name);
}

bool cVideo::OpenVariant(bool manual, const QString& path, WId window, const QRect& rect, const QString& rendererName)
{
    if (!(manual ? PrepareManual(window) : PrepareAuto(window)))
        return false;
    bool ok = SetupRenderer(rendererName);
    if (ok) {
        SetVideoRect(rect);
        if (manual) {
            const HRESULT r = BuildGraph(path);
            qCDebug(lcEngine) << "manual build of" << path << "gives" << Qt::hex << r;
            ok = Succeeded(r) && Preroll();
        } else {
            ok = RenderFile(path);
        }
    }
    if (!ok) {
        Close();
        return false;
    }
    ReadTimeline(path);
    OpenChannels();
    return true;
}

void cVideo::ReadTimeline(const QString& path)
{
    const SRecordingTimeline timeline = ReadRecordingTimeline(path, openWait(kTimelineTimeout));
    m_origin = timeline.origin;
    m_duration = double(timeline.duration) / GST_SECOND;
    m_keyFrameSeeks = timeline.keyFrameSeeks;
    // A stream may start before its first frame (an empty edit at the head
    // of an MP4's edit list): the sink prerolled on the gap, and the open
    // ends on the first frame instead.
    if (!FrameOnScreen(nullptr, nullptr))
        SetPosition(0);
}

bool cVideo::FrameOnScreen(QImage* image, double* seconds) const
{
    double stream = 0;
    if (!ShownFrame(image, &stream))
        return false;
    if (seconds)
        *seconds = RecordingSeconds(stream, m_origin);
    return true;
}

void cVideo::FollowChannels()
{
    if (m_channels.empty() || !pGraph)
        return;
    // The base time is the main pipeline's once it plays.
    gst_element_get_state(pGraph.get(), nullptr, nullptr, kSeekTimeout);
    for (const auto& channel : m_channels)
        if (channel)
            channel->Follow(pGraph.get());
}

bool cVideo::MainIsPlaying() const { return pGraph && GST_STATE_TARGET(pGraph.get()) == GST_STATE_PLAYING; }

bool cVideo::RenderFile(const QString& path)
{
    if (!pGraph || !FileExists(path))
        return false;
    const ElementRef audio = MakeAudioOutputBin("Audio Renderer", &pBasicAudio, m_soundDevice);
    if (audio)
        g_object_set(pGraph.get(), "audio-sink", audio.get(), nullptr);
    // Video and sound only: no subtitles, no volume of playbin's own (ours
    // sits in the sound output).
    g_object_set(pGraph.get(), "flags", 0x3, nullptr);
    // From the name's bytes: a name that is not text still opens.
    const GCharPtr uri(gst_filename_to_uri(EncodeFileName(QFileInfo(path).absoluteFilePath()).constData(), nullptr));
    if (!uri)
        return false;
    g_object_set(pGraph.get(), "uri", uri.get(), nullptr);
    return Preroll();
}

bool cVideo::Preroll()
{
    if (!pGraph)
        return false;
    PruneUnconnected();
    GstStateChangeReturn ret = gst_element_set_state(pGraph.get(), GST_STATE_PAUSED);
    // Wait in slices and read the bus between them: a file that cannot play
    // says so with an error long before the wait would end.
    const GstClockTime limit = openWait(kPrerollTimeout);
    GstClockTime waited = 0;
    m_failed = false;
    while (ret == GST_STATE_CHANGE_ASYNC) {
        const GstClockTime slice = std::min<GstClockTime>(100 * GST_MSECOND, limit - waited);
        ret = gst_element_get_state(pGraph.get(), nullptr, nullptr, slice);
        waited += slice;
        if (ret != GST_STATE_CHANGE_ASYNC)
            break;
        DrainBus();
        if (!m_failed && demuxerGaveUp(pGraph.get())) {
            qCWarning(lcEngine) << "the demuxer gave up on the file before it found a stream";
            m_failed = true;
        }
        if (m_failed) {
            ret = GST_STATE_CHANGE_FAILURE;
            break;
        }
        if (waited >= limit)
            break;
    }
    DrainBus();
    if (m_failed)
        ret = GST_STATE_CHANGE_FAILURE;
    if (ret == GST_STATE_CHANGE_SUCCESS || ret == GST_STATE_CHANGE_NO_PREROLL) {
        DumpGraph(pGraph.get(), DumpName());
        return true;
    }
    qCWarning(lcEngine) << "pipeline did not preroll" << (ret == GST_STATE_CHANGE_ASYNC ? "in time" : "");
    DumpGraph(pGraph.get(), DumpName() + QStringLiteral(" failed"));
    return false;
}

GstClockTime cVideo::openWait(GstClockTime limit) const
{
    if (m_openDeadline.isForever())
        return limit;
    const qint64 left = std::max<qint64>(m_openDeadline.remainingTimeNSecs(), 0);
    return std::min<GstClockTime>(limit, GstClockTime(left));
}

QString cVideo::DumpName() const { return GraphName(pGraph.get()); }

void cVideo::DrainBus()
{
    if (!pMediaEvent)
        return;
    while (MessagePtr msg{gst_bus_pop(pMediaEvent.get())})
        HandleBusMessage(msg.get());
    std::deque<MessagePtr> taken;
    {
        std::lock_guard lock(m_busMutex);
        taken.swap(m_busQueue);
    }
    for (const MessagePtr& msg : taken)
        HandleBusMessage(msg.get());
}

void cVideo::HandleBusMessage(GstMessage* msg)
{
    switch (GST_MESSAGE_TYPE(msg)) {
    case GST_MESSAGE_EOS:
        m_atEnd = true;
        // The recording ends with its main file: the other channels stop there too.
        for (const auto& channel : m_channels)
            if (channel)
                channel->Pause();
        break;
    case GST_MESSAGE_ERROR: {
        // A failed pipeline shows no more pictures until the next open;
        // whoever drives the engine reads HasFailed and LastError.
        m_failed = true;
        GError* rawError = nullptr;
        gchar* rawDebug = nullptr;
        gst_message_parse_error(msg, &rawError, &rawDebug);
        const ErrorPtr err(rawError);
        const GCharPtr dbg(rawDebug);
        const QString from = QString::fromUtf8(GST_OBJECT_NAME(GST_MESSAGE_SRC(msg)));
        m_lastError = SError::Because(err ? QString::fromUtf8(err->message) : QStringLiteral("unknown pipeline error"), 0,
                                      dbg ? from + QStringLiteral(": ") + QString::fromUtf8(dbg.get()) : from)
                          .In(EErrorArea::Playback, {});
        qCWarning(lcEngine).noquote() << "pipeline error from" << from << ":" << m_lastError.why << m_lastError.detail;
        DumpGraph(pGraph.get(), DumpName() + QStringLiteral(" error"));
        break;
    }
    case GST_MESSAGE_WARNING: {
        GError* rawError = nullptr;
        gst_message_parse_warning(msg, &rawError, nullptr);
        const ErrorPtr err(rawError);
        qCDebug(lcEngine) << "pipeline warning:" << (err ? err->message : "");
        break;
    }
    default:
        break;
    }
}

void cVideo::PruneUnconnected()
{
    if (m_automatic)
        return;
    // An element with nothing at its input takes no part; a sink among them
    // would keep the pipeline from prerolling.
    for (CFilter* f : std::initializer_list<CFilter*>{pVideoDecoder.get(), pAudioDecoder.get(), pAudioRenderer.get(),
                                                      pVideoRenderer.get()})
        if (f && f->inGraph() && !f->inputConnected())
            f->RemoveFromGraph();
}

void cVideo::Close()
{
    CloseChannels();
    if (pGraph) {
        gst_element_set_state(pGraph.get(), GST_STATE_NULL);
        DrainBus();
    }
    // The filters leave the pipeline before it goes.
    pSplitter = nullptr;
    pSource.reset();
    pLavSplitter.reset();
    pHaaliSplitter.reset();
    pVideoDecoder.reset();
    pAudioDecoder.reset();
    if (pMediaEvent) {
        gst_bus_set_sync_handler(pMediaEvent.get(), nullptr, nullptr, nullptr);
        gst_bus_set_flushing(pMediaEvent.get(), TRUE);
    }
    {
        std::lock_guard lock(m_busMutex);
        m_busQueue.clear();
    }
    pMediaEvent.reset();
    pBasicAudio = nullptr;
    pVideoRenderer.reset();
    pAudioRenderer.reset();
    pGraph.reset();
    m_automatic = false;
    m_rate = 1.0;
    m_origin = 0;
    m_duration = 0;
    m_keyFrameSeeks = true;
    m_atEnd = false;
    m_failed = false;
    m_lastError = {};
}

void cVideo::SetVideoRect(const QRect&) {}

void cVideo::GetVideoSize(int&, int&) {}

void cVideo::Repaint(QPainter*) {}

bool cVideo::IsOpen() const { return pGraph && pMediaEvent; }

HRESULT cVideo::Play()
{
    if (!pGraph)
        return kS_OK;
    DrainBus();
    if (gst_element_set_state(pGraph.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return kE_FAIL;
    FollowChannels();
    return kS_OK;
}

void cVideo::Pause()
{
    if (!pGraph)
        return;
    DrainBus();
    gst_element_set_state(pGraph.get(), GST_STATE_PAUSED);
    gst_element_get_state(pGraph.get(), nullptr, nullptr, kSeekTimeout);
    for (const auto& channel : m_channels)
        if (channel)
            channel->Pause();
}

void cVideo::GetDuration(double& seconds)
{
    seconds = 0;
    if (!pGraph)
        return;
    DrainBus();
    if (m_duration > 0) {
        seconds = m_duration;
        return;
    }
    // The timeline could not be read: the demuxer's duration, from the first frame.
    gint64 d = 0;
    if (gst_element_query_duration(pGraph.get(), GST_FORMAT_TIME, &d) && d > 0)
        seconds = RecordingSeconds(double(d) / GST_SECOND, m_origin);
    else if (pSource)
        seconds = RecordingSeconds(pSource->media().duration, m_origin);
}

void cVideo::GetPosition(double& seconds)
{
    seconds = 0;
    if (!pGraph)
        return;
    DrainBus();
    if (m_atEnd) {
        // The last frame's time stamp may stop short of the duration (and a
        // shorter sound stream even more so); at the end the position is the
        // duration, so that the whole seconds of both agree.
        GetDuration(seconds);
        return;
    }
    // What the user sees is the truth: the pipeline's clock runs ahead of
    // the picture while paused between frames.
    if (!FrameOnScreen(nullptr, &seconds))
        seconds = PipelinePosition();
}

double cVideo::PipelinePosition() const
{
    gint64 p = 0;
    if (!pGraph || !gst_element_query_position(pGraph.get(), GST_FORMAT_TIME, &p) || p < 0)
        return 0;
    return RecordingSeconds(double(p) / GST_SECOND, m_origin);
}

double cVideo::LastFrameStart(double duration) const
{
    int num = 0;
    int den = 0;
    GstCaps* video = pSource ? pSource->media().video.get() : nullptr;
    if (video && gst_caps_get_size(video) > 0
        && gst_structure_get_fraction(gst_caps_get_structure(video, 0), "framerate", &num, &den) && num > 0 && den > 0) {
        // The frames lie on the rate's grid from 0; a little tolerance keeps
        // a duration of a whole number of frames from counting one more.
        const double frames = std::ceil(duration * num / den - 1e-6);
        if (frames >= 1)
            return (frames - 1) * den / num;
    }
    // No rate known (variable, or not probed): the frame a millisecond
    // before the end is the last one.
    return std::max(0.0, duration - 0.001);
}

void cVideo::SetPosition(double seconds, ESeekMode mode)
{
    if (!pGraph || !std::isfinite(seconds))
        return;
    DrainBus();
    // A seek to the end itself lands after the last frame, where no picture
    // comes and the one before the seek would stay on screen: the end is the
    // last frame, and the position reads as the duration, as at the end of
    // play. Just past the frame's start, so that the seek, counted in whole
    // nanoseconds, does not fall into the frame before it.
    double duration = 0;
    GetDuration(duration);
    const bool toEnd = duration > 0 && seconds >= duration;
    if (toEnd)
        seconds = LastFrameStart(duration) + 1e-7;
    m_atEnd = false;
    // With channels the main file holds still while they all move, and
    // then they start together on one base time.
    const bool resume = !m_channels.empty() && MainIsPlaying();
    if (resume)
        gst_element_set_state(pGraph.get(), GST_STATE_PAUSED);
    const bool decodedOn = mode == ESeekMode::Exact && !toEnd && !resume && DecodeOnTo(seconds);
    if (!decodedOn &&
        gst_element_seek(pGraph.get(), m_rate, GST_FORMAT_TIME, SeekFlags(mode, m_keyFrameSeeks), GST_SEEK_TYPE_SET,
                         StreamPosition(seconds, m_origin), GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE)) {
        // A flushing seek prerolls again; wait for it so that the frame on
        // screen and the position belong to the new place.
        gst_element_get_state(pGraph.get(), nullptr, nullptr, kSeekTimeout);
    }
    // A key-frame seek lands where the main file's key frame is: the
    // channels go to the key frame nearest to that frame's time.
    double landed = seconds;
    if (mode == ESeekMode::KeyFrame)
        FrameOnScreen(nullptr, &landed);
    SeekChannels(landed, resume, mode);
    DrainBus();
    m_atEnd = m_atEnd || toEnd;
}

void cVideo::SetVolume(long volume)
{
    if (!pBasicAudio)
        return;
    const long v = std::clamp(volume, -10000L, 0L);
    const double linear = v <= -10000 ? 0.0 : std::pow(10.0, double(v) / 2000.0);
    g_object_set(pBasicAudio, "volume", linear, nullptr);
}

double cVideo::GetRate() { return pGraph ? m_rate : 0.0; }

bool cVideo::SetRate(double rate)
{
    if (!pGraph || !(rate > 0) || !std::isfinite(rate))
        return false;
    DrainBus();
    // From the frame on screen, so that the picture does not jump.
    double shown = 0;
    if (!FrameOnScreen(nullptr, &shown))
        shown = PipelinePosition();
    const bool resume = !m_channels.empty() && MainIsPlaying();
    if (resume)
        gst_element_set_state(pGraph.get(), GST_STATE_PAUSED);
    if (!gst_element_seek(pGraph.get(), rate, GST_FORMAT_TIME,
                          SeekFlags(ESeekMode::Exact, m_keyFrameSeeks), GST_SEEK_TYPE_SET,
                          StreamPosition(shown, m_origin), GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE)) {
        if (resume)
            gst_element_set_state(pGraph.get(), GST_STATE_PLAYING);
        return false;
    }
    gst_element_get_state(pGraph.get(), nullptr, nullptr, kSeekTimeout);
    m_rate = rate;
    m_atEnd = false;
    SeekChannels(shown, resume);
    return true;
}

QStringList cVideo::GraphElementNames() const
{
    QStringList names;
    if (!pGraph || !GST_IS_BIN(pGraph.get()))
        return names;
    ForEachElement(gst_bin_iterate_elements(GST_BIN(pGraph.get())), [&names](GstElement* element) {
        names.prepend(QString::fromUtf8(GST_OBJECT_NAME(element)));
        return true;
    });
    return names;
}

} // namespace wendax
