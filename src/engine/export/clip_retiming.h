#pragma once
// Which samples of the span's recordings go into a clip, and at what times:
// the arithmetic alone, on nanoseconds, with no pipeline behind it.
//
// Times in are drive times: a recording's own time (from its first frame)
// plus the lengths of the recordings before it. Times out are the clip's,
// from its 0 (the span's start), so a decode time may fall before it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace wendax {

// Time stamps are read with this much slack: a frame stamped a nanosecond
// before a whole second still belongs to it.
inline constexpr std::int64_t kClipSlack = 1'000'000;

// Where the clip lies in the drive.
struct SClipSpanTimes {
    std::int64_t keyFrame = 0; // the video is fed from this key frame
    std::int64_t start = 0;    // the clip's 0: the key frame when copied, the start mark when encoded anew
    std::int64_t end = 0;      // both streams end here
};

struct SClipFrameTimes {
    std::int64_t pts = 0;
    std::int64_t dts = 0;      // the PTS when the stream has no decode times
    std::int64_t duration = 0; // 0 when not known
    bool key = false;
};

// The decode time a key frame that was held back gets once the frame that
// follows it is known: one frame before that one (the frames left out
// before it would otherwise count as its duration), never after it shows.
std::int64_t HeldKeyFrameDts(const SClipFrameTimes& key, std::int64_t followingDts);

// The video frames, in decode order, as they go into a clip. Every frame
// shown before the end decodes before it, and so does every frame those
// refer to. The key frame is held back until the next frame that goes in:
// with its leading pictures left out (those of an open GOP, shown before it
// and referring to frames before it), it is decoded right before that one.
// A frame shown after the end is held until a frame shown before the end
// follows, which may refer to it. `Frame` is what the caller hands on with
// each frame's times.
template <typename Frame>
class CClipVideoRetiming {
public:
    struct SOut {
        Frame frame;
        SClipFrameTimes times; // the clip's
    };
    struct SStep {
        std::vector<SOut> out; // to hand on now, in this order
        bool end = false;      // the video is complete: nothing more goes in
    };

    explicit CClipVideoRetiming(const SClipSpanTimes& span) : m_span(span) {}

    SStep Take(const SClipFrameTimes& in, Frame frame)
    {
        SStep step;
        if (in.dts + kClipSlack >= m_span.end) {
            flushHeld(std::nullopt, step.out);
            step.end = true;
            return step;
        }
        // Before the key frame; also the leading pictures of an open GOP.
        if (in.pts + kClipSlack < m_span.keyFrame || (!m_started && !in.key))
            return step;
        if (!m_started || in.pts + kClipSlack >= m_span.end) {
            m_keyHeld = m_keyHeld || !m_started;
            m_started = true;
            m_held.push_back({std::move(frame), in});
            return step;
        }
        flushHeld(in.dts, step.out);
        step.out.push_back({std::move(frame), clipTimes(in)});
        return step;
    }

    // At the end of the recordings: the key frame when it is all the clip
    // holds; what was shown after the end stays out.
    std::vector<SOut> Finish()
    {
        std::vector<SOut> out;
        flushHeld(std::nullopt, out);
        return out;
    }

private:
    // `nextDts`: the decode time of the frame that follows the held ones;
    // none at the end, when only a held key frame goes.
    void flushHeld(std::optional<std::int64_t> nextDts, std::vector<SOut>& out)
    {
        std::vector<SOut> held = std::exchange(m_held, {});
        const bool keyHeld = std::exchange(m_keyHeld, false);
        for (std::size_t i = 0; i < held.size() && (nextDts || (keyHeld && i == 0)); ++i) {
            SClipFrameTimes times = held[i].times;
            if (keyHeld && i == 0 && nextDts && times.duration)
                times.dts = HeldKeyFrameDts(times, i + 1 < held.size() ? held[i + 1].times.dts : *nextDts);
            out.push_back({std::move(held[i].frame), clipTimes(times)});
        }
    }

    SClipFrameTimes clipTimes(SClipFrameTimes t) const
    {
        t.pts -= m_span.start;
        t.dts -= m_span.start;
        return t;
    }

    SClipSpanTimes m_span;
    std::vector<SOut> m_held; // drive times while held
    bool m_started = false;
    bool m_keyHeld = false;
};

// The part of a block of sound that goes into the clip: uncoded sound is
// cut to the sample at both ends (`bytesPerFrame` and `rate` say how it is
// laid out); a coded block goes whole, when it starts in the span.
struct SClipSoundPart {
    bool end = false;         // at or after the end: the sound is complete
    bool in = false;          // some of the block goes in
    std::size_t head = 0;     // bytes left out at the start
    std::size_t bytes = 0;    // bytes that go in
    std::int64_t pts = 0;     // the clip's
    std::int64_t duration = 0;
};
struct SClipRawSound {
    int bytesPerFrame = 0;
    int rate = 0;
};
SClipSoundPart ClipSoundPart(std::int64_t pts, std::int64_t duration, std::size_t size, const std::optional<SClipRawSound>& raw,
                             const SClipSpanTimes& span);

// A picture the decoder of an encoded clip gives, in clip times, held to the
// clip of `length`: none when it is not shown within it, else its start and
// duration (moved up to 0 when it starts before).
std::optional<std::pair<std::int64_t, std::int64_t>> ClipShownPicture(std::int64_t pts, std::int64_t duration,
                                                                     std::int64_t length);

} // namespace wendax
