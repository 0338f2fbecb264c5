#include "engine/media_probe.h"

#include "core/file_name.h"

#include <QFile>

#include <QDeadlineTimer>

#include <chrono>
#include <mutex>

namespace wendax {

namespace {

// One probe's state, shared with the streaming threads that fill it in.
struct SProbe {
    QStringList demuxers;
    GstElement* pipeline = nullptr;
    GstElement* demuxer = nullptr; // once the type is known
    std::mutex mutex;
    SMediaInfo info;
};

constexpr const char* kProbeDone = "wendax-probe-done";

void postProbeDone(GstElement* from)
{
    gst_element_post_message(from, gst_message_new_application(GST_OBJECT(from), gst_structure_new_empty(kProbeDone)));
}

void onProbePadAdded(GstElement*, GstPad* pad, gpointer data)
{
    auto* probe = static_cast<SProbe*>(data);
    // A demuxer gives a pad its caps before it adds the pad.
    CapsRef caps(gst_pad_get_current_caps(pad));
    if (!caps)
        return;
    const QString kind = PadStreamKind(pad);
    std::lock_guard lock(probe->mutex);
    CapsRef* slot = kind == QLatin1String("video") ? &probe->info.video
                    : kind == QLatin1String("audio") ? &probe->info.audio
                                                     : nullptr;
    if (slot && !*slot)
        *slot = caps;
}

void onProbeNoMorePads(GstElement* demuxer, gpointer) { postProbeDone(demuxer); }

void onProbeHaveType(GstElement* typefind, guint, GstCaps* caps, gpointer data)
{
    auto* probe = static_cast<SProbe*>(data);
    {
        std::lock_guard lock(probe->mutex);
        probe->info.container = CapsRef(gst_caps_ref(caps));
    }
    for (const QString& factory : probe->demuxers) {
        CapsRef accepted = SinkTemplateCaps(factory);
        if (!accepted || !gst_caps_can_intersect(accepted.get(), caps))
            continue;
        GstElement* demuxer = MakeElement(factory);
        if (!demuxer)
            continue;
        g_signal_connect(demuxer, "pad-added", G_CALLBACK(onProbePadAdded), probe);
        g_signal_connect(demuxer, "no-more-pads", G_CALLBACK(onProbeNoMorePads), probe);
        gst_bin_add(GST_BIN(probe->pipeline), demuxer);
        {
            std::lock_guard lock(probe->mutex);
            probe->demuxer = demuxer;
        }
        if (gst_element_link(typefind, demuxer) && gst_element_sync_state_with_parent(demuxer))
            return;
        break;
    }
    // Not a container any of the demuxers reads: its type is all there is.
    postProbeDone(typefind);
}

} // namespace

SMediaInfo ProbeMedia(const QString& path, const QStringList& demuxers, GstClockTime timeout)
{
    EnsureGstInitialized();
    SProbe probe;
    probe.demuxers = demuxers;
    // No time left for it: nothing is known, and the build fails at once.
    if (timeout == 0)
        return {};
    ElementRef pipeline(gst_pipeline_new(nullptr));
    const ElementRef source(MakeElement(QStringLiteral("filesrc")));
    const ElementRef typefind(MakeElement(QStringLiteral("typefind")));
    if (!source || !typefind)
        return {};
    probe.pipeline = pipeline.get();
    g_object_set(source.get(), "location", EncodeFileName(path).constData(), nullptr);
    gst_bin_add_many(GST_BIN(pipeline.get()), source.get(), typefind.get(), nullptr);
    gst_element_link(source.get(), typefind.get());
    g_signal_connect(typefind.get(), "have-type", G_CALLBACK(onProbeHaveType), &probe);

    GstRef<GstBus> bus(gst_element_get_bus(pipeline.get()));
    gst_element_set_state(pipeline.get(), GST_STATE_PAUSED);
    const QDeadlineTimer deadline{std::chrono::nanoseconds(timeout)};
    for (;;) {
        const auto left = GstClockTime(std::max<qint64>(deadline.remainingTimeNSecs(), 0));
        const MessagePtr msg(gst_bus_timed_pop_filtered(
            bus.get(), left, GstMessageType(GST_MESSAGE_APPLICATION | GST_MESSAGE_ERROR | GST_MESSAGE_EOS)));
        if (!msg) {
            qCDebug(lcEngine) << "probe of" << path << "ran out of time";
            break;
        }
        const GstMessageType type = GST_MESSAGE_TYPE(msg.get());
        const bool done = type != GST_MESSAGE_APPLICATION ||
                          gst_structure_has_name(gst_message_get_structure(msg.get()), kProbeDone);
        if (type == GST_MESSAGE_ERROR) {
            GError* rawError = nullptr;
            gst_message_parse_error(msg.get(), &rawError, nullptr);
            const ErrorPtr error(rawError);
            qCDebug(lcEngine) << "probe of" << path << ":" << (error ? error->message : "");
        }
        if (done)
            break;
    }
    // The pipeline has no sink to answer for it: the demuxer knows the
    // duration from the header it has read.
    ElementRef demuxer;
    {
        std::lock_guard lock(probe.mutex);
        if (probe.demuxer)
            demuxer = ElementRef(GST_ELEMENT(gst_object_ref(probe.demuxer)));
    }
    gint64 duration = 0;
    if (demuxer && gst_element_query_duration(demuxer.get(), GST_FORMAT_TIME, &duration) && duration > 0)
        probe.info.duration = double(duration) / GST_SECOND;
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    std::lock_guard lock(probe.mutex);
    return std::move(probe.info);
}

} // namespace wendax
