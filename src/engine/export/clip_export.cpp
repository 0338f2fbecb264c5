#include "engine/export/clip_export.h"

#include "core/files/file_name.h"
#include "core/files/recording_id.h"
#include "core/telemetry/gps_info.h"
#include "core/telemetry/gpx_writer.h"
#include "core/telemetry/mp4_box.h"
#include "core/telemetry/nmea_writer.h"
#include "core/telemetry/telemetry_source.h"
#include "engine/export/clip_overlay.h"
#include "engine/gst_support.h"
#include "engine/playback/recording_timeline.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/audio/audio.h>
#include <gst/video/video.h>
#include <algorithm>
#include <fcntl.h>
#include <cmath>
#include <mutex>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// The context of this file's texts in the catalogs; the classes below declare
// it too. (lupdate files a call of a free tr() helper under the class or
// namespace around the call, not under the helper's context.)
struct ClipExport {
    Q_DECLARE_TR_FUNCTIONS(ClipExport)
};

namespace wendax {

namespace {

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

constexpr GstClockTime kWait = 20 * GST_MSECOND;
// Time stamps are read with this much slack: a frame stamped a nanosecond
// before a whole second still belongs to it.
constexpr GstClockTimeDiff kSlack = GST_MSECOND;

GstClockTime toClock(double seconds) { return GstClockTime(std::llround(std::max(0.0, seconds) * GST_SECOND)); }
double toSeconds(GstClockTime t) { return double(t) / GST_SECOND; }
double toSeconds(GstClockTimeDiff t) { return double(t) / GST_SECOND; }

// The output's streams run in a segment that starts at this time, the
// clip's 0. A copy's first frames decode before they show, so their decode
// times fall before the start (the muxer shifts the track and writes an
// edit list for it); frames decoded ahead of an encoded clip's start mark
// stay before it, where the decoder drops them.
constexpr GstClockTime kBase = 3600 * GST_SECOND;

// The first error message on a bus as a sentence, or empty.
QString busError(GstMessage* message)
{
    GError* raw = nullptr;
    gst_message_parse_error(message, &raw, nullptr);
    const ErrorPtr error(raw);
    return error ? QString::fromUtf8(error->message) : ClipExport::tr("unknown error");
}

bool muxTakes(const char* factory, const char* padTemplate, GstCaps* caps)
{
    const GstRef<GstElementFactory> f(gst_element_factory_find(factory));
    if (!f)
        return false;
    bool takes = false;
    for (const GList* l = gst_element_factory_get_static_pad_templates(f.get()); l; l = l->next) {
        auto* t = static_cast<GstStaticPadTemplate*>(l->data);
        if (g_str_has_prefix(t->name_template, padTemplate)) {
            CapsRef templ(gst_static_pad_template_get_caps(t));
            takes = takes || gst_caps_can_intersect(templ.get(), caps);
        }
    }
    return takes;
}

bool capsAre(GstCaps* caps, const char* mediaType)
{
    return caps && gst_caps_get_size(caps) > 0
           && g_str_equal(gst_structure_get_name(gst_caps_get_structure(caps, 0)), mediaType);
}

// The parser that gives a muxer whole frames with their time stamps and
// key-frame flags, by media type; identity for what the demuxer already
// hands out whole.
const char* parserFor(GstCaps* caps)
{
    const char* name = gst_structure_get_name(gst_caps_get_structure(caps, 0));
    if (g_str_equal(name, "video/x-h264"))
        return "h264parse";
    if (g_str_equal(name, "video/x-h265"))
        return "h265parse";
    if (g_str_equal(name, "video/mpeg"))
        return "mpeg4videoparse";
    if (g_str_equal(name, "audio/mpeg")) {
        int version = 0;
        gst_structure_get_int(gst_caps_get_structure(caps, 0), "mpegversion", &version);
        return version == 1 ? "mpegaudioparse" : "aacparse";
    }
    return "identity";
}

// A time stamp on the demuxer's stream time. The demuxer stamps the
// container's media time and says in the segment where the recording's
// edit list starts it: a file with B-frames (decoded before they are shown)
// starts two or three frames into its media time. Signed, since a decode
// time may fall before the start.
std::optional<GstClockTimeDiff> streamTime(const GstSegment* segment, GstClockTime t)
{
    if (!GST_CLOCK_TIME_IS_VALID(t))
        return std::nullopt;
    if (!segment || segment->format != GST_FORMAT_TIME)
        return GstClockTimeDiff(t);
    guint64 value = 0;
    const int sign = gst_segment_to_stream_time_full(segment, GST_FORMAT_TIME, t, &value);
    if (sign == 0)
        return std::nullopt;
    return sign > 0 ? GstClockTimeDiff(value) : -GstClockTimeDiff(value);
}

// One frame or block of sound as the export reads it: its data and its
// times on a timeline of the reader's (see readSample).
struct SClipSample {
    GstBuffer* buffer = nullptr; // owned by `sample`
    GstClockTimeDiff pts = 0;
    GstClockTimeDiff dts = 0;    // the PTS when the stream has no decode times
    bool key = false;
};

// `zero` is the stream time the reader's timeline counts as 0: the
// recording's first frame (SRecordingTimeline::origin) for the recording's
// own time, that less the recording's place in the drive for drive time.
std::optional<SClipSample> readSample(GstSample* sample, GstClockTimeDiff zero)
{
    GstBuffer* buffer = sample ? gst_sample_get_buffer(sample) : nullptr;
    if (!buffer)
        return std::nullopt;
    const GstSegment* segment = gst_sample_get_segment(sample);
    const std::optional<GstClockTimeDiff> pts = streamTime(segment, GST_BUFFER_PTS(buffer));
    if (!pts)
        return std::nullopt;
    const std::optional<GstClockTimeDiff> dts = streamTime(segment, GST_BUFFER_DTS(buffer));
    return SClipSample{buffer, *pts - zero, (dts ? std::min(*dts, *pts) : *pts) - zero,
                       !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT)};
}

QString codecName(GstCaps* caps)
{
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    const char* name = gst_structure_get_name(s);
    int version = 0;
    gst_structure_get_int(s, "mpegversion", &version);
    static const std::pair<const char*, const char*> names[] = {
        {"video/x-h264", "H.264"}, {"video/x-h265", "HEVC"}, {"image/jpeg", "MJPEG"}, {"audio/x-raw", "PCM"}, {"audio/x-ac3", "AC-3"}};
    for (const auto& [media, shownName] : names) {
        if (g_str_equal(name, media))
            return QString::fromLatin1(shownName);
    }
    if (g_str_equal(name, "video/mpeg"))
        return QStringLiteral("MPEG-%1 video").arg(version);
    if (g_str_equal(name, "audio/mpeg"))
        return version == 1 ? QStringLiteral("MP3") : QStringLiteral("AAC");
    return QString::fromUtf8(name);
}

// A sample of an appsink to keep: the sink reuses the one it hands out and
// would change it under a holder's feet.
SamplePtr ownSample(GstSample* sample) { return SamplePtr(gst_sample_copy(sample)); }

// What tells two recordings' video or sound apart for a muxer that writes
// one description of each track: the codec, the picture size, the sound's
// rate and channels, and the codec's own headers (H.264 and HEVC parameter
// sets). Empty when they are the same.
QString formatDifference(GstCaps* a, GstCaps* b)
{
    if (!a || !b || gst_caps_is_empty(a) || gst_caps_is_empty(b))
        return a == b ? QString() : ClipExport::tr("one has no such stream");
    const GstStructure* sa = gst_caps_get_structure(a, 0);
    const GstStructure* sb = gst_caps_get_structure(b, 0);
    const QString na = codecName(a);
    const QString nb = codecName(b);
    if (na != nb)
        return ClipExport::tr("%1 against %2").arg(na, nb);
    int wa = 0, ha = 0, wb = 0, hb = 0;
    gst_structure_get_int(sa, "width", &wa);
    gst_structure_get_int(sa, "height", &ha);
    gst_structure_get_int(sb, "width", &wb);
    gst_structure_get_int(sb, "height", &hb);
    if (wa != wb || ha != hb)
        return ClipExport::tr("%1x%2 against %3x%4").arg(wa).arg(ha).arg(wb).arg(hb);
    for (const char* field : {"rate", "channels"}) {
        int va = 0, vb = 0;
        gst_structure_get_int(sa, field, &va);
        gst_structure_get_int(sb, field, &vb);
        if (va != vb)
            return field == std::string_view("rate") ? ClipExport::tr("%1 Hz against %2 Hz").arg(va).arg(vb)
                                                     : ClipExport::tr("%1 against %2 sound channels").arg(va).arg(vb);
    }
    const GValue* ca = gst_structure_get_value(sa, "codec_data");
    const GValue* cb = gst_structure_get_value(sb, "codec_data");
    if ((ca == nullptr) != (cb == nullptr) || (ca && gst_value_compare(ca, cb) != GST_VALUE_EQUAL))
        return ClipExport::tr("%1 with other encoder settings").arg(na);
    return {};
}

// The muxers stamp the movie and its tracks with the time they wrote the
// file; a clip's creation time is when its drive began (see
// StampMp4CreationTime). False when the file cannot be opened or stamped.
bool stampCreationTime(const QString& path, const QDateTime& when)
{
    QFile file;
    return OpenFile(file, path, QIODevice::ReadWrite) && StampMp4CreationTime(file, when) && file.flush();
}

// ---------------------------------------------------------------- one input file

// One recording demuxed into its first video and first sound stream, each
// ending in an appsink whose samples the export retimes and passes on. Its
// times are the recording's own, from its first frame (ReadRecordingTimeline).
class CClipInput {
    Q_DECLARE_TR_FUNCTIONS(ClipExport)
public:
    explicit CClipInput(const QString& path) : m_path(path) {}
    ~CClipInput()
    {
        if (m_pipeline)
            gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
    }

