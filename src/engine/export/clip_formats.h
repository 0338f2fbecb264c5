#pragma once
// What the recordings' formats allow a clip: the names their codecs are
// known by, what an MP4 file cannot carry as recorded, and whether
// recordings can be joined into one clip.
#include "engine/gst_support.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace wendax {

// A recording's streams as the export reads them (after their parsers).
struct SClipFormat {
    QString path;
    CapsRef video;
    CapsRef audio; // null: no sound
};

bool CapsAre(GstCaps* caps, const char* mediaType);

// "H.264", "HEVC", "MJPEG", "PCM", "AAC", ...; the media type for others.
QString ClipCodecName(GstCaps* caps);

// True when a QuickTime file carries the stream (`kind` "video" or "audio")
// as recorded but an MP4 file does not.
bool OnlyQuickTimeCarries(const char* kind, GstCaps* caps);

// The codecs of the video and the sound an MP4 file cannot carry as recorded.
QStringList CodecsOutsideMp4(GstCaps* video, GstCaps* audio);

// Why the recordings cannot go into one clip, or empty. One MP4 track has
// one description of its frames, so the recordings must agree on what it
// says; each stream is compared with the first recording's (a recording
// without sound leaves a silent gap).
QString ClipJoinProblem(const std::vector<SClipFormat>& formats);

} // namespace wendax
