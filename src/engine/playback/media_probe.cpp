#include "engine/playback/media_probe.h"

#include "core/files/file_name.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <gst/base/gsttypefindhelper.h>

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

// What the type-finders see of a file: its beginning, as much as any of them
// looks at for the containers cameras write.
constexpr qint64 kTypeFindBytes = 1024 * 1024;

} // namespace

CapsRef FindContainerType(const QString& path)
{
    EnsureGstInitialized();
    QFile file;
    if (!OpenFile(file, path, QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(kTypeFindBytes);
    if (head.isEmpty())
        return {};
    const QByteArray extension = QFileInfo(path).suffix().toLower().toUtf8();
    return CapsRef(gst_type_find_helper_for_data_with_extension(
        nullptr, reinterpret_cast<const guint8*>(head.constData()), gsize(head.size()),
        extension.isEmpty() ? nullptr : extension.constData(), nullptr));
}

SMediaInfo ProbeMedia(const QString& path, const QStringList& demuxers, GstClockTime timeout)
{
    EnsureGstInitialized();
    SProbe probe;
    probe.demuxers = demuxers;
    // No time left for it: nothing is known, and the build fails at once.
    if (timeout == 0)
        return {};
    probe.info.container = FindContainerType(path);
    if (!probe.info.container)
        return {};
    // Not a container any of the demuxers reads: its type is all there is.
    QString factory;
    for (const QString& candidate : demuxers) {
        const CapsRef accepted = SinkTemplateCaps(candidate);
        if (accepted && gst_caps_can_intersect(accepted.get(), probe.info.container.get())) {
            factory = candidate;
            break;
        }
    }
    if (factory.isEmpty())
        return std::move(probe.info);
    ElementRef pipeline(gst_pipeline_new(nullptr));
    const ElementRef source(MakeElement(QStringLiteral("filesrc")));
    const ElementRef demuxer(MakeElement(factory));
    if (!source || !demuxer)
        return std::move(probe.info);
    probe.pipeline = pipeline.get();
    probe.demuxer = demuxer.get();
    g_object_set(source.get(), "location", EncodeFileName(path).constData(), nullptr);
    g_signal_connect(demuxer.get(), "pad-added", G_CALLBACK(onProbePadAdded), &probe);
    g_signal_connect(demuxer.get(), "no-more-pads", G_CALLBACK(onProbeNoMorePads), &probe);
    gst_bin_add_many(GST_BIN(pipeline.get()), source.get(), demuxer.get(), nullptr);
    if (!gst_element_link(source.get(), demuxer.get()))
        return std::move(probe.info);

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
    gint64 duration = 0;
    if (gst_element_query_duration(demuxer.get(), GST_FORMAT_TIME, &duration) && duration > 0)
        probe.info.duration = double(duration) / GST_SECOND;
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    std::lock_guard lock(probe.mutex);
    return std::move(probe.info);
}

} // namespace wendax
