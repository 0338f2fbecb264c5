#include "engine/open_protocol.h"

#include "engine/video_engine.h"

namespace wendax {

bool OpenRecordingWithRetries(cVideo& video, bool autoRender, const QString& path, WId window, const QRect& videoRect,
                              const std::function<void()>& registerDecoders,
                              const std::function<void(EOpenMethod)>& attempted)
{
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