    // Builds, prerolls and (when `seekTo` is given, in seconds of this
    // recording) seeks to the key frame at or before it. False with the
    // reason when the file cannot be read.
    bool Open(const std::atomic<bool>& cancel, QString& error, std::optional<GstClockTime> seekTo)
    {
        // A FIFO or a device would block the demuxer or never end.
        if (const SFileResult regular = CheckRegularFile(m_path); !regular) {
            error = regular.error;
            return false;
        }
        m_timeline = ReadRecordingTimeline(m_path, kTimelineTimeout);
        if (m_timeline.demuxer.isEmpty()) {
            error = tr("%1 is not a recording that can be read").arg(shown(m_path));
            return false;
        }
        m_pipeline = ElementRef(gst_pipeline_new("clip-input"));
        GstElement* src = gst_element_factory_make("filesrc", nullptr);
        GstElement* demux = MakeElement(m_timeline.demuxer);
        if (!src || !demux) {
            error = tr("The GStreamer elements filesrc and %1 are missing").arg(m_timeline.demuxer);
            return false;
        }
        g_object_set(src, "location", EncodeFileName(m_path).constData(), nullptr);
        gst_bin_add_many(GST_BIN(m_pipeline.get()), src, demux, nullptr);
        gst_element_link(src, demux);
        g_signal_connect(demux, "pad-added", G_CALLBACK(&CClipInput::padAdded), this);
        g_signal_connect(demux, "no-more-pads", G_CALLBACK(+[](GstElement*, gpointer data) {
                             static_cast<CClipInput*>(data)->m_noMorePads = true;
                         }),
                         this);
        gst_element_set_state(m_pipeline.get(), GST_STATE_PAUSED);
        if (!waitPrerolled(cancel, error))
            return false;
        if (!m_video) {
            error = tr("%1 holds no video stream").arg(shown(m_path));
            return false;
        }
        if (m_timeline.duration == 0) {
            error = tr("%1 does not say how long it is").arg(shown(m_path));
            return false;
        }
        // 0: no seek. A time beyond the end is in a later recording
        // (tsdemux fails a seek there).
        const GstClockTime time = seekTo && *seekTo < m_timeline.duration ? *seekTo : 0;
        // To the key frame at or before the time. The demuxer picks it by
        // decode time, and an open GOP's key frame decodes well before it
        // shows: when the frame found shows after the time, again from
        // further back. A stream that starts before its first frame (an
        // empty edit) goes to the first frame for a start at 0.
        GstClockTime back = 0;
        for (int attempt = 0;; ++attempt) {
            const GstClockTime target = time > back ? time - back : 0;
            if (target > 0 || m_timeline.origin > 0) {
                const auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT | GST_SEEK_FLAG_SNAP_BEFORE);
                if (!gst_element_seek_simple(m_pipeline.get(), GST_FORMAT_TIME, flags, gint64(target + m_timeline.origin))
                    || !waitPrerolled(cancel, error)) {
                    if (error.isEmpty())
                        error = tr("Cannot seek in %1").arg(shown(m_path));
                    return false;
                }
            }
            if (!takeFirst()) {
                error = tr("%1 holds no frame to start from").arg(shown(m_path));
                return false;
            }
            if (target == 0 || m_first <= GstClockTimeDiff(time) + kSlack || attempt == 4)
                return true;
            back = std::max<GstClockTime>(back * 2, GstClockTime(m_first - GstClockTimeDiff(time)) + GST_SECOND);
        }
    }

    // Plays the video on from where Open left it to find the last key frame
    // at or before `time`: where a copy must start. The input is spent
    // afterwards (open it again to feed it).
    bool FindKeyFrame(GstClockTime time, const std::atomic<bool>& cancel)
    {
        if (AudioSink())
            g_object_set(AudioSink(), "drop", TRUE, "max-buffers", 1u, nullptr);
        const auto consider = [&](GstSample* sample) {
            const std::optional<SClipSample> s = readSample(sample, Origin());
            if (!s)
                return true;
            // Frames come in decode order: once one decodes after the
            // time, every later one shows after it.
            if (s->dts > GstClockTimeDiff(time) + kSlack)
                return false;
            if (s->key && s->pts <= GstClockTimeDiff(time) + kSlack)
                m_first = s->pts;
            return true;
        };
        bool more = true;
        for (const SamplePtr& sample : m_heldVideo)
            more = more && consider(sample.get());
        gst_element_set_state(m_pipeline.get(), GST_STATE_PLAYING);
        while (more && !cancel) {
            SamplePtr sample(gst_app_sink_try_pull_sample(VideoSink(), 100 * GST_MSECOND));
            if (!sample) {
                if (gst_app_sink_is_eos(VideoSink()))
                    break;
                continue;
            }
            more = consider(sample.get());
        }
        gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
        return !cancel;
    }

    // The samples Open took out of a sink, to be handed on before any other.
    std::vector<SamplePtr> TakeHeld(bool video) { return std::exchange(video ? m_heldVideo : m_heldAudio, {}); }

    const QString& Path() const { return m_path; }
    GstElement* Pipeline() const { return m_pipeline.get(); }
    GstAppSink* VideoSink() const { return GST_APP_SINK(m_video.get()); }
    GstAppSink* AudioSink() const { return m_audio ? GST_APP_SINK(m_audio.get()) : nullptr; }
    CapsRef VideoCaps() const { return sinkCaps(m_video.get()); }
    CapsRef AudioCaps() const { return m_audio ? sinkCaps(m_audio.get()) : CapsRef(); }
    // From the first frame to the end.
    GstClockTime Duration() const { return m_timeline.duration; }
    // The stream time of the first frame: the recording's 0.
    GstClockTimeDiff Origin() const { return GstClockTimeDiff(m_timeline.origin); }
    // The first frame Open found, or after FindKeyFrame the key frame a
    // copy starts at: its display time in the recording.
    GstClockTimeDiff First() const { return m_first; }

private:
    static CapsRef sinkCaps(GstElement* sink)
    {
        PadRef pad(gst_element_get_static_pad(sink, "sink"));
        return CapsRef(gst_pad_get_current_caps(pad.get()));
    }

