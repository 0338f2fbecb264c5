#include "engine/output_bins.h"

#include <QByteArray>

#include <mutex>

namespace wendax {

namespace {

// The factory of the audio device sink that opens here, found once per
// process: trying every sound system takes seconds on a machine without one.
// Empty when none opens.
QByteArray audioDeviceFactory()
{
    static std::once_flag once;
    static QByteArray factoryName;
    std::call_once(once, [] {
        GstElement* sink = gst_element_factory_make("autoaudiosink", nullptr);
        if (!sink)
            return;
        gst_object_ref_sink(sink);
        if (gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE && GST_IS_BIN(sink)) {
            ForEachElement(gst_bin_iterate_sinks(GST_BIN(sink)), [](GstElement* chosen) {
                // autoaudiosink falls back to a fake sink of its own when
                // nothing opens; that one does not keep time, ours does.
                GstElementFactory* f = gst_element_get_factory(chosen);
                if (f && g_strcmp0(GST_OBJECT_NAME(f), "fakesink") != 0)
                    factoryName = QByteArray(GST_OBJECT_NAME(f));
                return false;
            });
        }
        gst_element_set_state(sink, GST_STATE_NULL);
        gst_object_unref(sink);
        qCDebug(lcEngine) << "audio device sink:" << (factoryName.isEmpty() ? QByteArray("none") : factoryName);
    });
    return factoryName;
}

// An audio device sink (a full reference), or null when there is no device.
GstElement* openAudioDevice()
{
    const QByteArray name = audioDeviceFactory();
    if (name.isEmpty())
        return nullptr;
    GstElement* sink = gst_element_factory_make(name.constData(), nullptr);
    if (sink)
        gst_object_ref_sink(sink);
    return sink;
}

} // namespace

GstElement* MakeAudioOutputBin(const char* name, GstElement** volume, bool useDevice)
{
    EnsureGstInitialized();
    GstElement* bin = gst_bin_new(name);
    // Every stream of a demuxer needs its own thread, or one sink waiting
    // for preroll would stall the others.
    GstElement* queue = gst_element_factory_make("queue", nullptr);
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    GstElement* tempo = gst_element_factory_make("scaletempo", nullptr);
    GstElement* convert2 = gst_element_factory_make("audioconvert", nullptr);
    GstElement* vol = gst_element_factory_make("volume", "volume");
    GstElement* sink = useDevice ? openAudioDevice() : nullptr; // a full reference, or null
    if (!sink) {
        qCDebug(lcEngine) << "no audio device, sound goes to a clocked fakesink";
        sink = gst_element_factory_make("fakesink", nullptr);
        if (sink) {
            gst_object_ref_sink(sink);
            g_object_set(sink, "sync", TRUE, nullptr);
        }
    }
    if (!queue || !convert || !resample || !tempo || !convert2 || !vol || !sink) {
        for (GstElement* e : {queue, convert, resample, tempo, convert2, vol})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        if (sink)
            gst_object_unref(sink);
        gst_object_unref(gst_object_ref_sink(bin));
        return nullptr;
    }
    gst_bin_add_many(GST_BIN(bin), queue, convert, resample, tempo, convert2, vol, sink, nullptr);
    gst_object_unref(sink); // the bin holds it now
    gst_element_link_many(queue, convert, resample, tempo, convert2, vol, sink, nullptr);
    PadRef pad(gst_element_get_static_pad(queue, "sink"));
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", pad.get()));
    if (volume)
        *volume = vol;
    return bin;
}

GstElement* MakeVideoRendererBin(const char* name, GstElement* sink)
{
    EnsureGstInitialized();
    GstElement* bin = gst_bin_new(name);
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    if (!convert || !sink) {
        for (GstElement* e : {convert, sink})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        gst_object_unref(gst_object_ref_sink(bin));
        return nullptr;
    }
    gst_bin_add_many(GST_BIN(bin), convert, sink, nullptr);
    gst_element_link(convert, sink);
    PadRef pad(gst_element_get_static_pad(convert, "sink"));
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", pad.get()));
    return bin;
}

} // namespace wendax
