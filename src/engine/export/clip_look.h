#pragma once
// What a look at a span's recordings found (CClipLook, LookAtClip): the
// export's first step, taken once, by the export itself or beforehand by
// the window's dialog or the tool, which hand it on.
#include "engine/export/clip_export.h"
#include "engine/export/clip_formats.h"
#include "engine/export/clip_input.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace wendax {

struct CClipLook::SFound {
    // The span looked at.
    QStringList videos;
    double from = 0;
    double to = 0;
    int toVideo = 0;

    // Done when every recording could be read; else why not.
    SClipResult::EOutcome outcome = SClipResult::Done;
    QString error;

    // The recordings read, from the first of `videos` up to the span's end:
    // each one's length and where it starts in the drive.
    std::vector<GstClockTime> durations;
    std::vector<GstClockTimeDiff> offsets;
    // The recording the span starts in, the key frame at or before the
    // start (drive time) and the end (the end mark, or the drive's end).
    std::optional<std::size_t> firstInSpan;
    GstClockTimeDiff keyFrame = 0;
    GstClockTimeDiff end = 0;
    // The formats of the recordings from firstInSpan on, and what they allow.
    std::vector<SClipFormat> formats;
    QStringList outsideMp4;
    QString joinProblem;

    // True when the look is of the span `request` asks for.
    bool Covers(const SClipRequest& request) const;
    // Recording i as the look left it, ready to be fed; null when it was
    // not kept open or was taken already.
    std::unique_ptr<CClipInput> TakeInput(std::size_t i) const;

    mutable std::mutex mutex;
    mutable std::vector<std::unique_ptr<CClipInput>> open; // by recording, null where none is kept
};

} // namespace wendax
