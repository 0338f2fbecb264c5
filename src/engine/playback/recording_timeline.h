#pragma once
// Where a recording's own time lies on its demuxer's stream time. A player
// counts a recording from its first frame; a demuxer stamps the frames in
// the container's time. qtdemux maps the first frame to 0 through the edit
// list, unless the list starts late (an empty edit first). tsdemux counts
// from the first clock reference, which comes some 0.7 s before the first
// frame in a TS that ffmpeg writes, and only estimates the duration from
// the clock references. Each open of a recording reads its timeline once;
// every time the engine hears from the pipeline or asks of it goes through
// it: 0 is the first frame, the duration runs from there to the end.

#include "engine/gst_support.h"

#include <QString>

namespace wendax {

struct SRecordingTimeline {
    GstClockTime origin = 0;   // stream time of the first video frame: the recording's 0
    GstClockTime duration = 0; // from the first frame to the end; 0 when not known
    QString demuxer;           // the factory whose stream time this is; empty when none reads the file
    // The demuxer lands a seek on a key frame when asked to. tsdemux knows
    // no key frames: it starts where it guesses the time is, and the
    // decoder shows broken pictures up to the next key frame.
    bool keyFrameSeeks = true;
};

// What reading a timeline may take at most: a moment normally (the header,
// the first frame, for an MPEG-TS its last seconds), nothing is decoded.
inline constexpr GstClockTime kTimelineTimeout = 10 * GST_SECOND;

// Reads the timeline of a local file with a demuxer of its own, without
// decoding: the first video frame's time stamp, the demuxer's duration, and
// for an MPEG-TS the time stamps of its last frames (the end of the last
// one is the end). The demuxer is the one of the highest rank that takes
// the container, as in playbin and the manual build. Waits at most
// `timeout`; what it could not read stays 0.
SRecordingTimeline ReadRecordingTimeline(const QString& path, GstClockTime timeout);

// A time of the pipeline's stream, in seconds, as the recording's time:
// never before its 0.
double RecordingSeconds(double streamSeconds, GstClockTime origin);
// A time of the recording, in seconds, as a position of the pipeline's stream.
gint64 StreamPosition(double recordingSeconds, GstClockTime origin);

} // namespace wendax
