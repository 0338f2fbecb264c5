// Which frames and blocks of sound go into a clip and at what times, on
// tables of time stamps (milliseconds here; 25 frames a second, 40 ms each).
#include "engine/export/clip_retiming.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

using namespace wendax;

constexpr std::int64_t kMs = 1'000'000;

struct Frame {
    int pts, dts; // drive time, ms
    bool key = false;
};

struct Out {
    int frame;    // index in the table's frames
    int pts, dts; // clip time, ms
    bool operator==(const Out&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Out& o) { return os << "{" << o.frame << ": " << o.pts << ", " << o.dts << "}"; }

SClipSpanTimes span(int keyFrame, int start, int end) { return {keyFrame * kMs, start * kMs, end * kMs}; }

// Frames without B-frames, one every 40 ms from `from` up to `to`; the first is a key frame.
std::vector<Frame> run(int from, int to)
{
    std::vector<Frame> frames;
    for (int t = from; t < to; t += 40)
        frames.push_back({t, t, t == from});
    return frames;
}

// The frames handed on in order, and the index of the frame at which the
// video ended (-1: it did not before the frames ran out).
struct Retimed {
    std::vector<Out> out;
    int endedAt = -1;
};

Retimed retime(const SClipSpanTimes& times, const std::vector<Frame>& frames)
{
    CClipVideoRetiming<int> retiming(times);
    Retimed r;
    const auto collect = [&](std::vector<CClipVideoRetiming<int>::SOut> outs) {
        for (const auto& o : outs) {
            EXPECT_EQ(o.times.pts % kMs, 0);
            r.out.push_back({o.frame, int(o.times.pts / kMs), int(o.times.dts / kMs)});
        }
    };
    for (std::size_t i = 0; i < frames.size() && r.endedAt < 0; ++i) {
        const Frame& f = frames[i];
        auto step = retiming.Take({f.pts * kMs, f.dts * kMs, 40 * kMs, f.key}, int(i));
        collect(std::move(step.out));
        if (step.end)
            r.endedAt = int(i);
    }
    collect(retiming.Finish());
    return r;
}

} // namespace

TEST(ClipRetiming, CopiedVideoStartsAtItsKeyFrameAndEndsWithWhatItsFramesReferTo)
{
    const struct {
        const char* name;
        SClipSpanTimes times;
        std::vector<Frame> frames; // decode order
        std::vector<Out> out;
        int endedAt;
    } cases[] = {
        // The seek landed on the key frame of the GOP before; the copy
        // starts at the key frame found at or before the mark (3100).
        {"a copy from the key frame before the mark", span(3000, 3000, 3200),
         {{2920, 2920, true}, {2960, 2960}, {3000, 3000, true}, {3040, 3040}, {3080, 3080}, {3120, 3120}, {3160, 3160}, {3200, 3200}},
         {{2, 0, 0}, {3, 40, 40}, {4, 80, 80}, {5, 120, 120}, {6, 160, 160}},
         7},
        // The second recording begins at 10 s of the drive: its frames
        // follow on at their drive times, its first key frame is not held.
        {"a join across two recordings", span(9920, 9920, 10120),
         {{9920, 9920, true}, {9960, 9960}, {10000, 10000, true}, {10040, 10040}, {10080, 10080}, {10120, 10120, true}},
         {{0, 0, 0}, {1, 40, 40}, {2, 80, 80}, {3, 120, 120}, {4, 160, 160}},
         5},
        // Decode times run ahead of display times. The open GOP's leading
        // pictures (shown before the key frame) stay out, so the key frame
        // decodes right before the next frame that goes in. A frame shown
        // after the end goes in when one shown before it follows (it may
        // refer to it), and stays out when none does.
        {"B-frames whose decode times run ahead", span(3000, 3000, 3200),
         {{3000, 2880, true}, {2920, 2920}, {2960, 2960}, {3120, 3000}, {3040, 3040}, {3080, 3080}, {3240, 3120}, {3160, 3160},
          {3400, 3170}, {3280, 3200}},
         {{0, 0, -40}, {3, 120, 0}, {4, 40, 40}, {5, 80, 80}, {6, 240, 120}, {7, 160, 160}},
         9},
        // The span is one key frame long; the recordings end after it: the
        // key frame alone, when the end comes.
        {"a clip of its key frame alone", span(3000, 3000, 3040), {{3000, 3000, true}}, {{0, 0, 0}}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Retimed r = retime(c.times, c.frames);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.endedAt, c.endedAt);
    }
}