    // A sink renders what comes before its segment's start without
    // waiting for the preroll: a stream with B-frames decodes its first
    // frames (the key frame among them) before the start, since their
    // decode times are earlier than their display times. Those samples
    // are already queued in the sink; they are taken out here and come
    // first, ahead of the preroll (read before: a pull from the empty
    // queue of a paused sink lets go of its preroll sample).
    bool takeFirst()
    {
        SamplePtr preroll(gst_app_sink_try_pull_preroll(GST_APP_SINK(m_video.get()), 0));
        m_heldVideo.clear();
        m_heldAudio.clear();
        for (GstElement* sink : {m_video.get(), m_audio.get()}) {
            if (!sink)
                continue;
            std::vector<SamplePtr>& held = sink == m_video.get() ? m_heldVideo : m_heldAudio;
            while (SamplePtr sample{gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 0)})
                held.push_back(ownSample(sample.get()));
        }
        // The first key frame: the demuxer may start a frame or two before
        // it in decode order.
        std::optional<SClipSample> first;
        for (const SamplePtr& sample : m_heldVideo) {
            first = readSample(sample.get(), Origin());
            if (first && first->key)
                break;
        }
        if (!first || !first->key) {
            if (const std::optional<SClipSample> prerolled = readSample(preroll.get(), Origin()); prerolled && (!first || prerolled->key))
                first = prerolled;
        }
        if (first)
            m_first = first->pts;
        return first.has_value();
    }

    // Until every stream the demuxer found has its first buffer in its sink
    // (or an error, or a cancel).
    bool waitPrerolled(const std::atomic<bool>& cancel, QString& error)
    {
        const GstRef<GstBus> bus(gst_element_get_bus(m_pipeline.get()));
        bool ready = false;
        while (!cancel) {
            MessagePtr message(gst_bus_timed_pop_filtered(bus.get(), kWait, GST_MESSAGE_ERROR));
            if (message) {
                error = tr("Cannot read %1: %2").arg(shown(m_path), busError(message.get()));
                break;
            }
            if (m_noMorePads && gst_element_get_state(m_pipeline.get(), nullptr, nullptr, 0) == GST_STATE_CHANGE_SUCCESS) {
                ready = true;
                break;
            }
        }
        return ready;
    }
    static void padAdded(GstElement*, GstPad* pad, gpointer data)
    {
        auto* self = static_cast<CClipInput*>(data);
        CapsRef caps(gst_pad_get_current_caps(pad));
        if (!caps)
            caps = CapsRef(gst_pad_query_caps(pad, nullptr));
        const QString kind = PadStreamKind(pad);
        ElementRef* slot = kind == u"video" && !self->m_video ? &self->m_video
                         : kind == u"audio" && !self->m_audio ? &self->m_audio
                                                                : nullptr;
        GstBin* bin = GST_BIN(self->m_pipeline.get());
        if (!slot || !caps || gst_caps_is_empty(caps.get())) {
            GstElement* sink = gst_element_factory_make("fakesink", nullptr);
            g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
            gst_bin_add(bin, sink);
            gst_element_sync_state_with_parent(sink);
            PadRef sinkPad(gst_element_get_static_pad(sink, "sink"));
            gst_pad_link(pad, sinkPad.get());
            return;
        }
        GstElement* parser = gst_element_factory_make(parserFor(caps.get()), nullptr);
        // Each stream on a thread of its own: the demuxer's one thread would
        // otherwise wait on a prerolled sink while the other starves.
        GstElement* queue = gst_element_factory_make("queue", nullptr);
        GstElement* sink = gst_element_factory_make("appsink", nullptr);
        if (!parser || !queue || !sink)
            return;
        g_object_set(queue, "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time", guint64(3 * GST_SECOND), nullptr);
        if (g_str_equal(GST_OBJECT_NAME(gst_element_get_factory(parser)), "h264parse")
            || g_str_equal(GST_OBJECT_NAME(gst_element_get_factory(parser)), "h265parse")) {
            // What MP4 carries: length-prefixed units, one picture per buffer.
            const char* media = gst_structure_get_name(gst_caps_get_structure(caps.get(), 0));
            CapsRef want(gst_caps_new_simple(media, "stream-format", G_TYPE_STRING, g_str_equal(media, "video/x-h264") ? "avc" : "hvc1",
                                             "alignment", G_TYPE_STRING, "au", nullptr));
            g_object_set(sink, "caps", want.get(), nullptr);
        } else if (g_str_equal(GST_OBJECT_NAME(gst_element_get_factory(parser)), "aacparse")) {
            // What MP4 carries: raw blocks, not the ADTS frames of a TS.
            CapsRef want(gst_caps_new_simple("audio/mpeg", "stream-format", G_TYPE_STRING, "raw", nullptr));
            g_object_set(sink, "caps", want.get(), nullptr);
        }
        // Unbounded: the demuxer's one thread feeds both sinks, so a full
        // one would stall the other.
        g_object_set(sink, "sync", FALSE, "max-buffers", 0u, "emit-signals", FALSE, nullptr);
        gst_bin_add_many(bin, parser, queue, sink, nullptr);
        gst_element_link_many(parser, queue, sink, nullptr);
        gst_element_sync_state_with_parent(sink);
        gst_element_sync_state_with_parent(queue);
        gst_element_sync_state_with_parent(parser);
        PadRef parserPad(gst_element_get_static_pad(parser, "sink"));
        gst_pad_link(pad, parserPad.get());
        *slot = ElementRef(GST_ELEMENT(gst_object_ref(sink)));
    }

    QString m_path;
    ElementRef m_pipeline;
    ElementRef m_video;
    ElementRef m_audio;
    std::atomic<bool> m_noMorePads{false};
    SRecordingTimeline m_timeline;
    GstClockTimeDiff m_first = 0;
    std::vector<SamplePtr> m_heldVideo;
    std::vector<SamplePtr> m_heldAudio;
};

// ---------------------------------------------------------------- the export

class CClipJob {
    Q_DECLARE_TR_FUNCTIONS(ClipExport)
public:
    CClipJob(const SClipRequest& request, const std::atomic<bool>& cancel, const std::function<void(double)>& progress)
        : m_request(request), m_cancel(cancel), m_progress(progress)
    {
    }
    ~CClipJob()
    {
        if (m_output)
            gst_element_set_state(m_output.get(), GST_STATE_NULL);
    }

    SClipResult Run();

private:
    SClipResult fail(SClipResult::EOutcome outcome, const QString& error)
    {
        // Stopped before the writers close the descriptor it writes to.
        if (m_output)
            gst_element_set_state(m_output.get(), GST_STATE_NULL);
        SClipResult r;
        r.outcome = m_cancel ? SClipResult::Cancelled : outcome;
        if (r.outcome != SClipResult::Cancelled)
            r.error = error;
        return r;
    }
    void loadTelemetry(const std::vector<double>& durations, double videoStart);
    bool buildOutput(CClipInput& first, QString& error);
    bool feed(CClipInput& input, GstClockTimeDiff offset, QString& error);
    QString joinProblem(const std::vector<std::pair<QString, std::pair<CapsRef, CapsRef>>>& formats) const;
    bool finishOutput(QString& error);
    bool pollOutput(QString& error);
    void tagMuxer(GstElement* mux);
    // The drive's start as the camera's clock reads it, taken as UTC (no time zone is applied anywhere).
    QDateTime driveStartClock() const { return QDateTime(m_driveStart.date(), m_driveStart.time(), Qt::UTC); }
    GstFlowReturn onSample(GstAppSink* sink, bool video);
    GstFlowReturn handOn(GstSample* sample, bool video);
    GstFlowReturn flushHeld(std::optional<GstClockTimeDiff> nextDts);
    GstFlowReturn pushBuffer(BufferPtr owned, bool video, GstClockTimeDiff pts, GstClockTimeDiff dts, GstClockTime duration);
    static GstPadProbeReturn onDecodedFrame(GstPad*, GstPadProbeInfo* info, gpointer data);
    static GstPadProbeReturn onMuxedVideo(GstPad* pad, GstPadProbeInfo* info, gpointer data);
    static GstPadProbeReturn onMuxedAudio(GstPad* pad, GstPadProbeInfo* info, gpointer data);
    void muxed(GstPad* pad, GstPadProbeInfo* info, bool video);
    void watchMuxerInput(GstElement* from, bool video);
    static GstPadProbeReturn onWritten(GstPad*, GstPadProbeInfo* info, gpointer data);
    static GstVideoOverlayComposition* onDraw(GstElement*, GstSample* sample, gpointer data);

