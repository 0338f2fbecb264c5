#include "engine/playback/channel_player.h"

#include "core/files/file_name.h"
#include "engine/capture/frame_image.h"
#include "engine/gst_support.h"
#include "engine/playback/recording_timeline.h"

#include <QFileInfo>

#include <gst/app/gstappsink.h>

#include <cmath>

namespace wendax {

namespace {

constexpr GstClockTime kStateTimeout = 10 * GST_SECOND;
constexpr qint64 kLeastOpenMs = 5000; // a channel opens after the main file; give it a moment of its own
constexpr int kPlaybinVideoOnly = 0x1;

} // namespace

CChannelPlayer::CChannelPlayer(QString path) : m_path(std::move(path)) {}

CChannelPlayer::~CChannelPlayer() { Close(); }

bool CChannelPlayer::Open(QDeadlineTimer deadline)
{
    Close();
    if (!QFileInfo(m_path).isFile())
        return false;
    EnsureGstInitialized();
    m_pipeline = ElementRef(gst_element_factory_make("playbin", nullptr));
    const ElementRef sink(gst_element_factory_make("appsink", nullptr)); // playbin takes a reference of its own
    if (!m_pipeline || !sink) {
        m_pipeline.reset();
        return false;
    }
    const CapsRef caps(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr));
    // A frame that comes too late is dropped and the decoder told to skip
    // ahead (QoS): on a busy machine the channel keeps to the clock it
    // shares with the main picture rather than falling behind it.
    g_object_set(sink.get(), "caps", caps.get(), "sync", TRUE, "max-buffers", 1u, "drop", TRUE, "enable-last-sample", FALSE,
                 "max-lateness", gint64(20 * GST_MSECOND), "qos", TRUE, nullptr);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_preroll = [](GstAppSink* s, gpointer self) {
        static_cast<CChannelPlayer*>(self)->m_shown.Take(SamplePtr(gst_app_sink_pull_preroll(s)));
        return GST_FLOW_OK;
    };
    callbacks.new_sample = [](GstAppSink* s, gpointer self) {
        SamplePtr sample(gst_app_sink_pull_sample(s));
        if (!sample)
            return GST_FLOW_EOS;
        static_cast<CChannelPlayer*>(self)->m_shown.Take(std::move(sample));
        return GST_FLOW_OK;
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks, this, nullptr);
    // From the name's bytes: a name that is not text still opens.
    const GCharPtr uri(gst_filename_to_uri(EncodeFileName(QFileInfo(m_path).absoluteFilePath()).constData(), nullptr));
    if (!uri)
        return false;
    g_object_set(m_pipeline.get(), "uri", uri.get(), "video-sink", sink.get(), "flags", kPlaybinVideoOnly, nullptr);
    const GstRef<GstBus> bus(gst_element_get_bus(m_pipeline.get()));
    gst_bus_set_sync_handler(bus.get(), &CChannelPlayer::OnBusSync, this, nullptr);

    m_failed = false;
    const qint64 budgetMs = std::max(deadline.remainingTime(), kLeastOpenMs);
    const QDeadlineTimer until(deadline.isForever() ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(budgetMs));
    GstStateChangeReturn ret = gst_element_set_state(m_pipeline.get(), GST_STATE_PAUSED);
    while (ret == GST_STATE_CHANGE_ASYNC && !m_failed && !until.hasExpired())
        ret = gst_element_get_state(m_pipeline.get(), nullptr, nullptr, 100 * GST_MSECOND);
    const bool prerolled = !m_failed && (ret == GST_STATE_CHANGE_SUCCESS || ret == GST_STATE_CHANGE_NO_PREROLL);
    if (prerolled) {
        const GstClockTime left = until.isForever() ? kTimelineTimeout : GstClockTime(std::max<qint64>(until.remainingTimeNSecs(), 0));
        const SRecordingTimeline timeline = ReadRecordingTimeline(m_path, left);
        m_origin = timeline.origin;
        m_keyFrameSeeks = timeline.keyFrameSeeks;
        // Prerolled on a gap before the first frame (see cVideo::ReadTimeline).
        if (!FrameOnScreen(nullptr, nullptr))
            Seek(0, 1.0);
    }
    if (!prerolled || m_failed || !FrameOnScreen(nullptr, nullptr)) {
        qCWarning(lcEngine) << "channel file does not play, the recording plays without it:" << m_path;
        Close();
        return false;
    }
    return true;
}

