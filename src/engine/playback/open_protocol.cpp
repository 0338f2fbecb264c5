/*
 * Walks the array from OpenAttemptOrder until one attempt opens the recording, with a single
 * deadline on the video spanning the whole walk.
 */
#include "engine/playback/open_protocol.h"

#include "engine/playback/video_engine.h"

namespace wendax {

std::array<EOpenMethod, 4> OpenAttemptOrder(bool autoRender)
{
    const EOpenMethod first = autoRender ? EOpenMethod::Auto : EOpenMethod::Manual;
    const EOpenMethod second = autoRender ? EOpenMethod::Manual : EOpenMethod::Auto;
    return {first, first, second, second};
}

bool OpenRecordingWithRetries(cVideo& video, bool autoRender, const QString& path, WId window, const QRect& videoRect,
                              const std::function<void()>& registerDecoders,
                              const std::function<void(EOpenMethod)>& attempted)
{
    // Set once, ahead of the loop, so the attempts share it: if the first takes 4000 ms, 2000
    // remain for the rest, and time spent in the callbacks counts too.
    video.SetOpenDeadline(QDeadlineTimer(kOpenBudgetMs));
    // Lifts the deadline on every way out, an early success or an exception from a callback
    // included; otherwise the expired budget would stay set on the caller's video.
    struct Lift {
        cVideo& v;
        ~Lift() { v.SetOpenDeadline(QDeadlineTimer(QDeadlineTimer::Forever)); }
    } lift{video};
    const std::array<EOpenMethod, 4> order = OpenAttemptOrder(autoRender);
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i % 2 == 1 && registerDecoders)
            registerDecoders();
        if (attempted)
            attempted(order[i]);
        const bool ok = order[i] == EOpenMethod::Auto ? video.OpenAuto(path, window, videoRect)
                                                      : video.OpenManual(path, window, videoRect);
        if (ok)
            return true;
    }
    return false;
}

} // namespace wendax