    const SClipRequest& m_request;
    const std::atomic<bool>& m_cancel;
    std::function<void(double)> m_progress;

    SClipFiles m_files;
    CSafeFileWriter* m_videoWriter = nullptr;
    CGPSInfo m_span;              // records of the seconds the video covers, from 0
    QByteArray m_spanNmea;        // the same seconds as a side file
    double m_recordBase = 0;      // drive second of record 0
    QDateTime m_driveStart;       // camera clock
    ElementRef m_output;
    GstElement* m_videoSrc = nullptr;
    GstElement* m_audioSrc = nullptr;
    bool m_audioRaw = false;
    bool m_outputFailed = false;
    GstAudioInfo m_audioInfo{};

    // Drive time (ns from the start of videos[0]): the video is fed from
    // the key frame m_keyFrame; m_start becomes the output's 0 (the key
    // frame when copied, the start mark when encoded anew); both streams
    // end at m_end.
    GstClockTimeDiff m_keyFrame = 0;
    GstClockTimeDiff m_start = 0;
    GstClockTimeDiff m_end = 0;
    GstClockTime m_total = 1;
    // What the output's sources are fed: each stream's caps and one
    // segment that starts at kBase (see outputTime).
    CapsRef m_videoCaps;
    CapsRef m_audioCaps;
    GstSegment m_segment{};

    // Per input file, written by the streaming threads.
    std::mutex m_mutex;
    GstClockTimeDiff m_zero = 0; // the input's stream time at the drive's 0 (see readSample)
    // Video frames held back (the video's thread only): the clip's key
    // frame until the frame after it, frames shown after the end until one
    // shown before it follows.
    struct SHeldFrame {
        SamplePtr sample;
        GstClockTimeDiff zero = 0;
    };
    std::vector<SHeldFrame> m_held;
    bool m_videoStarted = false;
    bool m_keyHeld = false;
    bool m_videoDone = false;
    bool m_audioDone = false;
    double m_lastProgress = -1;
    // How far into the clip the muxer has taken each stream (the time it
    // writes up to); a stream that ended counts as done.
    GstClockTime m_muxedVideo = 0;
    GstClockTime m_muxedAudio = 0;
    bool m_audioMuxed = false; // the clip has sound
    guint64 m_written = 0;  // bytes handed to the file (the muxer's own thread only)
    guint64 m_flushed = 0;  // of which the disk was asked to take

    std::mutex m_overlayMutex;
    OverlayCompositionPtr m_lastOverlay;
    std::size_t m_lastRecord = std::size_t(-1);
    QSize m_lastSize;
};

void CClipJob::loadTelemetry(const std::vector<double>& durations, double videoStart)
{
    // Each side file is read once: its records and its sentences come from
    // the same bytes.
    std::vector<CGPSInfo> loaded(durations.size());
    std::vector<std::vector<SNmeaSecond>> sideFiles(durations.size());
    std::vector<const CGPSInfo*> pointers;
    std::vector<SSpanTelemetrySource> sources;
    for (std::size_t i = 0; i < durations.size(); ++i) {
        const QFileInfo video(m_request.videos.at(qsizetype(i)));
        const QString side = FindSideFile(video.path(), video.completeBaseName());
        QFile file;
        if (!side.isEmpty() && OpenFile(file, side, QIODevice::ReadOnly)) {
            const QByteArray text = file.readAll();
            loaded[i].LoadNmeaText(std::string_view(text.constData(), std::size_t(text.size())));
            sideFiles[i] = SplitNmeaSeconds(std::string_view(text.constData(), std::size_t(text.size())));
            sources.push_back({&loaded[i], &sideFiles[i]});
        } else {
            LoadRecordingTelemetry(video.filePath(), loaded[i]);
            sources.push_back({&loaded[i], nullptr});
        }
        pointers.push_back(&loaded[i]);
    }
    m_recordBase = std::floor(videoStart + 1e-6);
    SpanTelemetry(pointers, durations, videoStart, toSeconds(m_end), m_span);
    m_spanNmea = SpanNmeaText(sources, durations, videoStart, toSeconds(m_end));
    // Without a start from the catalog, the drive started with the first
    // recording's first valid fix.
    m_driveStart = m_request.driveStart;
    for (std::size_t i = 0; !m_driveStart.isValid() && !loaded.empty() && i < loaded[0].GetGPSCount(); ++i) {
        const S_GPSINFO* fix = loaded[0].GetGPSInfo(i);
        const SSystemTime& t = fix->stTime;
        if (fix->cStatus == 'A')
            m_driveStart = QDateTime(QDate(t.wYear, t.wMonth, t.wDay), QTime(t.wHour, t.wMinute, t.wSecond), Qt::UTC);
    }
}

void CClipJob::tagMuxer(GstElement* mux)
{
    if (!GST_IS_TAG_SETTER(mux))
        return;
    QString id = m_request.driveId;
    if (id.isEmpty())
        id = ComputeRecordingId(m_request.videos.first());
    const QDateTime& start = m_driveStart;
    const TagListPtr tags(gst_tag_list_new_empty());
    const QString comment = QStringLiteral("wendax drive %1 start %2 clip from %3 s")
                                .arg(id, start.isValid() ? start.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QStringLiteral("unknown"))
                                .arg(toSeconds(m_start), 0, 'f', 3);
    gst_tag_list_add(tags.get(), GST_TAG_MERGE_REPLACE, GST_TAG_TITLE, QFileInfo(m_files.video).completeBaseName().toUtf8().constData(),
                     GST_TAG_COMMENT, comment.toUtf8().constData(), nullptr);
    if (start.isValid()) {
        const QDate d = start.date();
        const QTime t = start.time();
        const DateTimePtr dt(gst_date_time_new(0, d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()));
        // The muxers write the day (©day) from the date; the date-time goes with it for those that take it.
        const DatePtr day(g_date_new_dmy(GDateDay(d.day()), GDateMonth(d.month()), GDateYear(d.year())));
        gst_tag_list_add(tags.get(), GST_TAG_MERGE_REPLACE, GST_TAG_DATE_TIME, dt.get(), GST_TAG_DATE, day.get(), nullptr);
    }
    gst_tag_setter_merge_tags(GST_TAG_SETTER(mux), tags.get(), GST_TAG_MERGE_REPLACE);
}