void CChannelPlayer::Close()
{
    if (m_pipeline) {
        gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
        const GstRef<GstBus> bus(gst_element_get_bus(m_pipeline.get()));
        gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
        m_pipeline.reset();
    }
    m_shown.Clear();
    m_origin = 0;
    m_keyFrameSeeks = true;
}

GstBusSyncReply CChannelPlayer::OnBusSync(GstBus*, GstMessage* message, gpointer self)
{
    // Every message is dropped below, and a sync handler owns what it drops.
    const MessagePtr owned(message);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        auto* channel = static_cast<CChannelPlayer*>(self);
        GError* raw = nullptr;
        gst_message_parse_error(message, &raw, nullptr);
        const ErrorPtr error(raw);
        if (!channel->m_failed.exchange(true))
            qCWarning(lcEngine) << "channel" << channel->m_path << "stopped:" << (error ? error->message : "");
        std::function<void()> notify;
        {
            std::lock_guard lock(channel->m_notifyMutex);
            notify = channel->m_onFailure;
        }
        if (notify)
            notify(); // the picture goes away
    }
    // Nobody reads this bus: what is not acted on here is dropped.
    return GST_BUS_DROP;
}

bool CChannelPlayer::WaitForState(GstClockTime timeout)
{
    return gst_element_get_state(m_pipeline.get(), nullptr, nullptr, timeout) != GST_STATE_CHANGE_FAILURE;
}

void CChannelPlayer::Follow(GstElement* main)
{
    if (!m_pipeline || m_failed || !main || !GST_IS_PIPELINE(main))
        return;
    const GstRef<GstClock> clock(gst_pipeline_get_clock(GST_PIPELINE(main)));
    if (!clock)
        return;
    gst_pipeline_use_clock(GST_PIPELINE(m_pipeline.get()), clock.get());
    // The same base time makes the same running time the same moment; with
    // no start time of its own the channel keeps it when it starts to play.
    gst_element_set_start_time(m_pipeline.get(), GST_CLOCK_TIME_NONE);
    gst_element_set_base_time(m_pipeline.get(), gst_element_get_base_time(main));
    gst_element_set_state(m_pipeline.get(), GST_STATE_PLAYING);
}

void CChannelPlayer::Pause()
{
    if (!m_pipeline || m_failed)
        return;
    gst_element_set_state(m_pipeline.get(), GST_STATE_PAUSED);
    WaitForState(kStateTimeout);
}

void CChannelPlayer::Seek(double seconds, double rate, ESeekMode mode)
{
    if (!m_pipeline || m_failed || !std::isfinite(seconds))
        return;
    Pause();
    if (gst_element_seek(m_pipeline.get(), rate, GST_FORMAT_TIME, SeekFlags(mode, m_keyFrameSeeks),
                         GST_SEEK_TYPE_SET, StreamPosition(seconds, m_origin), GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE))
        WaitForState(kStateTimeout);
}

bool CChannelPlayer::FrameOnScreen(QImage* image, double* seconds) const
{
    double stream = 0;
    if (m_failed || !m_shown.Get(image, &stream))
        return false;
    if (seconds)
        *seconds = RecordingSeconds(stream, m_origin);
    return true;
}

void CChannelPlayer::SetFrameCallback(std::function<void()> callback)
{
    {
        std::lock_guard lock(m_notifyMutex);
        m_onFailure = callback;
    }
    m_shown.SetCallback(std::move(callback));
}

} // namespace wendax
