#include "engine/playback/seek_skipping.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace wendax;

namespace {

QByteArray lengthPrefixed(std::initializer_list<QByteArray> nals, int lengthSize = 4)
{
    QByteArray out;
    for (const QByteArray& nal : nals) {
        for (int b = lengthSize - 1; b >= 0; --b)
            out.append(char((nal.size() >> (8 * b)) & 0xff));
        out.append(nal);
    }
    return out;
}

QByteArray startCodes(std::initializer_list<QByteArray> nals)
{
    QByteArray out;
    for (const QByteArray& nal : nals)
        out.append(QByteArray("\x00\x00\x00\x01", 4)).append(nal);
    return out;
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

} // namespace

TEST(SeekSkipping, NonReferencePicturesAreRecognisedByTheirSliceHeaders)
{
    // H.264: 0x01 = non-IDR slice with nal_ref_idc 0; 0x41 = the same with ref 2;
    // 0x65 = IDR; 0x09 = access unit delimiter, 0x06 = SEI (not slices).
    const QByteArray nonRefSlice = bytes({0x01, 0x9e, 0x00});
    const QByteArray refSlice = bytes({0x41, 0x9a, 0x00});
    const QByteArray idr = bytes({0x65, 0x88, 0x00});
    const QByteArray delimiter = bytes({0x09, 0x10});
    const QByteArray sei = bytes({0x06, 0x05, 0x00});
    // HEVC (two-byte headers): type 0 TRAIL_N, 1 TRAIL_R, 8 RASL_N, 19 IDR_W_RADL, 35 AUD.
    const QByteArray trailN = bytes({0x00, 0x01, 0xaf});
    const QByteArray trailR = bytes({0x02, 0x01, 0xaf});
    const QByteArray raslN = bytes({0x10, 0x01, 0xaf});
    const QByteArray idrHevc = bytes({0x26, 0x01, 0xaf});
    const QByteArray audHevc = bytes({0x46, 0x01, 0x50});

    struct Case {
        const char* what;
        QByteArray unit;
        ECodec codec;
        int lengthSize;
        bool nonReference;
    };
    const Case cases[] = {
        {"H.264 B-frame no one refers to", lengthPrefixed({delimiter, sei, nonRefSlice, nonRefSlice}), ECodec::H264, 4, true},
        {"H.264 reference B-frame", lengthPrefixed({delimiter, nonRefSlice, refSlice}), ECodec::H264, 4, false},
        {"H.264 key picture", lengthPrefixed({idr}), ECodec::H264, 4, false},
        {"H.264 two-byte lengths", lengthPrefixed({nonRefSlice}, 2), ECodec::H264, 2, true},
        {"H.264 start codes", startCodes({delimiter, nonRefSlice}), ECodec::H264, 0, true},
        {"H.264 start codes, reference", startCodes({nonRefSlice, refSlice}), ECodec::H264, 0, false},
        {"no slice at all", lengthPrefixed({delimiter, sei}), ECodec::H264, 4, false},
        {"a length past the end", lengthPrefixed({nonRefSlice}).left(5), ECodec::H264, 4, false},
        {"a length of zero", QByteArray(8, '\0'), ECodec::H264, 4, false},
        {"empty", QByteArray(), ECodec::H264, 4, false},
        {"HEVC TRAIL_N", lengthPrefixed({audHevc, trailN}), ECodec::Hevc, 4, true},
        {"HEVC RASL_N", lengthPrefixed({raslN}), ECodec::Hevc, 4, true},
        {"HEVC TRAIL_R", lengthPrefixed({trailN, trailR}), ECodec::Hevc, 4, false},
        {"HEVC key picture", startCodes({idrHevc}), ECodec::Hevc, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNonReferencePicture(c.unit, c.codec, c.lengthSize), c.nonReference) << c.what;
}

TEST(SeekSkipping, TheWatchKnowsWhereNoKeyFrameLiesOnTheWay)
{
    const auto at = [](double seconds) { return GstClockTime(std::llround(seconds * GST_SECOND)); };
    CDecoderWatch watch;
    // A picture at `t`, shown for 40 ms.
    const auto saw = [&](double t, bool keyFrame = false) { watch.Saw(at(t), at(t + 0.04), keyFrame); };
    // What the demuxer read, in decoding order (B-frames come after the
    // picture they are shown before), with a flush between the reads.
    saw(5.0); // before any key frame since the open: not counted
    saw(0.0, true);
    for (double t : {0.12, 0.04, 0.08, 0.24, 0.16, 0.2, 1.0})
        saw(t);
    saw(2.0, true);
    saw(3.0);
    watch.Flushed();
    saw(4.6); // the flush ends the stretch: not counted either
    saw(4.0, true);
    saw(4.5);

    struct Query {
        double from, to;
        bool free;
    };
    const Query queries[] = {
        {0.04, 1.9, true},
        {0.5, 2.0, false},  // the key frame at 2 s is on the way
        {2.0, 2.9, true},   // the one at the start is not
        {2.0, 3.03, true},  // inside the last picture read
        {2.0, 3.04, false}, // the picture after it was not read
        {1.0, 3.5, false},
        {3.1, 3.9, false},  // nor anything between the reads
        {4.1, 4.5, true},
        {4.5, 4.6, false},
        {1.0, 0.5, false},  // backward
        {1.0, 1.0, false},
    };
    for (const Query& q : queries)
        EXPECT_EQ(watch.NoKeyFrameAfter(at(q.from), at(q.to)), q.free) << q.from << " -> " << q.to;

    // A read from the key frame at 2 s on joins the stretches.
    watch.Flushed();
    saw(2.0, true);
    saw(4.2);
    EXPECT_TRUE(watch.NoKeyFrameAfter(at(2.5), at(3.9)));
    EXPECT_FALSE(watch.NoKeyFrameAfter(at(2.5), at(4.2)));
    EXPECT_TRUE(watch.NoKeyFrameAfter(at(0.5), at(1.9)));
}
