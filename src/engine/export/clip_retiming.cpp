#include "engine/export/clip_retiming.h"

#include <gst/gst.h>
#include <algorithm>

namespace wendax {

std::int64_t HeldKeyFrameDts(const SClipFrameTimes& key, std::int64_t followingDts)
{
    return std::max(key.dts, std::min(followingDts - key.duration, key.pts));
}

SClipSoundPart ClipSoundPart(std::int64_t pts, std::int64_t duration, std::size_t size, const std::optional<SClipRawSound>& raw,
                             const SClipSpanTimes& span)
{
    SClipSoundPart part;
    if (pts + kClipSlack >= span.end) {
        part.end = true;
        return part;
    }
    if (!raw) {
        // A coded block is not cut: the first one starts at or after the clip.
        if (pts + kClipSlack < span.start)
            return part;
        part.in = true;
        part.bytes = size;
        part.pts = pts - span.start;
        part.duration = duration;
        return part;
    }
    const auto bpf = std::size_t(raw->bytesPerFrame);
    if (pts < span.start) {
        part.head = std::min(size, std::size_t(gst_util_uint64_scale_round(guint64(span.start - pts), guint64(raw->rate), GST_SECOND)) * bpf);
        pts = span.start;
    }
    const auto untilEnd = std::size_t(gst_util_uint64_scale_round(guint64(span.end - pts), guint64(raw->rate), GST_SECOND)) * bpf;
    part.bytes = std::min(size - part.head, untilEnd);
    part.in = part.bytes > 0;
    part.pts = pts - span.start;
    part.duration = std::int64_t(gst_util_uint64_scale_round(part.bytes / bpf, GST_SECOND, guint64(raw->rate)));
    return part;
}

std::optional<std::pair<std::int64_t, std::int64_t>> ClipShownPicture(std::int64_t pts, std::int64_t duration, std::int64_t length)
{
    if (pts + duration <= kClipSlack || pts + kClipSlack >= length)
        return std::nullopt;
    if (pts < 0)
        return std::pair{std::int64_t(0), pts + duration};
    return std::pair{pts, duration};
}

} // namespace wendax
