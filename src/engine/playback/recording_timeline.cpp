#include "engine/playback/recording_timeline.h"

#include "core/files/file_name.h"
#include "engine/playback/media_probe.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace wendax {

namespace {

// How far before the demuxer's estimate of the end the last frames are
// read from: the estimate is off by a tenth of a second or so.
constexpr GstClockTime kTailSpan = 2 * GST_SECOND;

constexpr const char* kScanNews = "wendax-timeline-news";

// One scan's state, shared with the streaming threads.
struct SScan {
    GstElement* pipeline = nullptr;
    std::mutex mutex;
    bool mpegTs = false;
    bool videoPad = false;
    bool noMorePads = false;
    std::optional<GstClockTime> first; // stream time of the first video frame
    bool flushed = false;              // a seek flushed the stream: what follows is the tail
    bool ended = false;                // the video reached its end
    std::vector<GstClockTime> tail;    // stream times of the frames read (MPEG-TS only)
    // A streaming thread that adds and starts elements must be done before
    // the pipeline is stopped: stopping waits for that thread while it
    // waits for the state lock the stop holds. `closing` turns away any
    // that come later.
    std::condition_variable building;
    int builders = 0;
    bool closing = false;
};

// Held by a streaming thread while it adds elements to the pipeline; false
// when the pipeline is being stopped and nothing may be added.
class CBuilding {
public:
    explicit CBuilding(SScan& scan) : m_scan(scan)
    {
        std::lock_guard lock(m_scan.mutex);
        m_allowed = !m_scan.closing;
        if (m_allowed)
            ++m_scan.builders;
    }
    ~CBuilding()
    {
        if (!m_allowed)
            return;
        std::lock_guard lock(m_scan.mutex);
        --m_scan.builders;
        m_scan.building.notify_all();
    }
    CBuilding(const CBuilding&) = delete;
    CBuilding& operator=(const CBuilding&) = delete;
    explicit operator bool() const { return m_allowed; }

private:
    SScan& m_scan;
    bool m_allowed = false;
};

void postNews(GstElement* from)
{
    gst_element_post_message(from, gst_message_new_application(GST_OBJECT(from), gst_structure_new_empty(kScanNews)));
}

QString demuxerFor(GstCaps* container)
{
    GList* demuxers = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DEMUXER, GST_RANK_MARGINAL);
    GList* taking = g_list_sort(gst_element_factory_list_filter(demuxers, container, GST_PAD_SINK, FALSE),
                                gst_plugin_feature_rank_compare_func);
    const QString name = taking ? QString::fromUtf8(GST_OBJECT_NAME(taking->data)) : QString();
    gst_plugin_feature_list_free(taking);
    gst_plugin_feature_list_free(demuxers);
    return name;
}

GstPadProbeReturn onVideo(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    auto* scan = static_cast<SScan*>(data);
    bool news = false;
    if (info->type & (GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_EVENT_FLUSH)) {
        const GstEventType type = GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info));
        std::lock_guard lock(scan->mutex);
        if (type == GST_EVENT_FLUSH_STOP) {
            scan->flushed = true;
            scan->ended = false;
            scan->tail.clear();
        } else if (type == GST_EVENT_EOS) {
            scan->ended = news = true;
        }
    } else if (GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info); buffer && GST_BUFFER_PTS_IS_VALID(buffer)) {
        GstEvent* segmentEvent = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
        const GstSegment* segment = nullptr;
        if (segmentEvent)
            gst_event_parse_segment(segmentEvent, &segment);
        const GstClockTime t = segment && segment->format == GST_FORMAT_TIME
                                   ? gst_segment_to_stream_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer))
                                   : GST_BUFFER_PTS(buffer);
        if (segmentEvent)
            gst_event_unref(segmentEvent);
        std::lock_guard lock(scan->mutex);
        if (GST_CLOCK_TIME_IS_VALID(t)) {
            news = !scan->first;
            if (!scan->first)
                scan->first = t;
            if (scan->mpegTs)
                scan->tail.push_back(t);
        }
    }
    if (news)
        postNews(scan->pipeline);
    return GST_PAD_PROBE_OK;
}

void onPadAdded(GstElement*, GstPad* pad, gpointer data)
{
    auto* scan = static_cast<SScan*>(data);
    const CBuilding building(*scan);
    if (!building)
        return;
    // Every stream runs into a sink that takes it at once, so that none
    // holds up the others; the first video stream is watched on the way.
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (!sink)
        return;
    g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
    gst_bin_add(GST_BIN(scan->pipeline), sink);
    gst_element_sync_state_with_parent(sink);
    PadRef sinkPad(gst_element_get_static_pad(sink, "sink"));
    gst_pad_link(pad, sinkPad.get());
    {
        std::lock_guard lock(scan->mutex);
        if (scan->videoPad || PadStreamKind(pad) != QLatin1String("video"))
            return;
        scan->videoPad = true;
    }
    gst_pad_add_probe(pad,
                      GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM
                                      | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                      &onVideo, scan, nullptr);
}

void onNoMorePads(GstElement* demuxer, gpointer data)
{
    auto* scan = static_cast<SScan*>(data);
    {
        std::lock_guard lock(scan->mutex);
        scan->noMorePads = true;
    }
    postNews(demuxer);
}

