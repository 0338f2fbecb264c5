#include "engine/playback/output_bins.h"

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
        const ElementRef sink(gst_element_factory_make("autoaudiosink", nullptr));
        if (!sink)
            return;
        if (gst_element_set_state(sink.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE && GST_IS_BIN(sink.get())) {
            ForEachElement(gst_bin_iterate_sinks(GST_BIN(sink.get())), [](GstElement* chosen) {
                // autoaudiosink falls back to a fake sink of its own when
                // nothing opens; that one does not keep time, ours does.
                GstElementFactory* f = gst_element_get_factory(chosen);
                if (f && g_strcmp0(GST_OBJECT_NAME(f), "fakesink") != 0)
                    factoryName = QByteArray(GST_OBJECT_NAME(f));
                return false;
            });
        }
        gst_element_set_state(sink.get(), GST_STATE_NULL);
        qCDebug(lcEngine) << "audio device sink:" << (factoryName.isEmpty() ? QByteArray("none") : factoryName);
    });
    return factoryName;
}

// An audio device sink, or null when there is no device.
ElementRef openAudioDevice()
{
    const QByteArray name = audioDeviceFactory();
    if (name.isEmpty())
        return {};
    return ElementRef(gst_element_factory_make(name.constData(), nullptr));
}

} // namespace

ElementRef MakeAudioOutputBin(const char* name, GstElement** volume, bool useDevice)
{
    EnsureGstInitialized();
    ElementRef bin(gst_bin_new(name));
    // Every stream of a demuxer needs its own thread, or one sink waiting
    // for preroll would stall the others. The bin takes references of its
    // own to the elements.
    const ElementRef queue(gst_element_factory_make("queue", nullptr));
    const ElementRef convert(gst_element_factory_make("audioconvert", nullptr));
    const ElementRef resample(gst_element_factory_make("audioresample", nullptr));
    const ElementRef tempo(gst_element_factory_make("scaletempo", nullptr));
    const ElementRef convert2(gst_element_factory_make("audioconvert", nullptr));
    const ElementRef vol(gst_element_factory_make("volume", "volume"));
    ElementRef sink = useDevice ? openAudioDevice() : ElementRef();
    if (!sink) {
        qCDebug(lcEngine) << "no audio device, sound goes to a clocked fakesink";
        sink = ElementRef(gst_element_factory_make("fakesink", nullptr));
        if (sink)
            g_object_set(sink.get(), "sync", TRUE, nullptr);
    }
    if (!queue || !convert || !resample || !tempo || !convert2 || !vol || !sink)
        return {};
    gst_bin_add_many(GST_BIN(bin.get()), queue.get(), convert.get(), resample.get(), tempo.get(), convert2.get(), vol.get(),
                     sink.get(), nullptr);
    gst_element_link_many(queue.get(), convert.get(), resample.get(), tempo.get(), convert2.get(), vol.get(), sink.get(),
                          nullptr);
    PadRef pad(gst_element_get_static_pad(queue.get(), "sink"));
    gst_element_add_pad(bin.get(), gst_ghost_pad_new("sink", pad.get()));
    if (volume)
        *volume = vol.get();
    return bin;
}

ElementRef MakeVideoRendererBin(const char* name, GstElement* sink)
{
    EnsureGstInitialized();
    ElementRef bin(gst_bin_new(name));
    const ElementRef convert(gst_element_factory_make("videoconvert", nullptr));
    if (!convert || !sink)
        return {};
    gst_bin_add_many(GST_BIN(bin.get()), convert.get(), sink, nullptr);
    gst_element_link(convert.get(), sink);
    PadRef pad(gst_element_get_static_pad(convert.get(), "sink"));
    gst_element_add_pad(bin.get(), gst_ghost_pad_new("sink", pad.get()));
    return bin;
}

} // namespace wendax
