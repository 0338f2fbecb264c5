#include "engine/open_protocol.h"

#include "engine/video_engine.h"

namespace wendax {

namespace {
// The whole sequence may wait this long in probing and preroll together: a
// recording that plays prerolls in well under a second, and a damaged one
// must not freeze the window for four full waits in a row.
constexpr int kOpenBudgetMs = 6000;
} // namespace

bool OpenRecordingWithRetries(cVideo& video, bool autoRender, const QString& path, WId window, const QRect& videoRect,
                              const std::function<void()>& registerDecoders,
                              const std::function<void(EOpenMethod)>& attempted)
{
    video.SetOpenDeadline(QDeadlineTimer(kOpenBudgetMs));
    struct Lift {
        cVideo& v;
        ~Lift() { v.SetOpenDeadline(QDeadlineTimer(QDeadlineTimer::Forever)); }
    } lift{video};
    const EOpenMethod order[2] = {autoRender ? EOpenMethod::Auto : EOpenMethod::Manual,
                                  autoRender ? EOpenMethod::Manual : EOpenMethod::Auto};
    for (EOpenMethod method : order) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (attempt == 1 && registerDecoders)
                registerDecoders();
            if (attempted)
                attempted(method);
            const bool ok = method == EOpenMethod::Auto ? video.OpenAuto(path, window, videoRect)
                                                        : video.OpenManual(path, window, videoRect);
            if (ok)
                return true;
        }
    }
    return false;
}

} // namespace wendax