bool CClipJob::buildOutput(CClipInput& first, QString& error)
{
    const CapsRef videoCaps = first.VideoCaps();
    CapsRef audioCaps = first.AudioCaps();
    if (!videoCaps) {
        error = tr("The video stream's format is not known");
        return false;
    }
    m_audioRaw = audioCaps && capsAre(audioCaps.get(), "audio/x-raw") && gst_audio_info_from_caps(&m_audioInfo, audioCaps.get());
    if (audioCaps && capsAre(audioCaps.get(), "audio/x-raw") && !m_audioRaw)
        audioCaps = CapsRef();

    // The file is what its name says: QuickTime for a .mov name, MP4 for
    // any other (ClipVideoTarget gives a copy that MP4 cannot carry its .mov
    // name beforehand).
    const bool encodeAudio = m_request.overlay && audioCaps && m_audioRaw;
    const bool quickTime = QFileInfo(m_files.video).suffix().compare(u"mov", Qt::CaseInsensitive) == 0;
    const char* muxName = quickTime ? "qtmux" : "mp4mux";
    if (!m_request.overlay) {
        if (!quickTime && muxTakes("qtmux", "video", videoCaps.get()) && !muxTakes("mp4mux", "video", videoCaps.get())) {
            error = tr("An MP4 file cannot carry the recording's %1 video as recorded; save the clip as a .mov file, or export it with the overlay")
                        .arg(codecName(videoCaps.get()));
            return false;
        }
        if (!quickTime && audioCaps && muxTakes("qtmux", "audio", audioCaps.get()) && !muxTakes("mp4mux", "audio", audioCaps.get())) {
            error = tr("An MP4 file cannot carry the recording's %1 sound as recorded; save the clip as a .mov file, or export it with the overlay")
                        .arg(codecName(audioCaps.get()));
            return false;
        }
        if (!muxTakes(muxName, "video", videoCaps.get())) {
            error = tr("The video's format (%1) cannot be copied into an MP4 file; export it with the overlay")
                        .arg(CapsToString(videoCaps.get()));
            return false;
        }
    }
    if (audioCaps && !encodeAudio && !muxTakes(muxName, "audio", audioCaps.get())) {
        qCWarning(lcEngine) << "clip export leaves out sound it cannot carry:" << CapsToString(audioCaps.get());
        audioCaps = CapsRef();
    }

    m_output = ElementRef(gst_pipeline_new("clip-output"));
    GstBin* bin = GST_BIN(m_output.get());
    GstElement* mux = gst_element_factory_make(muxName, "mux");
    GstElement* sink = gst_element_factory_make("filesink", nullptr);
    m_videoSrc = gst_element_factory_make("appsrc", "video");
    if (!mux || !sink || !m_videoSrc) {
        error = tr("The GStreamer elements %1, filesink and appsrc are missing").arg(QString::fromLatin1(muxName));
        return false;
    }
    // The temporary by its name: the file sink gathers the muxer's many small
    // buffers into large writes (a descriptor sink writes each one).
    g_object_set(sink, "location", EncodeFileName(m_videoWriter->TemporaryPath()).constData(), "buffer-size", 4u << 20,
                 "sync", FALSE, "async", FALSE, nullptr);
    gst_util_set_object_arg(G_OBJECT(sink), "buffer-mode", "full");
    PadRef written(gst_element_get_static_pad(sink, "sink"));
    gst_pad_add_probe(written.get(), GST_PAD_PROBE_TYPE_BUFFER, &CClipJob::onWritten, this, nullptr);
    const auto setupSource = [](GstElement* src, GstCaps* caps) {
        // Bounded by time, not bytes: a 4K key frame alone may be megabytes.
        // Samples carry the segment that puts the clip's 0 at kBase.
        g_object_set(src, "caps", caps, "format", GST_FORMAT_TIME, "block", TRUE, "max-bytes", guint64(0), "max-buffers",
                     guint64(0), "max-time", guint64(4 * GST_SECOND), "handle-segment-change", TRUE, nullptr);
    };
    gst_segment_init(&m_segment, GST_FORMAT_TIME);
    m_segment.start = kBase;
    m_segment.position = kBase;
    m_segment.time = 0;
    m_videoCaps = videoCaps;
    setupSource(m_videoSrc, videoCaps.get());
    gst_bin_add_many(bin, m_videoSrc, mux, sink, nullptr);
    tagMuxer(mux);

    GstElement* toMux = m_videoSrc;
    if (m_request.overlay) {
        GstElement* decode = gst_element_factory_make("decodebin", nullptr);
        GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
        GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
        GstElement* overlay = gst_element_factory_make("overlaycomposition", nullptr);
        GstElement* encode = gst_element_factory_make("x264enc", nullptr);
        if (!decode || !convert || !filter || !overlay || !encode) {
            error = tr("The GStreamer elements for the overlay are missing (decodebin, overlaycomposition, x264enc)");
            return false;
        }
        // 4:2:0: what every player decodes (a camera's MJPEG is 4:2:2).
        CapsRef i420(gst_caps_from_string("video/x-raw,format=I420"));
        g_object_set(filter, "caps", i420.get(), nullptr);
        gst_util_set_object_arg(G_OBJECT(encode), "speed-preset", "veryfast");
        gst_util_set_object_arg(G_OBJECT(encode), "pass", "qual");
        g_object_set(encode, "quantizer", 23u, nullptr);
        gst_bin_add_many(bin, decode, convert, filter, overlay, encode, nullptr);
        gst_element_link(m_videoSrc, decode);
        gst_element_link_many(convert, filter, overlay, encode, nullptr);
        g_signal_connect(decode, "pad-added", G_CALLBACK(+[](GstElement*, GstPad* pad, gpointer target) {
                             PadRef sinkPad(gst_element_get_static_pad(static_cast<GstElement*>(target), "sink"));
                             if (!gst_pad_is_linked(sinkPad.get()))
                                 gst_pad_link(pad, sinkPad.get());
                         }),
                         convert);
        PadRef overlayIn(gst_element_get_static_pad(overlay, "sink"));
        gst_pad_add_probe(overlayIn.get(), GST_PAD_PROBE_TYPE_BUFFER, &CClipJob::onDecodedFrame, this, nullptr);
        g_signal_connect(overlay, "draw", G_CALLBACK(&CClipJob::onDraw), this);
        toMux = encode;
    }
    if (!gst_element_link_pads(toMux, "src", mux, "video_%u") || !gst_element_link(mux, sink)) {
        error = tr("Cannot connect the video to the %1 muxer").arg(QString::fromLatin1(muxName));
        return false;
    }
    watchMuxerInput(toMux, true);

    if (audioCaps) {
        m_audioSrc = gst_element_factory_make("appsrc", "audio");
        setupSource(m_audioSrc, audioCaps.get());
        m_audioCaps = audioCaps;
        gst_bin_add(bin, m_audioSrc);
        GstElement* audioToMux = m_audioSrc;
        if (encodeAudio) {
            GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
            GstElement* resample = gst_element_factory_make("audioresample", nullptr);
            GstElement* encode = gst_element_factory_make("avenc_aac", nullptr);
            if (!convert || !resample || !encode) {
                error = tr("The GStreamer elements for the sound are missing (avenc_aac)");
                return false;
            }
            gst_bin_add_many(bin, convert, resample, encode, nullptr);
            gst_element_link_many(m_audioSrc, convert, resample, encode, nullptr);
            audioToMux = encode;
        }
        if (!gst_element_link_pads(audioToMux, "src", mux, "audio_%u")) {
            error = tr("Cannot connect the sound to the %1 muxer").arg(QString::fromLatin1(muxName));
            return false;
        }
        watchMuxerInput(audioToMux, false);
    }
    if (gst_element_set_state(m_output.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        error = tr("Cannot start writing %1").arg(shown(m_files.video));
        return false;
    }
    return true;
}

GstPadProbeReturn CClipJob::onDecodedFrame(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    auto* self = static_cast<CClipJob*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!GST_BUFFER_PTS_IS_VALID(buffer))
        return GST_PAD_PROBE_OK;
    // The decoder drops what lies before the segment; this holds the clip
    // to the span whatever the decoder does: a picture shown at the start
    // mark starts at it, none is shown at or after the end.
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    const GstClockTime duration = GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : 0;
    const GstClockTime end = kBase + GstClockTime(self->m_end - self->m_start);
    if (pts + duration <= kBase + kSlack || pts + kSlack >= end)
        return GST_PAD_PROBE_DROP;
    buffer = gst_buffer_make_writable(buffer);
    if (pts < kBase) {
        GST_BUFFER_PTS(buffer) = kBase;
        GST_BUFFER_DURATION(buffer) = pts + duration - kBase;
    }
    GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    return GST_PAD_PROBE_OK;
}

// Progress is where the file is written up to: the muxer interleaves the
// streams as it takes them, so it is the least of their positions, read at
// the muxer's inputs in running time (an encoder may shift its time stamps
// and segment by hours; the running time stays the clip's time).
void CClipJob::watchMuxerInput(GstElement* from, bool video)
{
    PadRef src(gst_element_get_static_pad(from, "src"));
    PadRef input(gst_pad_get_peer(src.get()));
    if (!input)
        return;
    if (!video)
        m_audioMuxed = true;
    gst_pad_add_probe(input.get(), GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      video ? &CClipJob::onMuxedVideo : &CClipJob::onMuxedAudio, this, nullptr);
}