// The end of the last frame among the stream times of the last frames: the
// latest time plus the usual step between two frames (the demuxer gives no
// durations), in presentation order whatever the decode order.
std::optional<GstClockTime> endOfFrames(std::vector<GstClockTime> times)
{
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    if (times.size() < 2)
        return std::nullopt;
    std::vector<GstClockTime> steps;
    for (std::size_t i = 1; i < times.size(); ++i)
        steps.push_back(times[i] - times[i - 1]);
    std::nth_element(steps.begin(), steps.begin() + std::ptrdiff_t(steps.size() / 2), steps.end());
    return times.back() + steps[steps.size() / 2];
}

} // namespace

SRecordingTimeline ReadRecordingTimeline(const QString& path, GstClockTime timeout)
{
    SRecordingTimeline timeline;
    if (timeout == 0)
        return timeline;
    // The demuxer is chosen and linked before the pipeline starts.
    const CapsRef container = FindContainerType(path);
    const QString factory = container ? demuxerFor(container.get()) : QString();
    if (factory.isEmpty())
        return timeline; // no demuxer takes the file
    ElementRef pipeline(gst_pipeline_new(nullptr));
    const ElementRef source(MakeElement(QStringLiteral("filesrc")));
    const ElementRef demuxer(MakeElement(factory));
    if (!pipeline || !source || !demuxer)
        return timeline;
    SScan scan;
    scan.pipeline = pipeline.get();
    const bool mpegTs = g_str_equal(gst_structure_get_name(gst_caps_get_structure(container.get(), 0)), "video/mpegts");
    scan.mpegTs = mpegTs;
    g_object_set(source.get(), "location", EncodeFileName(path).constData(), nullptr);
    g_signal_connect(demuxer.get(), "pad-added", G_CALLBACK(onPadAdded), &scan);
    g_signal_connect(demuxer.get(), "no-more-pads", G_CALLBACK(onNoMorePads), &scan);
    gst_bin_add_many(GST_BIN(pipeline.get()), source.get(), demuxer.get(), nullptr);
    if (!gst_element_link(source.get(), demuxer.get()))
        return timeline;
    timeline.demuxer = factory;

    const GstRef<GstBus> bus(gst_element_get_bus(pipeline.get()));
    const QDeadlineTimer deadline{std::chrono::nanoseconds(timeout)};
    // Reads the bus until `done` holds, the file fails or the time is up.
    const auto waitFor = [&](auto done) {
        for (;;) {
            {
                std::lock_guard lock(scan.mutex);
                if (done())
                    return true;
            }
            const auto left = GstClockTime(std::max<qint64>(deadline.remainingTimeNSecs(), 0));
            const MessagePtr msg(gst_bus_timed_pop_filtered(
                bus.get(), left, GstMessageType(GST_MESSAGE_APPLICATION | GST_MESSAGE_ERROR | GST_MESSAGE_EOS)));
            if (!msg || GST_MESSAGE_TYPE(msg.get()) == GST_MESSAGE_ERROR) {
                qCDebug(lcEngine) << "timeline of" << path << (msg ? "cannot be read" : "ran out of time");
                return false;
            }
            // The end of every stream: nothing more comes.
            if (GST_MESSAGE_TYPE(msg.get()) == GST_MESSAGE_EOS) {
                std::lock_guard lock(scan.mutex);
                return done();
            }
        }
    };
    // Playing without a clock: the demuxer reads as fast as it can.
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    const bool started = waitFor([&] { return scan.first || (scan.noMorePads && !scan.videoPad); });
    {
        std::lock_guard lock(scan.mutex);
        timeline.origin = scan.first.value_or(0);
    }
    gint64 estimate = 0;
    if (started && demuxer && (!gst_element_query_duration(demuxer.get(), GST_FORMAT_TIME, &estimate) || estimate < 0))
        estimate = 0;
    timeline.keyFrameSeeks = !mpegTs;
    if (mpegTs && started) {
        // The estimate is the span of the clock references, which start
        // before the first frame and end after the last: the end is where
        // the last frame ends, read from the frames near the end.
        bool read = false;
        {
            std::lock_guard lock(scan.mutex);
            read = scan.ended; // a short file may be read to its end already
        }
        if (!read) {
            const auto from = std::max<gint64>(0, estimate - gint64(kTailSpan));
            // At the demuxer itself: through the sinks it would hear the
            // seek once a stream and refuse it as done for the others.
            read = gst_element_seek_simple(demuxer.get(), GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, from);
            // The flush is done: what the bus still holds (the end of the
            // first reading) is stale.
            gst_bus_set_flushing(bus.get(), TRUE);
            gst_bus_set_flushing(bus.get(), FALSE);
            read = read && waitFor([&] { return scan.flushed && scan.ended; });
        }
        std::optional<GstClockTime> end;
        if (read) {
            std::lock_guard lock(scan.mutex);
            end = endOfFrames(scan.tail);
        }
        timeline.duration = end && *end > timeline.origin ? *end - timeline.origin : GstClockTime(estimate);
    } else if (GstClockTime(estimate) > timeline.origin) {
        timeline.duration = GstClockTime(estimate) - timeline.origin;
    }
    {
        std::unique_lock lock(scan.mutex);
        scan.closing = true;
        scan.building.wait(lock, [&] { return scan.builders == 0; });
    }
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return timeline;
}

double RecordingSeconds(double streamSeconds, GstClockTime origin)
{
    return std::max(0.0, streamSeconds - double(origin) / GST_SECOND);
}

gint64 StreamPosition(double recordingSeconds, GstClockTime origin)
{
    return gint64(std::llround(std::max(0.0, recordingSeconds) * GST_SECOND)) + gint64(origin);
}

} // namespace wendax
