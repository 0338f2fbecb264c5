#pragma once
// The order in which the playback panel tries the two ways of opening a
// recording. With AutoRender set: automatic, (re-register decoders)
// automatic, manual, (re-register) manual; with it clear the same with the
// two ways swapped. The first attempt that succeeds ends the sequence.

#include <QRect>
#include <QString>
#include <qwindowdefs.h>

#include <functional>

namespace wendax {

class cVideo;

enum class EOpenMethod { Manual, Auto };

// `registerDecoders` stands where the panel asks the main frame to register
// the decoders again (between the first and the second try of each way).
// `attempted`, when given, hears of each attempt before it is made.
// Returns whether the recording was opened.
bool OpenRecordingWithRetries(cVideo& video, bool autoRender, const QString& path, WId window, const QRect& videoRect,
                              const std::function<void()>& registerDecoders,
                              const std::function<void(EOpenMethod)>& attempted = {});

} // namespace wendax