GstPadProbeReturn CClipJob::onMuxedVideo(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    static_cast<CClipJob*>(data)->muxed(pad, info, true);
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn CClipJob::onMuxedAudio(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    static_cast<CClipJob*>(data)->muxed(pad, info, false);
    return GST_PAD_PROBE_OK;
}

void CClipJob::muxed(GstPad* pad, GstPadProbeInfo* info, bool video)
{
    if (!m_progress)
        return;
    GstClockTime position = GST_CLOCK_TIME_NONE;
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        if (!GST_BUFFER_PTS_IS_VALID(buffer))
            return;
        const EventPtr event(gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0));
        if (!event)
            return;
        const GstSegment* segment = nullptr;
        gst_event_parse_segment(event.get(), &segment);
        const GstClockTime duration = GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : 0;
        position = gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
        if (GST_CLOCK_TIME_IS_VALID(position))
            position += duration;
        if (!GST_CLOCK_TIME_IS_VALID(position))
            return;
    } else if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_EOS) {
        position = m_total;
    } else {
        return;
    }
    std::lock_guard lock(m_mutex);
    GstClockTime& mine = video ? m_muxedVideo : m_muxedAudio;
    mine = std::max(mine, position);
    const GstClockTime written = m_audioMuxed ? std::min(m_muxedVideo, m_muxedAudio) : m_muxedVideo;
    const double fraction = std::clamp(double(written) / double(m_total), 0.0, 1.0);
    // The end is told once everything is written (Run's last word).
    if (fraction - m_lastProgress >= 0.005 && fraction < 1.0) {
        m_lastProgress = fraction;
        m_progress(fraction);
    }
}

GstPadProbeReturn CClipJob::onWritten(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    // The file must reach the disk before it is renamed into place. Asking
    // for write-back as it grows lets the disk work while the muxer does,
    // instead of one long wait at the end.
    constexpr guint64 kStep = 16 << 20;
    auto* self = static_cast<CClipJob*>(data);
    self->m_written += gst_buffer_get_size(GST_PAD_PROBE_INFO_BUFFER(info));
    if (self->m_written - self->m_flushed >= kStep) {
        ::sync_file_range(self->m_videoWriter->Descriptor(), off64_t(self->m_flushed), off64_t(self->m_written - self->m_flushed),
                          SYNC_FILE_RANGE_WRITE);
        self->m_flushed = self->m_written;
    }
    return GST_PAD_PROBE_OK;
}

GstVideoOverlayComposition* CClipJob::onDraw(GstElement*, GstSample* sample, gpointer data)
{
    auto* self = static_cast<CClipJob*>(data);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoInfo info;
    if (!buffer || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample)))
        return nullptr;
    // The frame's second of the drive picks the record.
    const GstClockTime pts = GST_BUFFER_PTS_IS_VALID(buffer) ? std::max(GST_BUFFER_PTS(buffer), kBase) : kBase;
    const double drive = toSeconds(pts - kBase) + toSeconds(self->m_start);
    const auto record = std::size_t(std::max(0.0, std::floor(drive + 1e-6) - self->m_recordBase));
    const QSize size(GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info));
    std::lock_guard lock(self->m_overlayMutex);
    if (self->m_lastOverlay && record == self->m_lastRecord && size == self->m_lastSize)
        return gst_video_overlay_composition_ref(self->m_lastOverlay.get());
    OverlayCompositionPtr composition;
    for (const SOverlayPart& part : DrawClipOverlay(self->m_span, record, self->m_request.speedInMph, size)) {
        const QImage& image = part.image;
        const BufferPtr pixels(gst_buffer_new_memdup(image.constBits(), gsize(image.sizeInBytes())));
        gsize offsets[GST_VIDEO_MAX_PLANES] = {0, 0, 0, 0};
        gint strides[GST_VIDEO_MAX_PLANES] = {int(image.bytesPerLine()), 0, 0, 0};
        gst_buffer_add_video_meta_full(pixels.get(), GST_VIDEO_FRAME_FLAG_NONE, GST_VIDEO_OVERLAY_COMPOSITION_FORMAT_RGB,
                                       guint(image.width()), guint(image.height()), 1, offsets, strides);
        const OverlayRectanglePtr rect(gst_video_overlay_rectangle_new_raw(
            pixels.get(), part.at.x(), part.at.y(), guint(image.width()), guint(image.height()),
            GST_VIDEO_OVERLAY_FORMAT_FLAG_PREMULTIPLIED_ALPHA));
        if (!composition)
            composition.reset(gst_video_overlay_composition_new(rect.get()));
        else
            gst_video_overlay_composition_add_rectangle(composition.get(), rect.get());
    }
    self->m_lastOverlay = std::move(composition);
    self->m_lastRecord = record;
    self->m_lastSize = size;
    return self->m_lastOverlay ? gst_video_overlay_composition_ref(self->m_lastOverlay.get()) : nullptr;
}

GstFlowReturn CClipJob::onSample(GstAppSink* sink, bool video)
{
    // Everything the sink holds, oldest first: it may hold samples from
    // before the callback was set (see CClipInput::Open), and each left
    // behind would make the sink wait at the end for it to be taken.
    GstFlowReturn flow = GST_FLOW_OK;
    while (flow == GST_FLOW_OK) {
        SamplePtr sample(gst_app_sink_try_pull_sample(sink, 0));
        if (!sample)
            break;
        flow = handOn(sample.get(), video);
    }
    return flow;
}

// One sample of the input retimed into the output: drive time (the
// recording's own time plus the recordings before it) less the clip's
// start, in the output's segment.
GstFlowReturn CClipJob::handOn(GstSample* sample, bool video)
{
    GstClockTimeDiff zero;
    {
        std::lock_guard lock(m_mutex);
        if (video ? m_videoDone : m_audioDone)
            return GST_FLOW_EOS;
        zero = m_zero;
    }
    const std::optional<SClipSample> in = readSample(sample, zero);
    if (!in)
        return GST_FLOW_OK;
    GstClockTimeDiff pts = in->pts;
    const GstClockTimeDiff dts = in->dts;
    GstClockTime duration = GST_BUFFER_DURATION_IS_VALID(in->buffer) ? GST_BUFFER_DURATION(in->buffer) : 0;
    const auto finish = [&] {
        std::lock_guard lock(m_mutex);
        (video ? m_videoDone : m_audioDone) = true;
        return GST_FLOW_EOS;
    };
    BufferPtr out;
    if (video) {
        // Frames come in decode order. Every frame shown before the end
        // decodes before it, and so does every frame those refer to.
        if (dts + kSlack >= m_end) {
            flushHeld(std::nullopt);
            return finish();
        }
        // Before the key frame; also the leading pictures of an open GOP,
        // shown before their key frame and referring to frames before it.
        if (pts + kSlack < m_keyFrame || (!m_videoStarted && !in->key))
            return GST_FLOW_OK;
        // The key frame waits for the next frame that goes in: with its
        // leading pictures left out, it is decoded right before that one.
        // A frame shown after the end goes in only when a frame shown
        // before the end follows, which may refer to it.
        if (!m_videoStarted || pts + kSlack >= m_end) {
            m_keyHeld = m_keyHeld || !m_videoStarted;
            m_videoStarted = true;
            m_held.push_back({ownSample(sample), zero});
            return GST_FLOW_OK;
        }
        if (const GstFlowReturn flow = flushHeld(dts); flow != GST_FLOW_OK)
            return flow;
        out.reset(gst_buffer_copy(in->buffer));
    } else if (m_audioRaw) {
        if (pts + kSlack >= m_end)
            return finish();
        // Sound is cut to the sample at both ends.
        const int bpf = GST_AUDIO_INFO_BPF(&m_audioInfo);
        const int rate = GST_AUDIO_INFO_RATE(&m_audioInfo);
        const gsize size = gst_buffer_get_size(in->buffer);
        gsize head = 0;
        if (pts < m_start) {
            head = std::min(size, gsize(gst_util_uint64_scale_round(GstClockTime(m_start - pts), rate, GST_SECOND)) * bpf);
            pts = m_start;
        }
        const gsize untilEnd = gsize(gst_util_uint64_scale_round(GstClockTime(m_end - pts), rate, GST_SECOND)) * bpf;
        const gsize bytes = std::min(size - head, untilEnd);
        if (bytes == 0)
            return GST_FLOW_OK;
        out.reset(gst_buffer_copy_region(in->buffer, GST_BUFFER_COPY_ALL, head, bytes));
        duration = gst_util_uint64_scale_round(bytes / bpf, GST_SECOND, rate);
    } else {
        if (pts + kSlack >= m_end)
            return finish();
        if (pts + kSlack < m_start)
            return GST_FLOW_OK; // a coded block of sound is not cut: the first one starts at or after the clip
        out.reset(gst_buffer_copy(in->buffer));
    }
    return pushBuffer(std::move(out), video, pts, dts, duration);
}