TEST(ClipRetiming, AnEncodedClipStartsExactlyAtTheMark)
{
    // The video is fed from the key frame at 3000; the clip's 0 is the mark
    // at 3500, between two frames, and it ends at 3700.
    const SClipSpanTimes times = span(3000, 3500, 3700);
    const Retimed r = retime(times, run(3000, 3800));
    std::vector<Out> fed;
    for (int i = 0; 3000 + 40 * i < 3700; ++i)
        fed.push_back({i, 3000 + 40 * i - 3500, 3000 + 40 * i - 3500});
    EXPECT_EQ(r.out, fed) << "everything from the key frame decodes: the pictures before the mark refer to it";
    EXPECT_EQ(r.endedAt, 18);

    // Of what the decoder gives, the picture on screen at the mark starts at
    // it, those before are dropped, and none starts at or after the end.
    const std::int64_t length = times.end - times.start;
    std::vector<std::pair<int, int>> shown;
    for (const Out& o : r.out) {
        if (const auto picture = ClipShownPicture(o.pts * kMs, 40 * kMs, length))
            shown.push_back({int(picture->first / kMs), int(picture->second / kMs)});
    }
    std::vector<std::pair<int, int>> expected{{0, 20}};
    for (int t = 20; t < 200; t += 40)
        expected.push_back({t, 40});
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(ClipShownPicture(200 * kMs, 40 * kMs, length)) << "at the end";
    EXPECT_FALSE(ClipShownPicture(-40 * kMs, 40 * kMs, length)) << "ends at the mark";
    EXPECT_TRUE(ClipShownPicture(198 * kMs, 40 * kMs, length)) << "starts before the end";
    EXPECT_FALSE(ClipShownPicture(199 * kMs + 500'000, 40 * kMs, length)) << "within the slack of the end";
}

TEST(ClipRetiming, SoundIsCutToTheSampleWhenUncodedAndTakenInWholeBlocksWhenCoded)
{
    // 48 kHz stereo 16-bit: 4 bytes a frame; blocks of 1024 frames (21.33 ms).
    const std::optional<SClipRawSound> pcm = SClipRawSound{4, 48000};
    const std::int64_t block = 21'333'333;
    const SClipSpanTimes times = span(3000, 3500, 3700);
    const struct {
        const char* name;
        std::int64_t pts;
        std::optional<SClipRawSound> raw;
        SClipSoundPart part;
    } cases[] = {
        {"uncoded, across the start: its head is cut off", 3490 * kMs, pcm, {false, true, 480 * 4, 544 * 4, 0, 11'333'333}},
        {"uncoded, inside", 3600 * kMs, pcm, {false, true, 0, 4096, 100 * kMs, block}},
        {"uncoded, across the end: its tail is cut off", 3690 * kMs, pcm, {false, true, 0, 480 * 4, 190 * kMs, 10 * kMs}},
        {"uncoded, before the start", 3400 * kMs, pcm, {false, false, 4096, 0, 0, 0}},
        {"uncoded, at the end", 3700 * kMs, pcm, {true, false, 0, 0, 0, 0}},
        {"coded, across the start: left out", 3490 * kMs, std::nullopt, {false, false, 0, 0, 0, 0}},
        {"coded, a slack before the start: taken", 3500 * kMs - 500'000, std::nullopt, {false, true, 0, 4096, -500'000, block}},
        {"coded, across the end: taken whole", 3690 * kMs, std::nullopt, {false, true, 0, 4096, 190 * kMs, block}},
        {"coded, at the end", 3700 * kMs - 500'000, std::nullopt, {true, false, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SClipSoundPart part = ClipSoundPart(c.pts, block, 4096, c.raw, times);
        EXPECT_EQ(part.end, c.part.end);
        EXPECT_EQ(part.in, c.part.in);
        if (part.in) {
            EXPECT_EQ(part.head, c.part.head);
            EXPECT_EQ(part.bytes, c.part.bytes);
            EXPECT_EQ(part.pts, c.part.pts);
            EXPECT_EQ(part.duration, c.part.duration);
        }
    }
}
