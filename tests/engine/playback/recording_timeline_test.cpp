// Recordings that do not start at 0 on their demuxer's stream time play from
// their first frame: an MPEG-TS (tsdemux counts from the first clock
// reference, 0.78 s before the first frame of a TS that ffmpeg writes) and
// an MP4 whose edit list starts with three seconds of nothing; a plain MP4
// beside them. Each frame shows its own number, so the picture tells which
// frame the engine shows whatever time it reports.
#include "engine/playback/playback_engine.h"
#include "engine/playback/video_variants.h"
#include "engine/playback/recording_timeline.h"
#include "engine/engine_media.h"
#include "test_support.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace wendax;
using namespace wendax::test;

namespace {

constexpr double kFrame = 1.0 / kCountedFps;

struct SLateStart {
    const char* name;
    const char* file;
    QStringList args;
};

void PrintTo(const SLateStart& c, std::ostream* os) { *os << c.name; }

const SLateStart kLateStarts[] = {
    {"MpegTs", "counted.ts", {}},
    {"Mp4WithAnEmptyEdit", "late.mp4", {QStringLiteral("-output_ts_offset"), QStringLiteral("3")}},
    {"PlainMp4", "plain.mp4", {}},
};

// Made once per test process.
QString counted(const SLateStart& c)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QLatin1String(c.file));
    if (!QFileInfo::exists(path))
        MakeCountedVideo(path, c.args);
    return path;
}

// The frame a time of the recording falls in.
int frameAt(double seconds) { return int(std::floor(seconds * kCountedFps + 1e-6)); }

class LateStart : public ::testing::TestWithParam<std::tuple<SLateStart, bool>> {};

} // namespace

TEST(LateStartTimeline, CountsFromTheFirstFrameToTheEndOfTheLast)
{
    for (const SLateStart& recording : kLateStarts) {
        SCOPED_TRACE(recording.name);
        const SRecordingTimeline timeline = ReadRecordingTimeline(counted(recording), kTimelineTimeout);
        EXPECT_NEAR(double(timeline.duration) / GST_SECOND, 10.0, kFrame / 2);
        EXPECT_FALSE(timeline.demuxer.isEmpty());
        if (recording.args.isEmpty())
            EXPECT_EQ(timeline.origin > 0, timeline.demuxer == u"tsdemux") << "only the TS counts from before its first frame";
        else
            EXPECT_EQ(timeline.origin, 3 * GST_SECOND) << "after the empty edit";
    }
}

