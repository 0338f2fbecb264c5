#include "engine/export/clip_input.h"

#include "core/files/file_name.h"
#include "core/files/safe_file.h"

#include <utility>

namespace wendax {

namespace {

// Time stamps are read with this much slack (see kClipSlack).
constexpr GstClockTimeDiff kSlack = kClipSlack;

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

} // namespace

std::optional<SClipSample> ReadClipSample(GstSample* sample, GstClockTimeDiff zero)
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

CClipInput::~CClipInput()
{
    if (m_pipeline)
        gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
}

bool CClipInput::Open(const std::atomic<bool>& cancel, QString& error, std::optional<GstClockTime> seekTo)
{
    qCDebug(lcExport).noquote() << "clip export opens" << m_path;
    // A FIFO or a device would block the demuxer or never end.
    if (const SError regular = CheckRegularFile(m_path); !regular.ok()) {
        error = regular.why;
        return false;
    }
    m_timeline = ReadRecordingTimeline(m_path, kTimelineTimeout);
    if (m_timeline.demuxer.isEmpty()) {
        error = tr("%1 is not a recording that can be read").arg(ShownPath(m_path));
        return false;
    }
    m_pipeline = ElementRef(gst_pipeline_new("clip-input"));
    const ElementRef src(gst_element_factory_make("filesrc", nullptr));
    const ElementRef demux(MakeElement(m_timeline.demuxer));
    if (!src || !demux) {
        error = tr("The GStreamer elements filesrc and %1 are missing").arg(m_timeline.demuxer);
        return false;
    }
    g_object_set(src.get(), "location", EncodeFileName(m_path).constData(), nullptr);
    gst_bin_add_many(GST_BIN(m_pipeline.get()), src.get(), demux.get(), nullptr);
    gst_element_link(src.get(), demux.get());
    g_signal_connect(demux.get(), "pad-added", G_CALLBACK(&CClipInput::padAdded), this);
    g_signal_connect(demux.get(), "no-more-pads", G_CALLBACK(+[](GstElement* demuxer, gpointer data) {
                         static_cast<CClipInput*>(data)->m_noMorePads = true;
                         WakeClipWait(demuxer);
                     }),
                     this);
    gst_element_set_state(m_pipeline.get(), GST_STATE_PAUSED);
    if (!waitPrerolled(cancel, error))
        return false;
    if (!m_video) {
        error = tr("%1 holds no video stream").arg(ShownPath(m_path));
        return false;
    }
    if (m_timeline.duration == 0) {
        error = tr("%1 does not say how long it is").arg(ShownPath(m_path));
        return false;
    }
    // 0: no seek. A time beyond the end is in a later recording
    // (tsdemux fails a seek there).
    m_start = seekTo && *seekTo < m_timeline.duration ? *seekTo : 0;
    return startAt(cancel, error, false);
}

// To the key frame at or before m_start. The demuxer picks it by decode
// time, and an open GOP's key frame decodes well before it shows: when the
// frame found shows after the time, again from further back. A stream that
// starts before its first frame (an empty edit) goes to the first frame for
// a start at 0. A pipeline that has `moved` since it prerolled seeks in any
// case.
bool CClipInput::startAt(const std::atomic<bool>& cancel, QString& error, bool moved)
{
    const GstClockTime time = m_start;
    GstClockTime back = 0;
    for (int attempt = 0;; ++attempt) {
        const GstClockTime target = time > back ? time - back : 0;
        if (moved || target > 0 || m_timeline.origin > 0) {
            const auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT | GST_SEEK_FLAG_SNAP_BEFORE);
            if (!gst_element_seek_simple(m_pipeline.get(), GST_FORMAT_TIME, flags, gint64(target + m_timeline.origin))
                || !waitPrerolled(cancel, error)) {
                if (error.isEmpty())
                    error = tr("Cannot seek in %1").arg(ShownPath(m_path));
                return false;
            }
        }
        if (!takeFirst()) {
            error = tr("%1 holds no frame to start from").arg(ShownPath(m_path));
            return false;
        }
        if (target == 0 || m_first <= GstClockTimeDiff(time) + kSlack || attempt == 4)
            return true;
        back = std::max<GstClockTime>(back * 2, GstClockTime(m_first - GstClockTimeDiff(time)) + GST_SECOND);
    }
}

