#pragma once
// The order in which the playback panel tries the two ways of opening a
// recording. With AutoRender set: automatic, (re-register decoders)
// automatic, manual, (re-register) manual; with it clear the same with the
// two ways swapped. The first attempt that succeeds ends the sequence.

#include <QRect>
#include <QString>
#include <qwindowdefs.h>

#include <array>
#include <functional>

namespace wendax {

class cVideo;

enum class EOpenMethod { Manual, Auto };

// The whole sequence may wait this long in probing and preroll together: a
// recording that plays prerolls in well under a second, and a damaged one
// must not hold the player for four full waits in a row.
inline constexpr int kOpenBudgetMs = 6000;

// The four attempts in order; the decoders are registered again before the
// second and the fourth (odd indexes).
std::array<EOpenMethod, 4> OpenAttemptOrder(bool autoRender);

// The sequence run synchronously on the calling thread (a command-line
// tool's way; the player runs it on its engine thread, CPlaybackEngine).
// `registerDecoders` stands where the panel asks the main frame to register
// the decoders again (between the first and the second try of each way).
// `attempted`, when given, hears of each attempt before it is made.
// Returns whether the recording was opened.
bool OpenRecordingWithRetries(cVideo& video, bool autoRender, const QString& path, WId window, const QRect& videoRect,
                              const std::function<void()>& registerDecoders,
                              const std::function<void(EOpenMethod)>& attempted = {});

} // namespace wendax