// Hands on the video frames held back; `nextDts` is the decode time of
// the frame that follows them (none at the end: then only the key frame
// goes, what was shown after the end stays out).
GstFlowReturn CClipJob::flushHeld(std::optional<GstClockTimeDiff> nextDts)
{
    std::vector<SHeldFrame> held = std::exchange(m_held, {});
    const bool keyHeld = std::exchange(m_keyHeld, false);
    for (std::size_t i = 0; i < held.size() && (nextDts || (keyHeld && i == 0)); ++i) {
        const std::optional<SClipSample> in = readSample(held[i].sample.get(), held[i].zero);
        if (!in)
            continue;
        const GstClockTime duration = GST_BUFFER_DURATION_IS_VALID(in->buffer) ? GST_BUFFER_DURATION(in->buffer) : 0;
        const GstClockTimeDiff pts = in->pts;
        GstClockTimeDiff dts = in->dts;
        if (keyHeld && i == 0 && nextDts && duration) {
            // One frame before the next, never after it shows: the frames
            // left out would otherwise count as its duration.
            const std::optional<SClipSample> next = i + 1 < held.size() ? readSample(held[i + 1].sample.get(), held[i + 1].zero) : std::nullopt;
            const GstClockTimeDiff following = next ? next->dts : *nextDts;
            dts = std::max(dts, std::min(following - GstClockTimeDiff(duration), pts));
        }
        if (const GstFlowReturn flow = pushBuffer(BufferPtr(gst_buffer_copy(in->buffer)), true, pts, dts, duration); flow != GST_FLOW_OK)
            return flow;
    }
    return GST_FLOW_OK;
}

// Hands the buffer to the output at its drive times.
GstFlowReturn CClipJob::pushBuffer(BufferPtr owned, bool video, GstClockTimeDiff pts, GstClockTimeDiff dts, GstClockTime duration)
{
    GstBuffer* out = owned.get();
    GST_BUFFER_PTS(out) = kBase + GstClockTime(std::max(pts - m_start, -GstClockTimeDiff(kBase)));
    GST_BUFFER_DTS(out) = video ? kBase + GstClockTime(std::max(dts - m_start, -GstClockTimeDiff(kBase))) : GST_CLOCK_TIME_NONE;
    GST_BUFFER_DURATION(out) = duration ? duration : GST_CLOCK_TIME_NONE;
    GST_BUFFER_OFFSET(out) = GST_BUFFER_OFFSET_NONE;
    GST_BUFFER_OFFSET_END(out) = GST_BUFFER_OFFSET_NONE;
    const SamplePtr retimed(gst_sample_new(out, (video ? m_videoCaps : m_audioCaps).get(), &m_segment, nullptr));
    const GstFlowReturn flow = gst_app_src_push_sample(GST_APP_SRC(video ? m_videoSrc : m_audioSrc), retimed.get());
    return flow == GST_FLOW_OK ? GST_FLOW_OK : GST_FLOW_ERROR;
}

bool CClipJob::pollOutput(QString& error)
{
    const GstRef<GstBus> bus(gst_element_get_bus(m_output.get()));
    MessagePtr message(gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR));
    if (!message)
        return true;
    error = tr("Cannot write %1: %2").arg(shown(m_files.video), busError(message.get()));
    return false;
}