bool CClipInput::FindKeyFrame(GstClockTime time, const std::atomic<bool>& cancel)
{
    if (AudioSink())
        g_object_set(AudioSink(), "drop", TRUE, "max-buffers", 1u, nullptr);
    const auto consider = [&](GstSample* sample) {
        const std::optional<SClipSample> s = ReadClipSample(sample, Origin());
        if (!s)
            return true;
        // Frames come in decode order: once one decodes after the time,
        // every later one shows after it.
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
    // Held still; Rewind makes it ready to be fed again.
    gst_element_set_state(m_pipeline.get(), GST_STATE_PAUSED);
    return !cancel;
}

bool CClipInput::Rewind(const std::atomic<bool>& cancel, QString& error)
{
    if (AudioSink())
        g_object_set(AudioSink(), "drop", FALSE, "max-buffers", 0u, nullptr);
    if (!startAt(cancel, error, true))
        return false;
    // The search may have played to the end: an end it left on the bus is
    // not the feed's.
    const GstRef<GstBus> bus(gst_element_get_bus(m_pipeline.get()));
    while (MessagePtr{gst_bus_pop_filtered(bus.get(), GST_MESSAGE_EOS)}) {
    }
    return true;
}

std::vector<SamplePtr> CClipInput::TakeHeld(bool video) { return std::exchange(video ? m_heldVideo : m_heldAudio, {}); }

CapsRef CClipInput::sinkCaps(GstElement* sink)
{
    PadRef pad(gst_element_get_static_pad(sink, "sink"));
    return CapsRef(gst_pad_get_current_caps(pad.get()));
}

// A sink renders what comes before its segment's start without waiting for
// the preroll: a stream with B-frames decodes its first frames (the key
// frame among them) before the start, since their decode times are earlier
// than their display times. Those samples are already queued in the sink;
// they are taken out here and come first, ahead of the preroll (read
// before: a pull from the empty queue of a paused sink lets go of its
// preroll sample).
bool CClipInput::takeFirst()
{
    SamplePtr preroll(gst_app_sink_try_pull_preroll(GST_APP_SINK(m_video.get()), 0));
    m_heldVideo.clear();
    m_heldAudio.clear();
    for (GstElement* sink : {m_video.get(), m_audio.get()}) {
        if (!sink)
            continue;
        std::vector<SamplePtr>& held = sink == m_video.get() ? m_heldVideo : m_heldAudio;
        while (SamplePtr sample{gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 0)})
            held.push_back(OwnClipSample(sample.get()));
    }
    // The first key frame: the demuxer may start a frame or two before it
    // in decode order.
    std::optional<SClipSample> first;
    for (const SamplePtr& sample : m_heldVideo) {
        first = ReadClipSample(sample.get(), Origin());
        if (first && first->key)
            break;
    }
    if (!first || !first->key) {
        if (const std::optional<SClipSample> prerolled = ReadClipSample(preroll.get(), Origin()); prerolled && (!first || prerolled->key))
            first = prerolled;
    }
    if (first)
        m_first = first->pts;
    return first.has_value();
}

// Until every stream the demuxer found has its first buffer in its sink (or
// an error, or a cancel). Looked at again whenever the bus hears that a
// preroll ended or the demuxer found its last stream, not only once a wait
// runs out: an open is a few of these.
bool CClipInput::waitPrerolled(const std::atomic<bool>& cancel, QString& error)
{
    const GstRef<GstBus> bus(gst_element_get_bus(m_pipeline.get()));
    while (!cancel) {
        if (m_noMorePads && gst_element_get_state(m_pipeline.get(), nullptr, nullptr, 0) == GST_STATE_CHANGE_SUCCESS)
            return true;
        MessagePtr message(gst_bus_timed_pop_filtered(bus.get(), kClipWait,
                                                      GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_APPLICATION)));
        if (message && GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR) {
            error = tr("Cannot read %1: %2").arg(ShownPath(m_path), ClipBusError(message.get()));
            return false;
        }
    }
    return false;
}

void CClipInput::padAdded(GstElement*, GstPad* pad, gpointer data)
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
        const ElementRef sink(gst_element_factory_make("fakesink", nullptr));
        if (!sink)
            return;
        g_object_set(sink.get(), "sync", FALSE, "async", FALSE, nullptr);
        gst_bin_add(bin, sink.get());
        gst_element_sync_state_with_parent(sink.get());
        PadRef sinkPad(gst_element_get_static_pad(sink.get(), "sink"));
        gst_pad_link(pad, sinkPad.get());
        return;
    }
    const ElementRef parser(gst_element_factory_make(parserFor(caps.get()), nullptr));
    // Each stream on a thread of its own: the demuxer's one thread would
    // otherwise wait on a prerolled sink while the other starves.
    const ElementRef queue(gst_element_factory_make("queue", nullptr));
    const ElementRef sink(gst_element_factory_make("appsink", nullptr));
    if (!parser || !queue || !sink)
        return;
    g_object_set(queue.get(), "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time", guint64(3 * GST_SECOND), nullptr);
    const char* parserName = GST_OBJECT_NAME(gst_element_get_factory(parser.get()));
    if (g_str_equal(parserName, "h264parse") || g_str_equal(parserName, "h265parse")) {
        // What MP4 carries: length-prefixed units, one picture per buffer.
        const char* media = gst_structure_get_name(gst_caps_get_structure(caps.get(), 0));
        CapsRef want(gst_caps_new_simple(media, "stream-format", G_TYPE_STRING, g_str_equal(media, "video/x-h264") ? "avc" : "hvc1",
                                         "alignment", G_TYPE_STRING, "au", nullptr));
        g_object_set(sink.get(), "caps", want.get(), nullptr);
    } else if (g_str_equal(parserName, "aacparse")) {
        // What MP4 carries: raw blocks, not the ADTS frames of a TS.
        CapsRef want(gst_caps_new_simple("audio/mpeg", "stream-format", G_TYPE_STRING, "raw", nullptr));
        g_object_set(sink.get(), "caps", want.get(), nullptr);
    }
    // Unbounded: the demuxer's one thread feeds both sinks, so a full one
    // would stall the other.
    g_object_set(sink.get(), "sync", FALSE, "max-buffers", 0u, "emit-signals", FALSE, nullptr);
    gst_bin_add_many(bin, parser.get(), queue.get(), sink.get(), nullptr);
    gst_element_link_many(parser.get(), queue.get(), sink.get(), nullptr);
    gst_element_sync_state_with_parent(sink.get());
    gst_element_sync_state_with_parent(queue.get());
    gst_element_sync_state_with_parent(parser.get());
    PadRef parserPad(gst_element_get_static_pad(parser.get(), "sink"));
    gst_pad_link(pad, parserPad.get());
    *slot = sink;
}

} // namespace wendax