TEST_P(LateStart, PositionSeeksRateAndEndAreTimesOfTheRecording)
{
    const auto& [recording, autoRender] = GetParam();
    auto video = std::make_unique<cVideo9>();
    video->SetSoundDevice(false);
    CPlaybackEngine e(std::move(video));
    double seekDone = -1;
    QObject::connect(&e, &CPlaybackEngine::seekDone, [&](double s) { seekDone = s; });
    bool ended = false;
    QObject::connect(&e, &CPlaybackEngine::endReached, [&] { ended = true; });
    e.Open(counted(recording), autoRender, 0, QRect(0, 0, 320, 240));
    ASSERT_TRUE(waitFor([&] { return e.State() != CPlaybackEngine::EState::Opening; }) && e.IsOpen());

    EXPECT_NEAR(e.Duration(), 10.0, kFrame / 2) << "the span from the first frame to the end";
    QImage shown;
    double at = -1;
    ASSERT_TRUE(e.FrameOnScreen(&shown, &at));
    EXPECT_DOUBLE_EQ(at, 0.0);
    EXPECT_DOUBLE_EQ(e.Position(), 0.0);
    EXPECT_EQ(CountedFrame(shown), 0);

    // An exact seek shows the frame whose span holds the target and says
    // the target (the decoder clips the frame to where the seek landed).
    for (const double target : {7.0, 2.039, 4.52, 0.961, 9.97}) {
        seekDone = -1;
        e.Seek(target);
        ASSERT_TRUE(waitFor([&] { return seekDone >= 0 && !e.IsSeeking(); }));
        ASSERT_TRUE(e.FrameOnScreen(&shown, &at));
        EXPECT_NEAR(seekDone, target, 1e-6);
        EXPECT_NEAR(at, target, 1e-6);
        EXPECT_EQ(CountedFrame(shown), frameAt(target)) << "target " << target;
    }

    // A key-frame seek lands on a frame and says that frame's time.
    seekDone = -1;
    e.Seek(6.3, ESeekMode::KeyFrame);
    ASSERT_TRUE(waitFor([&] { return seekDone >= 0 && !e.IsSeeking(); }));
    ASSERT_TRUE(e.FrameOnScreen(&shown, &at));
    EXPECT_NEAR(seekDone, at, 1e-9);
    EXPECT_NEAR(at, 6.3, 1.0);
    EXPECT_EQ(CountedFrame(shown), frameAt(at)) << "shown at " << at;

    // A new rate goes on from the frame on screen.
    e.Seek(5.0);
    ASSERT_TRUE(waitFor([&] { return !e.IsSeeking(); }));
    ASSERT_TRUE(e.SetRate(2.0));
    ASSERT_TRUE(waitFor([&] { return !e.IsSeeking(); }));
    ASSERT_TRUE(e.FrameOnScreen(&shown, &at));
    EXPECT_NEAR(at, 5.0, 1e-6);
    EXPECT_EQ(CountedFrame(shown), frameAt(5.0));

    e.Seek(9.5);
    e.Play();
    ASSERT_TRUE(waitFor([&] { return ended; }));
    EXPECT_DOUBLE_EQ(e.Position(), e.Duration());
    ASSERT_TRUE(e.FrameOnScreen(&shown, &at));
    EXPECT_EQ(CountedFrame(shown), frameAt(10.0) - 1) << "the last frame stays on screen";
    EXPECT_NEAR(at, 10.0 - kFrame, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Recordings, LateStart, ::testing::Combine(::testing::ValuesIn(kLateStarts), ::testing::Bool()),
                         [](const auto& param) {
                             return std::string(std::get<0>(param.param).name) + (std::get<1>(param.param) ? "Auto" : "Manual");
                         });

// A channel of a recording counts from its own first frame: an MP4 beside a
// TS stays on the same frame through seeks and play.
TEST(LateStartChannel, AChannelShowsTheFrameOfTheMainFilesTime)
{
    const QString main = counted(kLateStarts[2]);
    const QString rear = counted(kLateStarts[0]);
    cVideo9 v;
    v.SetSoundDevice(false);
    v.SetChannelPaths({rear});
    ASSERT_TRUE(v.OpenManual(main, 0, QRect(0, 0, 320, 240)));
    const auto expectSameFrame = [&](const char* where) {
        QImage front, back;
        double frontAt = -1, backAt = -1;
        ASSERT_TRUE(v.FrameOnScreen(&front, &frontAt));
        ASSERT_TRUE(v.ChannelFrame(0, &back, &backAt)) << where;
        EXPECT_EQ(CountedFrame(front), frameAt(frontAt)) << where;
        EXPECT_EQ(CountedFrame(back), frameAt(backAt)) << where;
        EXPECT_NEAR(backAt, frontAt, 2 * kFrame) << where;
    };
    expectSameFrame("at the open");
    v.SetPosition(4.0);
    expectSameFrame("after an exact seek");
    double rearAt = -1;
    ASSERT_TRUE(v.ChannelFrame(0, nullptr, &rearAt));
    EXPECT_NEAR(rearAt, 4.0, 1e-6);
    v.SetPosition(6.3, ESeekMode::KeyFrame);
    expectSameFrame("after a key-frame seek");
    v.Play();
    double shown = 0;
    ASSERT_TRUE(waitFor([&] { return v.FrameOnScreen(nullptr, &shown) && shown > 7.0; }));
    v.Pause();
    expectSameFrame("paused after play");
}
