// Exact seeks forward from a still picture: when no key frame lies between
// the picture on screen and the target, the decoder goes on from where it
// is instead of going back to the key frame before the target. Every sink
// steps, flushing, to the target's running time, so the sound stays in step
// with the picture; the pictures on the way are dropped as they leave the
// decoder, and those that nothing refers to are not even decoded.
#include "engine/playback/video_engine.h"

#include "engine/playback/recording_timeline.h"
#include "engine/playback/seek_skipping.h"

#include <gst/base/gstbasesink.h>

#include <vector>

namespace wendax {

namespace {

constexpr GstClockTime kStepTimeout = 10 * GST_SECOND;

struct SStep {
    ElementRef sink;
    guint64 amount = 0;
};

enum class EStep { Steps, Stays, Unknown };

// How far (in running time) `sink` must step to reach stream time `to`:
// just past the running time of `to`, so that the step ends on the picture
// (or sound) that holds it. A sink whose stream ends before `to` (a sound
// shorter than the picture) stays where it is: nothing more comes that it
// could step to.
EStep stepTo(GstElement* sink, GstClockTime to, guint64& amount)
{
    GST_OBJECT_LOCK(sink);
    const GstSegment segment = GST_BASE_SINK(sink)->segment;
    GST_OBJECT_UNLOCK(sink);
    guint64 position = 0;
    if (segment.format != GST_FORMAT_TIME || segment.rate != 1.0 ||
        gst_segment_position_from_stream_time_full(&segment, GST_FORMAT_TIME, to, &position) != 1)
        return EStep::Unknown;
    const EventPtr eos(gst_pad_get_sticky_event(GST_BASE_SINK_PAD(sink), GST_EVENT_EOS, 0));
    if (eos || (GST_CLOCK_TIME_IS_VALID(segment.stop) && position >= segment.stop))
        return EStep::Stays;
    const guint64 running = gst_segment_to_running_time(&segment, GST_FORMAT_TIME, position);
    const GstClockTime start = gst_element_get_start_time(sink);
    if (!GST_CLOCK_TIME_IS_VALID(running) || !GST_CLOCK_TIME_IS_VALID(start) || running < start)
        return EStep::Unknown;
    amount = running - start + 1;
    return EStep::Steps;
}

} // namespace

bool cVideo::DecodeOnTo(double seconds)
{
    const std::shared_ptr<CDecoderWatch> watch = pVideoDecoder ? pVideoDecoder->Watch() : nullptr;
    if (!watch || m_rate != 1.0)
        return false;
    GstState state = GST_STATE_VOID_PENDING;
    GstState pending = GST_STATE_VOID_PENDING;
    if (gst_element_get_state(pGraph.get(), &state, &pending, 0) != GST_STATE_CHANGE_SUCCESS ||
        state != GST_STATE_PAUSED || pending != GST_STATE_VOID_PENDING)
        return false;
    double shown = 0;
    if (!FrameOnScreen(nullptr, &shown) || seconds <= shown)
        return false;
    const GstClockTime from = GstClockTime(StreamPosition(shown, m_origin));
    const GstClockTime to = GstClockTime(StreamPosition(seconds, m_origin));
    if (!watch->NoKeyFrameAfter(from, to))
        return false;

    std::vector<SStep> steps;
    bool known = true;
    ForEachElement(gst_bin_iterate_recurse(GST_BIN(pGraph.get())), [&](GstElement* element) {
        if (!GST_IS_BASE_SINK(element))
            return true;
        SStep step{ElementRef(GST_ELEMENT(gst_object_ref(element)))};
        const EStep how = stepTo(element, to, step.amount);
        if (how == EStep::Steps)
            steps.push_back(std::move(step));
        known = how != EStep::Unknown;
        return known;
    });
    if (!known || steps.empty())
        return false;
    watch->DropBefore(to);
    for (const SStep& step : steps) {
        qCDebug(lcEngine) << "decoding on to" << seconds << "s:" << GST_OBJECT_NAME(step.sink.get()) << "steps"
                          << step.amount << "ns";
        gst_element_send_event(step.sink.get(),
                               gst_event_new_step(GST_FORMAT_TIME, step.amount, 1.0, TRUE, FALSE));
    }
    // Each sink lost its picture or sound and commits again on the one that
    // holds the target.
    if (gst_element_get_state(pGraph.get(), nullptr, nullptr, kStepTimeout) != GST_STATE_CHANGE_SUCCESS) {
        qCWarning(lcEngine) << "decoding on to" << seconds << "s did not finish; seeking there";
        return false;
    }
    double landed = 0;
    return FrameOnScreen(nullptr, &landed) && landed > shown;
}

} // namespace wendax