bool CClipJob::feed(CClipInput& input, GstClockTimeDiff offset, QString& error)
{
    {
        std::lock_guard lock(m_mutex);
        m_zero = input.Origin() - offset;
        m_videoDone = false;
        m_audioDone = !m_audioSrc || !input.AudioSink();
    }
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = +[](GstAppSink* sink, gpointer data) {
        return static_cast<CClipJob*>(data)->onSample(sink, true);
    };
    gst_app_sink_set_callbacks(input.VideoSink(), &callbacks, this, nullptr);
    if (m_audioSrc && input.AudioSink()) {
        GstAppSinkCallbacks audio{};
        audio.new_sample = +[](GstAppSink* sink, gpointer data) {
            return static_cast<CClipJob*>(data)->onSample(sink, false);
        };
        gst_app_sink_set_callbacks(input.AudioSink(), &audio, this, nullptr);
    } else if (input.AudioSink()) {
        g_object_set(input.AudioSink(), "drop", TRUE, "max-buffers", 1u, nullptr);
    }
    // What the sinks held before the callbacks were set goes first.
    for (const bool video : {true, false}) {
        const bool wanted = video || (m_audioSrc && input.AudioSink());
        for (const SamplePtr& sample : input.TakeHeld(video)) {
            if (wanted)
                handOn(sample.get(), video);
        }
    }
    gst_element_set_state(input.Pipeline(), GST_STATE_PLAYING);
    const GstRef<GstBus> bus(gst_element_get_bus(input.Pipeline()));
    bool ok = true;
    for (;;) {
        if (m_cancel) {
            ok = false;
            break;
        }
        if (!pollOutput(error)) {
            m_outputFailed = true;
            ok = false;
            break;
        }
        {
            std::lock_guard lock(m_mutex);
            if (m_videoDone && m_audioDone)
                break;
        }
        MessagePtr message(gst_bus_timed_pop_filtered(bus.get(), kWait, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
        if (!message)
            continue;
        if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_EOS)
            break;
        // A failed push (the output gave up) shows here too; the output's reason is the better one.
        if (pollOutput(error))
            error = tr("Cannot read %1: %2").arg(shown(input.Path()), busError(message.get()));
        else
            m_outputFailed = true;
        ok = false;
        break;
    }
    if (!ok && m_output)
        gst_element_set_state(m_output.get(), GST_STATE_NULL); // unblocks a push waiting for room
    gst_element_set_state(input.Pipeline(), GST_STATE_NULL);
    return ok;
}

bool CClipJob::finishOutput(QString& error)
{
    flushHeld(std::nullopt); // a clip of its key frame alone
    gst_app_src_end_of_stream(GST_APP_SRC(m_videoSrc));
    if (m_audioSrc)
        gst_app_src_end_of_stream(GST_APP_SRC(m_audioSrc));
    const GstRef<GstBus> bus(gst_element_get_bus(m_output.get()));
    bool ok = false;
    while (!m_cancel) {
        MessagePtr message(gst_bus_timed_pop_filtered(bus.get(), kWait, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
        if (!message)
            continue;
        if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR)
            error = tr("Cannot write %1: %2").arg(shown(m_files.video), busError(message.get()));
        else
            ok = true;
        break;
    }
    gst_element_set_state(m_output.get(), GST_STATE_NULL);
    return ok;
}

// Why the recordings cannot go into one clip, or empty. One MP4 track has
// one description of its frames, so the recordings must agree on what it
// says; each stream is compared with the first recording's (a recording
// without sound leaves a silent gap).
QString CClipJob::joinProblem(const std::vector<std::pair<QString, std::pair<CapsRef, CapsRef>>>& formats) const
{
    for (std::size_t i = 1; i < formats.size(); ++i) {
        const auto& [firstPath, first] = formats.front();
        const auto& [path, format] = formats[i];
        QString difference = formatDifference(first.first.get(), format.first.get());
        if (difference.isEmpty() && first.second && format.second)
            difference = formatDifference(first.second.get(), format.second.get());
        if (!difference.isEmpty())
            return tr("%1 and %2 cannot be joined into one clip: %3. A clip joins recordings of one format; export them one by one")
                .arg(QFileInfo(firstPath).fileName(), QFileInfo(path).fileName(), difference);
    }
    return {};
}

SClipResult CClipJob::Run()
{
    EnsureGstInitialized();
    const SClipRequest& r = m_request;
    if (r.videos.isEmpty())
        return fail(SClipResult::InputError, tr("No recording to export"));
    if (!(r.from >= 0) || !(r.to >= 0) || (r.toVideo <= 0 && !(r.to > r.from)))
        return fail(SClipResult::InputError, tr("The span's end must come after its start"));
    m_files = ClipFilesFor(r.target);
    if (const SFileResult allowed = CheckClipOutputs(m_files, r.videos); !allowed)
        return fail(SClipResult::OutputError, allowed.error);
    // What an export killed in this folder left behind goes before more is written.
    RemoveStaleTemporaries(QFileInfo(m_files.video).absolutePath());

    // All three files are staged first: an existing one is refused before any work.
    CSafeFileWriter videoWriter(m_files.video, r.existing);
    CSafeFileWriter nmeaWriter(m_files.nmea, r.existing);
    CSafeFileWriter gpxWriter(m_files.gpx, r.existing);
    for (CSafeFileWriter* writer : {&videoWriter, &nmeaWriter, &gpxWriter}) {
        if (const SFileResult opened = writer->Open(); !opened)
            return fail(SClipResult::OutputError, opened.error);
    }
    m_videoWriter = &videoWriter;

    // First the lengths, up to the span's end, and where the video starts:
    // the record of every frame must be known before the first is drawn.
    const auto from = GstClockTimeDiff(toClock(r.from));
    const auto toVideo = std::size_t(std::clamp<qsizetype>(r.toVideo, 0, r.videos.size() - 1));
    m_end = std::numeric_limits<GstClockTimeDiff>::max(); // until the out mark's recording is reached
    QString error;
    std::vector<double> durations;
    std::vector<GstClockTimeDiff> offsets;
    std::vector<std::pair<QString, std::pair<CapsRef, CapsRef>>> formats; // of the recordings in the span
    std::optional<std::size_t> firstInSpan;
    GstClockTimeDiff offset = 0;
    for (qsizetype i = 0; i < r.videos.size() && offset + kSlack < m_end; ++i) {
        if (std::size_t(i) == toVideo)
            m_end = offset + GstClockTimeDiff(toClock(r.to));
        CClipInput input(r.videos.at(i));
        const bool seek = !firstInSpan && from > offset;
        if (!input.Open(m_cancel, error, seek ? std::optional<GstClockTime>(from - offset) : std::nullopt))
            return fail(SClipResult::InputError, error);
        const auto duration = GstClockTimeDiff(input.Duration());
        durations.push_back(toSeconds(input.Duration()));
        offsets.push_back(offset);
        if (!firstInSpan && offset + duration > from + kSlack)
            firstInSpan = std::size_t(i);
        if (firstInSpan)
            formats.push_back({input.Path(), {input.VideoCaps(), input.AudioCaps()}});
        if (firstInSpan == std::size_t(i)) {
            if (!input.FindKeyFrame(GstClockTime(from - offset), m_cancel))
                return fail(SClipResult::Cancelled, {});
            m_keyFrame = offset + input.First();
            m_start = r.overlay ? std::max(from, m_keyFrame) : m_keyFrame;
        }
        offset += duration;
    }
    m_end = std::min(m_end, offset);
    if (!firstInSpan || m_end <= m_start + kSlack)
        return fail(SClipResult::InputError, tr("The span starts after the end of the recordings"));
    if (const QString problem = joinProblem(formats); !problem.isEmpty())
        return fail(SClipResult::InputError, problem);
    m_total = GstClockTime(std::max<GstClockTimeDiff>(1, m_end - m_start));
    loadTelemetry(durations, toSeconds(m_start));

    for (std::size_t i = *firstInSpan; i < durations.size(); ++i) {
        CClipInput input(r.videos.at(qsizetype(i)));
        const bool first = i == *firstInSpan;
        if (!input.Open(m_cancel, error, first && from > offsets[i] ? std::optional<GstClockTime>(from - offsets[i]) : std::nullopt))
            return fail(SClipResult::InputError, error);
        if (first && !buildOutput(input, error))
            return fail(SClipResult::OutputError, error);
        if (!feed(input, offsets[i], error))
            return fail(m_outputFailed ? SClipResult::OutputError : SClipResult::InputError, error);
    }
    if (!finishOutput(error))
        return fail(SClipResult::OutputError, error);
    if (m_driveStart.isValid() && !stampCreationTime(videoWriter.TemporaryPath(), driveStartClock()))
        return fail(SClipResult::OutputError, tr("Cannot write the creation time into %1").arg(shown(m_files.video)));

    nmeaWriter.Write(m_spanNmea);
    gpxWriter.Write(GpxDocument({&m_span}, QFileInfo(m_files.video).completeBaseName()));
    if (m_cancel)
        return fail(SClipResult::Cancelled, {});
    // The three files replace what they replace together or not at all.
    if (const SFileResult committed = CommitTogether({&videoWriter, &nmeaWriter, &gpxWriter}); !committed)
        return fail(SClipResult::OutputError, committed.error);
    SClipResult result;
    result.outcome = SClipResult::Done;
    result.files = {videoWriter.Target(), nmeaWriter.Target(), gpxWriter.Target()};
    result.start = toSeconds(m_start);
    result.end = toSeconds(m_end);
    if (m_progress)
        m_progress(1.0);
    return result;
}

} // namespace

SClipResult ExportClip(const SClipRequest& request, const std::atomic<bool>& cancel, const std::function<void(double)>& progress)
{
    return CClipJob(request, cancel, progress).Run();
}

QStringList ClipCodecsOutsideMp4(const QStringList& videos)
{
    EnsureGstInitialized();
    QStringList codecs;
    if (videos.isEmpty())
        return codecs;
    const std::atomic<bool> never{false};
    CClipInput input(videos.first());
    QString error;
    if (!input.Open(never, error, std::nullopt))
        return codecs;
    const CapsRef video = input.VideoCaps();
    const CapsRef audio = input.AudioCaps();
    if (video && muxTakes("qtmux", "video", video.get()) && !muxTakes("mp4mux", "video", video.get()))
        codecs << codecName(video.get());
    if (audio && muxTakes("qtmux", "audio", audio.get()) && !muxTakes("mp4mux", "audio", audio.get()))
        codecs << codecName(audio.get());
    return codecs;
}

QString ClipVideoTarget(const QString& target, const QStringList& videos, bool overlay)
{
    const QFileInfo info(target);
    if (overlay || info.suffix().compare(u"mp4", Qt::CaseInsensitive) != 0 || ClipCodecsOutsideMp4(videos).isEmpty())
        return target;
    return target.left(target.size() - info.suffix().size()) + QStringLiteral("mov");
}

double ClipCopyStart(const QStringList& videos, double from)
{
    EnsureGstInitialized();
    const std::atomic<bool> never{false};
    GstClockTime offset = 0;
    const GstClockTime target = toClock(from);
    for (const QString& video : videos) {
        CClipInput input(video);
        QString error;
        if (!input.Open(never, error, target > offset ? std::optional<GstClockTime>(target - offset) : std::nullopt))
            return from;
        if (offset + input.Duration() > target + kSlack)
            return input.FindKeyFrame(target - offset, never) ? toSeconds(GstClockTimeDiff(offset) + input.First()) : from;
        offset += input.Duration();
    }
    return from;
}

// ---------------------------------------------------------------- on a thread

CClipExport::CClipExport(QObject* parent) : QObject(parent) {}

CClipExport::~CClipExport()
{
    m_cancel = true;
    *m_alive = false;
    join();
}

void CClipExport::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void CClipExport::Start(const SClipRequest& request)
{
    if (m_running)
        return;
    join();
    m_running = true;
    m_cancel = false;
    m_result = {};
    m_thread = std::thread([this, request, alive = m_alive] {
        const auto progress = [this, alive](double fraction) {
            QMetaObject::invokeMethod(this, [this, alive, fraction] {
                if (*alive && m_running)
                    emit this->progress(fraction);
            }, Qt::QueuedConnection);
        };
        SClipResult result = ExportClip(request, m_cancel, progress);
        QMetaObject::invokeMethod(this, [this, alive, result] {
            if (!*alive)
                return;
            join();
            m_result = result;
            m_running = false;
            emit finished();
        }, Qt::QueuedConnection);
    });
}

void CClipExport::Cancel() { m_cancel = true; }

} // namespace wendax
