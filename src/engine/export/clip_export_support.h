#pragma once
// What the parts of the clip export share: the context of their texts in
// the catalogs, their logging category, the times they count in, and the
// bus's error as a sentence.
#include "engine/export/clip_retiming.h"
#include "engine/gst_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QString>
#include <algorithm>
#include <cmath>

// The context of the export's texts in the catalogs; its classes declare it
// too. (lupdate files a call of a free tr() helper under the class or
// namespace around the call, not under the helper's context.)
struct ClipExport {
    Q_DECLARE_TR_FUNCTIONS(ClipExport)
};

namespace wendax {

// The export's own traces (each recording it opens, among them).
Q_DECLARE_LOGGING_CATEGORY(lcExport)

inline QString ShownPath(const QString& path) { return QDir::toNativeSeparators(path); }

// How long one wait on a bus lasts before a cancel is looked at.
inline constexpr GstClockTime kClipWait = 20 * GST_MSECOND;
// Ends a wait on the bus of `element`'s pipeline at once (an application
// message): what the waiter looks for has changed.
void WakeClipWait(GstElement* element);

// The output's streams run in a segment that starts at this time, the
// clip's 0. A copy's first frames decode before they show, so their decode
// times fall before the start (the muxer shifts the track and writes an
// edit list for it); frames decoded ahead of an encoded clip's start mark
// stay before it, where the decoder drops them.
inline constexpr GstClockTime kClipBase = 3600 * GST_SECOND;

inline GstClockTime ClipClock(double seconds) { return GstClockTime(std::llround(std::max(0.0, seconds) * GST_SECOND)); }
inline double ClipSeconds(GstClockTimeDiff t) { return double(t) / GST_SECOND; }

// The first error message on a bus as a sentence, or "unknown error".
QString ClipBusError(GstMessage* message);

} // namespace wendax
