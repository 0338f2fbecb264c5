/*
 * Writes the retimed samples of a clip into an MP4 or QuickTime file through a GStreamer pipeline
 * that either copies the streams or decodes, lays out, draws on and encodes them. Build comes
 * first, because Push, Poll and Finish use the plan, segment, sources and pipeline it sets up;
 * Finish drains the pipeline, while Stop cuts it off. Pad probes trim decoded frames, measure
 * progress at the muxer's inputs and start write-back at the file sink. They run on GStreamer's
 * threads with a bare pointer to this object, so progress is kept under m_mutex and the cached
 * overlay under m_overlayMutex.
 */
#include "engine/export/clip_output.h"

#include "core/files/file_name.h"
#include "core/files/safe_file.h"
#include "engine/export/clip_formats.h"
#include "engine/export/clip_overlay.h"
#include "engine/playback/video_variants.h"

#include <QFileInfo>
#include <gst/app/gstappsrc.h>
#include <algorithm>
#include <fcntl.h>
#include <utility>

namespace wendax {

namespace {

// How far ahead of the muxer each of its inputs may run.
constexpr GstClockTime kMuxerRoom = GST_SECOND;

} // namespace

// Creates no element yet. The writer is held by reference, so it must outlive this object.
CClipOutput::CClipOutput(CSafeFileWriter& writer, const QString& target, std::function<void(double)> progress)
    : m_writer(writer), m_target(target), m_progress(std::move(progress))
{
}

// The pipeline has to stop before the members go: its threads call the probes and the draw
// callback with this object's address.
CClipOutput::~CClipOutput() { Stop(); }

// Meant for one call per object, as m_videoSrcs is appended to and not cleared. A false return may
// leave a half-built pipeline behind, which the destructor stops.
bool CClipOutput::Build(SPlan plan, QString& error)
{
    m_plan = std::move(plan);
    GstCaps* video = m_plan.video.get();
    if (!video) {
        error = tr("The video stream's format is not known");
        return false;
    }
    // A reference into the plan: clearing it below also leaves m_audioSrc null, which is how
    // HasAudio learns that the sound was left out.
    CapsRef& audio = m_plan.audio;
    // Uncoded sound needs a full layout, since cutting it to the sample takes the bytes per frame
    // and the rate. Caps that do not parse cost the clip its sound, not the export.
    m_audioRaw = audio && CapsAre(audio.get(), "audio/x-raw") && gst_audio_info_from_caps(&m_audioInfo, audio.get());
    if (audio && CapsAre(audio.get(), "audio/x-raw") && !m_audioRaw)
        audio = CapsRef();

    // The file is what its name says: QuickTime for a .mov name, MP4 for
    // any other (ClipVideoTarget gives a copy that MP4 cannot carry its .mov
    // name beforehand).
    const bool overlay = m_plan.overlay.has_value();
    const bool composed = !m_plan.others.empty();
    const bool encodeVideo = overlay || composed;
    // Uncoded sound becomes AAC only along with an encoded picture. In a copy it stays uncoded,
    // and coded sound is passed on as recorded in both cases.
    const bool encodeAudio = encodeVideo && audio && m_audioRaw;
    // Only the part after the last dot counts, in any case: "a.MOV" takes qtmux, while "a.mov.mp4"
    // and a bare "a" take mp4mux.
    const bool quickTime = QFileInfo(m_target).suffix().compare(u"mov", Qt::CaseInsensitive) == 0;
    const char* muxName = quickTime ? "qtmux" : "mp4mux";
    // These checks concern a copy alone, where the recorded video itself must fit the muxer; an
    // encoded picture arrives as H.264. The QuickTime-only cases come first so that the user is
    // told of the .mov way out before the general refusal.
    if (!encodeVideo) {
        if (!quickTime && OnlyQuickTimeCarries("video", video)) {
            error = tr("An MP4 file cannot carry the recording's %1 video as recorded; save the clip as a .mov file, or export it with the overlay")
                        .arg(ClipCodecName(video));
            return false;
        }
        if (!quickTime && audio && OnlyQuickTimeCarries("audio", audio.get())) {
            error = tr("An MP4 file cannot carry the recording's %1 sound as recorded; save the clip as a .mov file, or export it with the overlay")
                        .arg(ClipCodecName(audio.get()));
            return false;
        }
        if (!PadTemplateTakes(muxName, "video", video)) {
            error = tr("The video's format (%1) cannot be copied into an MP4 file; export it with the overlay").arg(CapsToString(video));
            return false;
        }
    }
    // Unlike video, sound the muxer does not take is no failure: the clip goes on without it and
    // the log says so.
    if (audio && !encodeAudio && !PadTemplateTakes(muxName, "audio", audio.get())) {
        qCWarning(lcEngine) << "clip export leaves out sound it cannot carry:" << CapsToString(audio.get());
        audio = CapsRef();
    }

    m_pipeline = ElementRef(gst_pipeline_new("clip-output"));
    GstBin* bin = GST_BIN(m_pipeline.get());
    const ElementRef mux(gst_element_factory_make(muxName, "mux"));
    const ElementRef sink(gst_element_factory_make("filesink", nullptr));
    std::vector<ElementRef> videoSrcs;
    // Source k carries picture k: 0 is the plan's video, k is others[k - 1]. Push and
    // addCompositor rely on this order.
    for (std::size_t k = 0; k <= m_plan.others.size(); ++k)
        videoSrcs.emplace_back(gst_element_factory_make("appsrc", k == 0 ? "video" : QStringLiteral("video%1").arg(k).toLatin1().constData()));
    if (!mux || !sink || std::any_of(videoSrcs.begin(), videoSrcs.end(), [](const ElementRef& e) { return !e; })) {
        error = tr("The GStreamer elements %1, filesink and appsrc are missing").arg(QString::fromLatin1(muxName));
        return false;
    }
    // The temporary by its name: the file sink gathers the muxer's many small
    // buffers into large writes (a descriptor sink writes each one).
    g_object_set(sink.get(), "location", EncodeFileName(m_writer.TemporaryPath()).constData(), "buffer-size", 4u << 20,
                 "sync", FALSE, "async", FALSE, nullptr);
    // Set by its text because the sink's enum type has no public header.
    gst_util_set_object_arg(G_OBJECT(sink.get()), "buffer-mode", "full");
    PadRef written(gst_element_get_static_pad(sink.get(), "sink"));
    // Sees each buffer just before the sink takes it, which gives onWritten its byte count.
    gst_pad_add_probe(written.get(), GST_PAD_PROBE_TYPE_BUFFER, &CClipOutput::onWritten, this, nullptr);
    const auto setupSource = [](GstElement* src, GstCaps* caps) {
        // Bounded by time, not bytes: a 4K key frame alone may be megabytes.
        // Samples carry the segment that puts the clip's 0 at kClipBase.
        g_object_set(src, "caps", caps, "format", GST_FORMAT_TIME, "block", TRUE, "max-bytes", guint64(0), "max-buffers",
                     guint64(0), "max-time", guint64(4 * GST_SECOND), "handle-segment-change", TRUE, nullptr);
    };
    // The segment makes kClipBase the clip's 0: a buffer stamped kClipBase + 2 s has running time
    // 2 s. The room below it lets frames from before the start mark, which the decoder needs, keep
    // a valid unsigned time that still lies outside the clip.
    gst_segment_init(&m_segment, GST_FORMAT_TIME);
    m_segment.start = kClipBase;
    m_segment.position = kClipBase;
    m_segment.time = 0;
    setupSource(videoSrcs[0].get(), video);
    for (std::size_t k = 1; k < videoSrcs.size(); ++k)
        setupSource(videoSrcs[k].get(), m_plan.others[k - 1].get());
    gst_bin_add_many(bin, mux.get(), sink.get(), nullptr);
    // The bin keeps the sources alive, so the bare pointers hold as long as m_pipeline does.
    for (const ElementRef& src : videoSrcs) {
        gst_bin_add(bin, src.get());
        m_videoSrcs.push_back(src.get());
    }
    // Without latency the muxer's inputs hold one buffer each: every frame
    // and block of sound waited for the muxer's thread to take it, three
    // thread switches per buffer, most of a copy's time. A second of room
    // lets the sources run ahead; nothing is live, so no input is ever
    // muxed before the others have come (the file is the same).
    g_object_set(mux.get(), "latency", guint64(kMuxerRoom), nullptr);
    if (m_plan.tags && GST_IS_TAG_SETTER(mux.get()))
        gst_tag_setter_merge_tags(GST_TAG_SETTER(mux.get()), m_plan.tags.get(), GST_TAG_MERGE_REPLACE);

    // The element whose output enters the muxer: the source itself in a copy, the encoder
    // otherwise.
    GstElement* toMux = m_videoSrcs[0];
    // The order is decoder or compositor, conversion, I420 filter, overlay, encoder. The overlay
    // is thus drawn on frames already in the encoder's format.
    if (encodeVideo) {
        const ElementRef convert(gst_element_factory_make("videoconvert", nullptr));
        const ElementRef filter(gst_element_factory_make("capsfilter", nullptr));
        const ElementRef draw(overlay ? gst_element_factory_make("overlaycomposition", nullptr) : nullptr);
        const ElementRef encode(gst_element_factory_make("x264enc", nullptr));
        if (!convert || !filter || (overlay && !draw) || !encode) {
            error = tr("The GStreamer elements for the overlay are missing (decodebin, overlaycomposition, x264enc)");
            return false;
        }
        // 4:2:0: what every player decodes (a camera's MJPEG is 4:2:2).
        CapsRef i420(gst_caps_from_string("video/x-raw,format=I420"));
        g_object_set(filter.get(), "caps", i420.get(), nullptr);
        gst_util_set_object_arg(G_OBJECT(encode.get()), "speed-preset", "veryfast");
        // In this mode the quantizer below is a quality to hold, so the size of the file follows
        // the picture's content; a lower number means better and larger.
        gst_util_set_object_arg(G_OBJECT(encode.get()), "pass", "qual");
        g_object_set(encode.get(), "quantizer", 23u, nullptr);
        gst_bin_add_many(bin, convert.get(), filter.get(), encode.get(), nullptr);
        gst_element_link(convert.get(), filter.get());
        if (draw) {
            gst_bin_add(bin, draw.get());
            gst_element_link_many(filter.get(), draw.get(), encode.get(), nullptr);
            g_signal_connect(draw.get(), "draw", G_CALLBACK(&CClipOutput::onDraw), this);
        } else {
            gst_element_link(filter.get(), encode.get());
        }
        // With several pictures each has its own decoder in front of the compositor. With one, its
        // decoder feeds the converter directly, but is linked only once decodebin has found the
        // stream.
        if (composed) {
            GstElement* laidOut = addCompositor(error);
            if (!laidOut || !gst_element_link(laidOut, convert.get())) {
                error = error.isEmpty() ? tr("Cannot lay out the cameras' pictures") : error;
                return false;
            }
        } else if (!addDecoder(m_videoSrcs[0], convert.get(), error)) {
            return false;
        }
        toMux = encode.get();
    }
    // The muxer has no fixed inputs; naming the template requests a new pad for this stream.
    if (!gst_element_link_pads(toMux, "src", mux.get(), "video_%u") || !gst_element_link(mux.get(), sink.get())) {
        error = tr("Cannot connect the video to the %1 muxer").arg(QString::fromLatin1(muxName));
        return false;
    }
    // Must follow the link above, as the muxer's pad is found as the peer of this output.
    watchMuxerInput(toMux, true);

    if (audio) {
        const ElementRef audioSrc(gst_element_factory_make("appsrc", "audio"));
        // The same limits and segment as for the pictures, so sound and video share one time line.
        setupSource(audioSrc.get(), audio.get());
        gst_bin_add(bin, audioSrc.get());
        m_audioSrc = audioSrc.get();
        GstElement* audioToMux = m_audioSrc;
        if (encodeAudio) {
            const ElementRef convert(gst_element_factory_make("audioconvert", nullptr));
            const ElementRef resample(gst_element_factory_make("audioresample", nullptr));
            const ElementRef encode(gst_element_factory_make("avenc_aac", nullptr));
            if (!convert || !resample || !encode) {
                error = tr("The GStreamer elements for the sound are missing (avenc_aac)");
                return false;
            }
            gst_bin_add_many(bin, convert.get(), resample.get(), encode.get(), nullptr);
            gst_element_link_many(m_audioSrc, convert.get(), resample.get(), encode.get(), nullptr);
            audioToMux = encode.get();
        }
        if (!gst_element_link_pads(audioToMux, "src", mux.get(), "audio_%u")) {
            error = tr("Cannot connect the sound to the %1 muxer").arg(QString::fromLatin1(muxName));
            return false;
        }
        watchMuxerInput(audioToMux, false);
    }
    // Comes last because the threads start here, and the probes read the plan and m_audioMuxed
    // from then on. Failures that show up later arrive on the bus, where Poll and Finish pick them
    // up.
    if (gst_element_set_state(m_pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        error = tr("Cannot start writing %1").arg(ShownPath(m_target));
        return false;
    }
    return true;
}

// Gives bytes per frame (all channels of one sample) and frames per second: 16-bit stereo at 48
// kHz gives 4 and 48000. It describes the recorded sound; whether the file takes it is HasAudio's
// answer.
std::optional<SClipRawSound> CClipOutput::RawSound() const
{
    if (!m_audioRaw)
        return std::nullopt;
    return SClipRawSound{GST_AUDIO_INFO_BPF(&m_audioInfo), GST_AUDIO_INFO_RATE(&m_audioInfo)};
}

namespace {

// Yields an empty size when the caps are null or lack a fixed width and height; laidOutSize then
// falls back to its default.
QSize capsSize(GstCaps* caps)
{
    const GstStructure* s = caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    int width = 0, height = 0;
    if (!s || !gst_structure_get_int(s, "width", &width) || !gst_structure_get_int(s, "height", &height))
        return {};
    return {width, height};
}

// The laid-out clip's picture: the main picture's size with insets, as many
// of them side by side (no wider than 4K, for the players that decode it).
QSize laidOutSize(QSize main, std::size_t pictures, EChannelLayout layout)
{
    // An unknown size still needs a canvas. For two pictures side by side, 2560x1440 gives
    // 5120x1440, which is scaled by 0.75 to 3840x1080.
    if (main.isEmpty())
        main = QSize(1280, 720);
    QSizeF size = main;
    if (layout == EChannelLayout::SideBySide) {
        size.setWidth(size.width() * double(pictures));
        if (size.width() > 3840)
            size *= 3840 / size.width();
    }
    // I420 holds one colour sample for each 2x2 block, so both sides are made even by clearing the
    // lowest bit: 1081 becomes 1080. Nothing goes below 2.
    const auto even = [](double v) { return std::max(2, int(v) & ~1); };
    return {even(size.width()), even(size.height())};
}

} // namespace

// decodebin has no output pad until it has seen data, so the link to `to` is left to its pad-added
// signal. The probe can go on at once, because the input of `to` exists from the start.
bool CClipOutput::addDecoder(GstElement* from, GstElement* to, QString& error)
{
    const ElementRef decode(gst_element_factory_make("decodebin", nullptr));
    if (!decode) {
        error = tr("The GStreamer elements for the overlay are missing (decodebin, overlaycomposition, x264enc)");
        return false;
    }
    gst_bin_add(GST_BIN(m_pipeline.get()), decode.get());
    gst_element_link(from, decode.get());
    g_signal_connect(decode.get(), "pad-added", G_CALLBACK(+[](GstElement*, GstPad* pad, gpointer target) {
                         PadRef sinkPad(gst_element_get_static_pad(static_cast<GstElement*>(target), "sink"));
                         // The first pad wins; further ones stay unlinked.
                         if (!gst_pad_is_linked(sinkPad.get()))
                             gst_pad_link(pad, sinkPad.get());
                     }),
                     to);
    PadRef decoded(gst_element_get_static_pad(to, "sink"));
    gst_pad_add_probe(decoded.get(), GST_PAD_PROBE_TYPE_BUFFER, &CClipOutput::onDecodedFrame, this, nullptr);
    return true;
}

// Builds one branch per picture (source, decoder, converter, compositor pad) and a filter that
// fixes the canvas size. Returns that filter, owned by the pipeline, or null on failure.
GstElement* CClipOutput::addCompositor(QString& error)
{
    GstBin* bin = GST_BIN(m_pipeline.get());
    const ElementRef compositor(gst_element_factory_make("compositor", nullptr));
    const ElementRef sized(gst_element_factory_make("capsfilter", nullptr));
    if (!compositor || !sized) {
        error = tr("The GStreamer element compositor is missing");
        return nullptr;
    }
    gst_util_set_object_arg(G_OBJECT(compositor.get()), "background", "black");
    // Kept in the order of m_videoSrcs, so that a place's picture number indexes both.
    std::vector<QSize> sizes{capsSize(m_plan.video.get())};
    std::vector<int> others;
    for (const CapsRef& caps : m_plan.others) {
        others.push_back(int(sizes.size()));
        sizes.push_back(capsSize(caps.get()));
    }
    const QSize canvas = laidOutSize(sizes[0], sizes.size(), m_plan.layout);
    const CapsRef caps(gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, canvas.width(), "height", G_TYPE_INT, canvas.height(),
                                           "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr));
    g_object_set(sized.get(), "caps", caps.get(), nullptr);
    gst_bin_add_many(bin, compositor.get(), sized.get(), nullptr);
    gst_element_link(compositor.get(), sized.get());
    const std::vector<SPicturePlace> places =
        PlaceChannelPictures(m_plan.layout, QRect(QPoint(0, 0), canvas), 0, others, m_plan.corner);
    // A later place lies above an earlier one, as z is also its stacking order.
    for (std::size_t z = 0; z < places.size(); ++z) {
        const auto picture = std::size_t(places[z].picture);
        const ElementRef convert(gst_element_factory_make("videoconvert", nullptr));
        gst_bin_add(bin, convert.get());
        // Pads are requested before the pipeline starts, so the compositor knows all its inputs
        // and waits for them instead of beginning without one.
        PadRef in(gst_element_request_pad_simple(compositor.get(), "sink_%u"));
        const QRect at = FittedRect(sizes[picture], places[z].box);
        g_object_set(in.get(), "xpos", at.x(), "ypos", at.y(), "width", at.width(), "height", at.height(), "zorder", guint(z), nullptr);
        PadRef out(gst_element_get_static_pad(convert.get(), "src"));
        if (gst_pad_link(out.get(), in.get()) != GST_PAD_LINK_OK || !addDecoder(m_videoSrcs[picture], convert.get(), error))
            return nullptr;
    }
    return sized.get();
}

// Writes the new times into the buffer itself, so nobody else may hold a reference to it. Blocks
// while the source has four seconds queued, until the pipeline takes some or Stop is called. Sound
// may be pushed only if HasAudio is true.
GstFlowReturn CClipOutput::Push(bool video, BufferPtr buffer, const SClipFrameTimes& times, std::size_t picture)
{
    GstBuffer* out = buffer.get();
    // Times before the clip's 0 are negative and land below kClipBase: -40 ms becomes kClipBase -
    // 40 ms. Anything earlier than -kClipBase is held at 0, since the unsigned sum would wrap
    // around.
    const auto onBase = [](GstClockTimeDiff t) { return kClipBase + GstClockTime(std::max(t, -GstClockTimeDiff(kClipBase))); };
    GST_BUFFER_PTS(out) = onBase(times.pts);
    GST_BUFFER_DTS(out) = video ? onBase(times.dts) : GST_CLOCK_TIME_NONE;
    // A duration of 0 stands for unknown.
    GST_BUFFER_DURATION(out) = times.duration ? GstClockTime(times.duration) : GST_CLOCK_TIME_NONE;
    // The offsets describe the recording, not the clip.
    GST_BUFFER_OFFSET(out) = GST_BUFFER_OFFSET_NONE;
    GST_BUFFER_OFFSET_END(out) = GST_BUFFER_OFFSET_NONE;
    GstCaps* caps = !video ? m_plan.audio.get() : picture == 0 ? m_plan.video.get() : m_plan.others[picture - 1].get();
    const SamplePtr retimed(gst_sample_new(out, caps, &m_segment, nullptr));
    const GstFlowReturn flow = gst_app_src_push_sample(GST_APP_SRC(video ? m_videoSrcs[picture] : m_audioSrc), retimed.get());
    // Every refusal becomes one error, a stopped source included; the reason, if the pipeline has
    // one, comes from Poll.
    return flow == GST_FLOW_OK ? GST_FLOW_OK : GST_FLOW_ERROR;
}

// Does not wait. The error is taken off the bus and is not found again, so the first false must
// end the writing.
bool CClipOutput::Poll(QString& error)
{
    const GstRef<GstBus> bus(gst_element_get_bus(m_pipeline.get()));
    MessagePtr message(gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR));
    if (!message)
        return true;
    error = tr("Cannot write %1: %2").arg(ShownPath(m_target), ClipBusError(message.get()));
    return false;
}

// The muxer completes the file only after all its inputs have ended, so each source gets its end
// of stream. False with `error` untouched means cancelled.
bool CClipOutput::Finish(const std::atomic<bool>& cancel, QString& error)
{
    for (GstElement* src : m_videoSrcs)
        gst_app_src_end_of_stream(GST_APP_SRC(src));
    if (m_audioSrc)
        gst_app_src_end_of_stream(GST_APP_SRC(m_audioSrc));
    const GstRef<GstBus> bus(gst_element_get_bus(m_pipeline.get()));
    bool ok = false;
    while (!cancel) {
        // The wait is cut into steps of kClipWait so that `cancel` is looked at in between.
        MessagePtr message(gst_bus_timed_pop_filtered(bus.get(), kClipWait, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
        if (!message)
            continue;
        if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR)
            error = tr("Cannot write %1: %2").arg(ShownPath(m_target), ClipBusError(message.get()));
        else
            ok = true;
        break;
    }
    // Done on every way out, so that the sink has closed the file before the caller goes on with
    // it.
    Stop();
    return ok;
}

// Going to NULL wakes a blocked push and waits for the streaming threads to end. It must therefore
// not be called from one of them, the progress callback included. Repeated calls, or one before
// Build, do nothing.
void CClipOutput::Stop()
{
    if (m_pipeline)
        gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
}

GstPadProbeReturn CClipOutput::onDecodedFrame(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    const auto* self = static_cast<CClipOutput*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    // A frame without a time cannot be placed against the span and passes unchanged.
    if (!GST_BUFFER_PTS_IS_VALID(buffer))
        return GST_PAD_PROBE_OK;
    // The decoder drops what lies before the segment; this holds the clip
    // to the span whatever the decoder does: a picture shown at the start
    // mark starts at it, none is shown at or after the end.
    const GstClockTimeDiff pts = GstClockTimeDiff(GST_BUFFER_PTS(buffer)) - GstClockTimeDiff(kClipBase);
    // A missing duration counts as 0 here.
    const GstClockTimeDiff duration = GST_BUFFER_DURATION_IS_VALID(buffer) ? GstClockTimeDiff(GST_BUFFER_DURATION(buffer)) : 0;
    const auto shown = ClipShownPicture(pts, duration, GstClockTimeDiff(self->m_plan.length));
    if (!shown)
        return GST_PAD_PROBE_DROP;
    // May return a copy and give up the old reference, so the pointer must go back into the
    // probe's info below even if no time has changed.
    buffer = gst_buffer_make_writable(buffer);
    if (shown->first != pts) {
        GST_BUFFER_PTS(buffer) = kClipBase + GstClockTime(shown->first);
        GST_BUFFER_DURATION(buffer) = GstClockTime(shown->second);
    }
    GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    return GST_PAD_PROBE_OK;
}

// Progress is where the file is written up to: the muxer interleaves the
// streams as it takes them, so it is the least of their positions, read at
// the muxer's inputs in running time (an encoder may shift its time stamps
// and segment by hours; the running time stays the clip's time).
void CClipOutput::watchMuxerInput(GstElement* from, bool video)
{
    PadRef src(gst_element_get_static_pad(from, "src"));
    PadRef input(gst_pad_get_peer(src.get()));
    // Unlinked, the stream would never report a position. Leaving before m_audioMuxed is set keeps
    // it from holding the least position at 0.
    if (!input)
        return;
    if (!video)
        m_audioMuxed = true;
    // Events are watched as well as buffers because the end of a stream arrives as one.
    gst_pad_add_probe(input.get(), GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      video ? &CClipOutput::onMuxedVideo : &CClipOutput::onMuxedAudio, this, nullptr);
}

// This and its twin for sound exist to tell muxed which stream the pad carries.
GstPadProbeReturn CClipOutput::onMuxedVideo(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    static_cast<CClipOutput*>(data)->muxed(pad, info, true);
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn CClipOutput::onMuxedAudio(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    static_cast<CClipOutput*>(data)->muxed(pad, info, false);
    return GST_PAD_PROBE_OK;
}

void CClipOutput::muxed(GstPad* pad, GstPadProbeInfo* info, bool video)
{
    if (!m_progress)
        return;
    const GstClockTime total = m_plan.length;
    GstClockTime position = GST_CLOCK_TIME_NONE;
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        if (!GST_BUFFER_PTS_IS_VALID(buffer))
            return;
        // Running time needs the segment now in force on this pad. With a segment starting at 1000
        // h, a frame stamped 1000 h + 3 s and lasting 40 ms gives 3.04 s.
        const EventPtr event(gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0));
        if (!event)
            return;
        const GstSegment* segment = nullptr;
        gst_event_parse_segment(event.get(), &segment);
        const GstClockTime duration = GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : 0;
        position = gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
        if (GST_CLOCK_TIME_IS_VALID(position))
            position += duration;
        // Frames outside the segment, such as a copy's lead-in from the key frame, have no running
        // time and do not count.
        if (!GST_CLOCK_TIME_IS_VALID(position))
            return;
    } else if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_EOS) {
        // An ended stream counts as full length. Otherwise sound ending at 54 s of a 60 s clip
        // would hold progress at 0.9.
        position = total;
    } else {
        return;
    }
    // Video and sound may arrive on different threads. The callback runs with the lock held, so
    // calls come one at a time, and a slow one holds up the muxer's inputs.
    std::lock_guard lock(m_mutex);
    GstClockTime& mine = video ? m_muxedVideo : m_muxedAudio;
    // Frames arrive in decode order, so their display times can step back; the position must not.
    mine = std::max(mine, position);
    // With video at 12 s and sound at 10 s of a 40 s clip, this gives 10 s and so 0.25.
    const GstClockTime written = m_audioMuxed ? std::min(m_muxedVideo, m_muxedAudio) : m_muxedVideo;
    // Reports are at least half a percent apart, 0.3 s of a 60 s clip. m_lastProgress starts at
    // -1, so the first one passes even at 0.
    const double fraction = std::clamp(double(written) / double(total), 0.0, 1.0);
    // The end is told once everything is written (the export's last word).
    if (fraction - m_lastProgress >= 0.005 && fraction < 1.0) {
        m_lastProgress = fraction;
        m_progress(fraction);
    }
}

GstPadProbeReturn CClipOutput::onWritten(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    // The file must reach the disk before it is renamed into place. Asking
    // for write-back as it grows lets the disk work while the muxer does,
    // instead of one long wait at the end.
    constexpr guint64 kStep = 16 << 20;
    auto* self = static_cast<CClipOutput*>(data);
    self->m_written += gst_buffer_get_size(GST_PAD_PROBE_INFO_BUFFER(info));
    // Each request covers what came since the last: at 17 MiB it asks for 0 to 17, and the next
    // starts at 17. It merely starts the writing and does not wait, so its result is not needed.
    if (self->m_written - self->m_flushed >= kStep) {
        ::sync_file_range(self->m_writer.Descriptor(), off64_t(self->m_flushed), off64_t(self->m_written - self->m_flushed),
                          SYNC_FILE_RANGE_WRITE);
        self->m_flushed = self->m_written;
    }
    return GST_PAD_PROBE_OK;
}

// Called for each frame, yet draws anew only when the record or frame size changes. The caller
// owns the returned reference; null leaves the frame as it is.
GstVideoOverlayComposition* CClipOutput::onDraw(GstElement*, GstSample* sample, gpointer data)
{
    auto* self = static_cast<CClipOutput*>(data);
    // The signal is connected only when the plan has an overlay, so the optional is filled.
    const SOverlay& overlay = *self->m_plan.overlay;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoInfo info;
    if (!buffer || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample)))
        return nullptr;
    // The frame's second of the drive picks the record.
    const GstClockTime pts = GST_BUFFER_PTS_IS_VALID(buffer) ? std::max(GST_BUFFER_PTS(buffer), kClipBase) : kClipBase;
    const double drive = ClipSeconds(GstClockTimeDiff(pts - kClipBase)) + ClipSeconds(self->m_plan.start);
    // With the clip starting at 90.4 s, a frame 2.7 s in lies at 93.1 s of the drive; with
    // recordBase 90 that is record 3. The small addition keeps 92.9999999 from falling into second
    // 92, and times before the first record use record 0.
    const auto record = std::size_t(std::max(0.0, std::floor(drive + 1e-6) - overlay.recordBase));
    const QSize size(GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info));
    std::lock_guard lock(self->m_overlayMutex);
    // An empty drawing is cached as null and does not match here, so it is tried again on the next
    // frame.
    if (self->m_lastOverlay && record == self->m_lastRecord && size == self->m_lastSize)
        return gst_video_overlay_composition_ref(self->m_lastOverlay.get());
    OverlayCompositionPtr composition;
    for (const SOverlayPart& part : DrawClipOverlay(*overlay.telemetry, record, overlay.speedInMph, size)) {
        const QImage& image = part.image;
        // The pixels are copied because the image goes away with the loop, while the composition
        // lives on in the cache and in frames under way.
        const BufferPtr pixels(gst_buffer_new_memdup(image.constBits(), gsize(image.sizeInBytes())));
        gsize offsets[GST_VIDEO_MAX_PLANES] = {0, 0, 0, 0};
        // The stride comes from the image, as its rows may be padded.
        gint strides[GST_VIDEO_MAX_PLANES] = {int(image.bytesPerLine()), 0, 0, 0};
        // Must be attached before the rectangle is made, which reads the pixel layout from it.
        gst_buffer_add_video_meta_full(pixels.get(), GST_VIDEO_FRAME_FLAG_NONE, GST_VIDEO_OVERLAY_COMPOSITION_FORMAT_RGB,
                                       guint(image.width()), guint(image.height()), 1, offsets, strides);
        const OverlayRectanglePtr rect(gst_video_overlay_rectangle_new_raw(
            pixels.get(), part.at.x(), part.at.y(), guint(image.width()), guint(image.height()),
            GST_VIDEO_OVERLAY_FORMAT_FLAG_PREMULTIPLIED_ALPHA));
        // A composition is created from its first rectangle, so it stays null when there is
        // nothing to draw.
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

} // namespace wendax
