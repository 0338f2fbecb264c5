/*
 * Plays real media files through the playback engine and checks the order of its signals, the
 * position it reports and the picture it shows. A test builds an engine around a video object,
 * hooks a signal log to it where the order matters, makes a request and then waits for a state, a
 * signal count or the end of a seek before it looks at results. That wait matters because requests
 * return before their work is done. Some recordings come ready made, others are produced on the
 * spot with ffmpeg or the demo card tool, so that picture, time and telemetry can be compared with
 * known values.
 */
#include "engine/playback/playback_engine.h"

#include "core/files/folders.h"
#include "core/telemetry/gps_info.h"
#include "core/telemetry/telemetry_source.h"
#include "engine/capture/snapshot_capture.h"
#include "engine/engine_media.h"
#include "engine/playback/video_variants.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>

using namespace wendax;
using namespace wendax::test;

namespace {

// Everything the engine said, in order.
struct SignalLog {
    // One list for all signals but the box texts, so a single comparison proves both what was sent
    // and in which order. The texts go to their own list and leave that order undisturbed.
    QStringList events;
    QStringList messages;
    // -1 stands for "not reported yet": no real position or duration is negative, so a signal that
    // never came can't pass for one at 0.
    double lastSeek = -1, lastPause = -1, duration = -1;

    // The lambdas capture this log's address, so it must stay where it was built: a copy would
    // receive nothing. The connections name no receiver object, so Qt runs each lambda directly in
    // the thread that emits.
    explicit SignalLog(CPlaybackEngine& e)
    {
        QObject::connect(&e, &CPlaybackEngine::attempted, [this](EOpenMethod m) {
            events << (m == EOpenMethod::Auto ? QStringLiteral("auto") : QStringLiteral("manual"));
        });
        QObject::connect(&e, &CPlaybackEngine::opened, [this](double d) {
            events << QStringLiteral("opened");
            duration = d;
        });
        QObject::connect(&e, &CPlaybackEngine::openFailed, [this] { events << QStringLiteral("openFailed"); });
        QObject::connect(&e, &CPlaybackEngine::seekDone, [this](double s) {
            events << QStringLiteral("seekDone");
            lastSeek = s;
        });
        QObject::connect(&e, &CPlaybackEngine::paused, [this](double s) {
            events << QStringLiteral("paused");
            lastPause = s;
        });
        QObject::connect(&e, &CPlaybackEngine::endReached, [this] { events << QStringLiteral("end"); });
        // The reason is joined to the event, so a test can pick out failures by the "failed:"
        // prefix and check their wording in one step.
        QObject::connect(&e, &CPlaybackEngine::failed, [this](const SError& error) { events << QStringLiteral("failed:") + error.why; });
        QObject::connect(&e, &CPlaybackEngine::message, [this](const SError& error) { messages << error.why; });
    }
    // Matches whole entries: counting "failed" finds nothing, since those entries carry their
    // reason after the colon.
    int count(const QString& event) const { return int(events.count(event)); }
};

std::unique_ptr<CPlaybackEngine> engine(bool soundDevice = false)
{
    auto video = std::make_unique<cVideo9>();
    // Has to come before the move on the next line, which leaves this pointer null.
    video->SetSoundDevice(soundDevice);
    return std::make_unique<CPlaybackEngine>(std::move(video));
}

bool openAndWait(CPlaybackEngine& e, const QString& path, bool autoRender = false)
{
    // Waits for the opening state to end, not for success, so a refused file returns false as soon
    // as the engine gives up instead of using up the whole wait. IsOpen then tells the two
    // outcomes apart.
    e.Open(path, autoRender, 0, QRect(0, 0, 320, 240));
    return waitFor([&] { return e.State() != CPlaybackEngine::EState::Opening; }) && e.IsOpen();
}

QString makeVideo(const QString& folder, const QString& name, const QStringList& codec, const QString& size,
                  int seconds)
{
    // ffmpeg writes under a temporary name and the result is renamed only after it succeeded, so a
    // run broken off midway is not taken for a finished video by the check below. The temporary
    // name's extension also decides the container: it is QuickTime even when the final name says
    // mp4. An empty string means that ffmpeg failed.
    const QString out = QDir(folder).filePath(name);
    if (QFileInfo::exists(out))
        return out;
    const QString source = QStringLiteral("testsrc2=size=%1:rate=25:duration=%2").arg(size).arg(seconds);
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source};
    args << codec << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << out + QStringLiteral(".part.mov");
    if (!RunProgram(QStringLiteral("ffmpeg"), args, nullptr, 300000))
        return {};
    QFile::rename(out + QStringLiteral(".part.mov"), out);
    return out;
}

} // namespace

TEST(PlaybackEngine, OpensSeeksPausesAndEndsInOrderWithoutWaiting)
{
    auto e = engine();
    SignalLog log(*e);
    e->Open(EngineMedia().h264AacMov, false, 0, QRect(0, 0, 320, 240));
    // The request returned at once: the answer comes later.
    EXPECT_EQ(e->State(), CPlaybackEngine::EState::Opening);
    EXPECT_FALSE(e->IsOpen());
    ASSERT_TRUE(waitFor([&] { return e->IsOpen(); }));
    // No "register" and no "auto" here: the first attempt succeeded, so the later ones were not
    // tried.
    EXPECT_EQ(log.events, (QStringList{QStringLiteral("manual"), QStringLiteral("opened")}));
    EXPECT_NEAR(log.duration, 4.0, 0.05);

    // At 25 frames a second 2.0 s is exactly the start of frame 50, so target and shown frame have
    // the same time and can be compared without a tolerance.
    e->Seek(2.0);
    EXPECT_TRUE(e->IsSeeking());
    ASSERT_TRUE(waitFor([&] { return log.count(QStringLiteral("seekDone")) == 1; }));
    EXPECT_DOUBLE_EQ(log.lastSeek, 2.0);
    EXPECT_DOUBLE_EQ(e->Position(), 2.0) << "the frame on screen";

    // Pausing right after playing stops at a place nobody can predict, so the checks below compare
    // the signal, the position and the frame with each other and not with a fixed time.
    e->Play();
    e->Pause();
    ASSERT_TRUE(waitFor([&] { return log.count(QStringLiteral("paused")) == 1; }));
    double shown = -1;
    ASSERT_TRUE(e->FrameOnScreen(nullptr, &shown));
    EXPECT_DOUBLE_EQ(log.lastPause, shown) << "paused reports the frame the pause left on screen";
    EXPECT_DOUBLE_EQ(e->Position(), shown);

    // Play is asked for while the seek is still under way. Starting at 3.5 s of 4 s leaves about
    // half a second to play until the end.
    e->Seek(3.5);
    e->Play();
    ASSERT_TRUE(waitFor([&] { return log.count(QStringLiteral("end")) == 1; }));
    EXPECT_DOUBLE_EQ(e->Position(), e->Duration()) << "at the end the position is the duration";
    EXPECT_EQ(log.events.last(), QStringLiteral("end"));
    EXPECT_TRUE(log.messages.isEmpty());

    e->Close();
    EXPECT_FALSE(e->IsOpen());
    EXPECT_EQ(e->Position(), 0.0);
}

TEST(PlaybackEngine, FailedOpenRunsTheFourAttemptsAndSaysEachBoxOnce)
{
    auto e = engine();
    SignalLog log(*e);
    int registrations = 0;
    // The callback writes into the same event list as the signals, which shows where it runs
    // between the attempts.
    e->Open(EngineMedia().notMedia, false, 0, QRect(), [&] {
        ++registrations;
        log.events << QStringLiteral("register");
    });
    ASSERT_TRUE(waitFor([&] { return e->State() == CPlaybackEngine::EState::Idle; }));
    // Two rounds, manual and then automatic, each of them attempt, registration, attempt. The
    // failure is told once, after the last attempt, and not after each one.
    EXPECT_EQ(log.events, (QStringList{QStringLiteral("manual"), QStringLiteral("register"), QStringLiteral("manual"),
                                       QStringLiteral("auto"), QStringLiteral("register"), QStringLiteral("auto"),
                                       QStringLiteral("openFailed")}));
    EXPECT_EQ(registrations, 2);
    EXPECT_EQ(log.messages, (QStringList{QStringLiteral("Coudn't load any ffdshow!!"),
                                         QStringLiteral("Coudn't load any ffdshow!!")}))
        << "one per manual attempt; the panel shows a text once while its box is up";
}

TEST(PlaybackEngine, ANewerOpenOrCloseAbandonsTheOneUnderWay)
{
    auto e = engine();
    SignalLog log(*e);
    e->Open(EngineMedia().notMedia, false, 0, QRect());
    // Asks for the automatic way where the first open asked for the manual one, so the check on
    // IsAutomatic shows whose order was carried out. The first file can't be opened, so a failure
    // signal would mean that the abandoned request still answered.
    e->Open(EngineMedia().h264Mp4NoSound, true, 0, QRect(0, 0, 320, 240));
    ASSERT_TRUE(waitFor([&] { return e->IsOpen(); }));
    EXPECT_EQ(log.count(QStringLiteral("openFailed")), 0);
    EXPECT_EQ(log.count(QStringLiteral("opened")), 1);
    EXPECT_TRUE(e->Video()->IsAutomatic()) << "the second open's order";

    // Asked for and closed at once: it never answers, and what comes after
    // it opens as usual.
    e->Open(EngineMedia().h264AacMov, false, 0, QRect(0, 0, 320, 240));
    e->Close();
    EXPECT_FALSE(e->IsOpen());
    ASSERT_TRUE(openAndWait(*e, EngineMedia().mjpegPcmMov));
    // One from the mp4 above and one from this last file; the recording closed at once adds none.
    EXPECT_EQ(log.count(QStringLiteral("opened")), 2);
    EXPECT_EQ(log.count(QStringLiteral("openFailed")), 0);
}

TEST(PlaybackEngine, ANewerSeekReplacesOneThatHasNotStarted)
{
    auto e = engine();
    SignalLog log(*e);
    ASSERT_TRUE(openAndWait(*e, EngineMedia().h264AacMov));
    for (double t : {0.4, 1.0, 1.6, 2.2, 3.0})
        e->Seek(t);
    // Waits for the seeking to be over, not for the first seekDone: that would also be satisfied
    // if more answers were still to come, and the count below would prove nothing.
    ASSERT_TRUE(waitFor([&] { return !e->IsSeeking(); }));
    EXPECT_EQ(log.count(QStringLiteral("seekDone")), 1) << "one answer for the burst";
    EXPECT_DOUBLE_EQ(log.lastSeek, 3.0);
    EXPECT_DOUBLE_EQ(e->Position(), 3.0);

    // Scrubbing: key frames while it goes on, then exactly where it stopped.
    e->Scrub(1.3);
    e->Scrub(2.7);
    EXPECT_TRUE(e->IsSeeking());
    ASSERT_TRUE(waitFor([&] { return !e->IsSeeking(); }));
    // 2.7 s times 25 is 67.5, so the target lies inside frame 67, which starts at 2.68 s. The
    // tolerance is just over one frame of 40 ms, so either time passes but a key frame further
    // back doesn't.
    EXPECT_NEAR(e->Position(), 2.7, 0.041) << "the frame at 2.7 s (25 fps)";
}

TEST(PlaybackEngine, RateChangesGoThroughTheEngineThreadAndAnswerAtOnce)
{
    auto e = engine();
    ASSERT_TRUE(openAndWait(*e, EngineMedia().h264AacMov));
    EXPECT_TRUE(e->SetRate(2.0));
    EXPECT_EQ(e->Rate(), 2.0);
    EXPECT_FALSE(e->SetRate(0.0));
    // NaN needs its own case: every ordered comparison with it is false, so a test such as "rate
    // <= 0" would let it through.
    EXPECT_FALSE(e->SetRate(std::nan("")));
    EXPECT_EQ(e->Rate(), 2.0) << "a refused rate leaves the rate as it was";
    ASSERT_TRUE(waitFor([&] { return !e->IsSeeking(); }));
    e->Close();
    EXPECT_FALSE(e->SetRate(1.0)) << "nothing open";
}

TEST(PlaybackEngine, AnErrorWhilePlayingClosesThePipelineAndIsToldOnce)
{
    auto e = engine();
    SignalLog log(*e);
    ASSERT_TRUE(openAndWait(*e, EngineMedia().h264AacMov));
    e->Play();
    // An element fails as a decoder does on bad data: through the bus, from
    // another thread than the one driving the engine.
    GstElement* pipeline = e->Video()->Pipeline();
    ASSERT_NE(pipeline, nullptr);
    ErrorPtr error(g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_DECODE, "the picture data is damaged"));
    // Posting hands the message over to GStreamer. The message holds its own copy of the error, so
    // the ErrorPtr above still frees the one made here.
    gst_element_post_message(pipeline, gst_message_new_error(GST_OBJECT(pipeline), error.get(), "from the test"));
    ASSERT_TRUE(waitFor([&] { return e->State() == CPlaybackEngine::EState::Idle; }, 20000))
        << log.events.join(u' ').toStdString();
    // Comparing the filtered list with a list of one checks the wording and that it was told once,
    // both together.
    EXPECT_EQ(log.events.filter(QStringLiteral("failed:")),
              QStringList{QStringLiteral("failed:the picture data is damaged")});
    EXPECT_EQ(e->Position(), 0.0);
    // A separate wait, because the engine's state turning idle does not by itself show that the
    // video object has closed its pipeline.
    ASSERT_TRUE(waitFor([&] { return !e->Video()->IsOpen(); })) << "the pipeline is closed, not left broken";
    // And the next recording opens as usual.
    ASSERT_TRUE(openAndWait(*e, EngineMedia().h264AacMov));
}

TEST(PlaybackEngine, HevcOpensThroughTheManualBuildWithoutABox)
{
    QTemporaryDir tmp;
    const QString hevc = makeVideo(tmp.path(), QStringLiteral("hevc.mp4"),
                                   {QStringLiteral("-c:v"), QStringLiteral("libx265"), QStringLiteral("-x265-params"),
                                    QStringLiteral("log-level=error")},
                                   QStringLiteral("320x240"), 2);
    ASSERT_FALSE(hevc.isEmpty());
    auto e = engine();
    SignalLog log(*e);
    ASSERT_TRUE(openAndWait(*e, hevc));
    EXPECT_EQ(log.events, (QStringList{QStringLiteral("manual"), QStringLiteral("opened")}));
    EXPECT_TRUE(log.messages.isEmpty());
    EXPECT_TRUE(e->Video()->GraphElementNames().contains(QStringLiteral("ffdshow V")));

    // A registry without the decoder: the box stays for what is really missing.
    auto video = std::make_unique<cVideo9>();
    video->SetSoundDevice(false);
    SEngineElements elements = SEngineElements::Defaults();
    // Only the H.265 branch is changed, to name an element that doesn't exist; the other decoders
    // stay as they are. The manual build then fails for this file, and the open goes on to the
    // automatic way.
    for (SDecoderBranch& branch : elements.videoDecoder)
        if (branch.caps.startsWith(QStringLiteral("video/x-h265")))
            branch.factories = {QStringLiteral("h265parse"), QStringLiteral("no_such_hevc_decoder")};
    video->SetEngineElements(elements);
    // The video object moves into the engine below, so this plain pointer is borrowed and must not
    // be used after that engine is gone.
    cVideo9* raw = video.get();
    CPlaybackEngine missing(std::move(video));
    SignalLog missingLog(missing);
    missing.Open(hevc, false, 0, QRect(0, 0, 320, 240));
    ASSERT_TRUE(waitFor([&] { return missing.State() != CPlaybackEngine::EState::Opening; }));
    EXPECT_TRUE(missingLog.messages.contains(QStringLiteral("Coudn't load any ffdshow!!")));
    EXPECT_TRUE(missing.IsOpen()) << "the automatic way still plays it";
    EXPECT_TRUE(raw->IsAutomatic());
}

TEST(PlaybackEngine, TheWindowKeepsTurningDuringTheOpenAndSeeksOfALargeRecording)
{
    QTemporaryDir tmp;
    const QString large = makeVideo(tmp.path(), QStringLiteral("large.mp4"),
                                    {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                                     QStringLiteral("superfast"), QStringLiteral("-g"), QStringLiteral("250")},
                                    QStringLiteral("1920x1080"), 12);
    ASSERT_FALSE(large.isEmpty());
    auto e = engine();
    SignalLog log(*e);
    // The old engine waited for these on this thread: seconds for an exact
    // seek far from a key frame in a large picture.
    const qint64 open = LongestEventLoopStall([&] { e->Open(large, false, 0, QRect(0, 0, 640, 360)); },
                                     [&] { return e->State() != CPlaybackEngine::EState::Opening; });
    ASSERT_TRUE(e->IsOpen());
    // 9.96 s is frame 249 at 25 frames a second, the last before the 250 frame key interval runs
    // out. An exact seek there has the longest way to decode, unless the encoder put in a key
    // frame earlier.
    const qint64 seek = LongestEventLoopStall([&] { e->Seek(9.96); }, [&] { return !e->IsSeeking(); });
    // Ten seconds after its key frame, past B-frames: the picture it lands on.
    QImage shown;
    ASSERT_TRUE(e->FrameOnScreen(&shown, nullptr));
    EXPECT_LT(MeanAbsDifference(shown, FfmpegFrame(large, 9.96)), 12.0) << "(colour conversions differ by about 9)";
    const qint64 rate = LongestEventLoopStall([&] { e->SetRate(2.0); }, [&] { return !e->IsSeeking(); });
    // The lower bounds are needed too: a negative result would pass the upper limits unnoticed.
    EXPECT_GE(open, 0);
    EXPECT_GE(seek, 0);
    EXPECT_GE(rate, 0);
    EXPECT_LT(open, 1000);
    EXPECT_LT(seek, 1000);
    EXPECT_LT(rate, 1000);
    // The rate change must leave the picture where the seek put it.
    EXPECT_DOUBLE_EQ(e->Position(), 9.96);
}

// Exact seeks skip the pictures nothing refers to on their way to the target;
// the picture they land on is still the one whose time span holds the
// target, also a millisecond either side of a frame's start. Each frame is
// one grey, its level the frame's number within the second (luma 16 + 8n).
TEST(PlaybackEngine, ExactSeeksLandOnTheFrameThatHoldsTheTarget)
{
    QTemporaryDir tmp;
    // The levels run from 16 to 16 + 8 * 24 = 208, inside the limited luma range that ends at 235,
    // so no frame is clipped to its neighbour's grey. Chroma of 128 means no colour.
    const QString source = QStringLiteral("nullsrc=size=320x240:rate=25:duration=8,geq=lum='16+8*mod(N,25)':cb=128:cr=128");
    struct SCodec {
        const char* name;
        QStringList args;
    };
    // 8 s at 25 frames a second are 200 frames, fewer than the key interval of 250, so a target
    // can lie far from its key frame, with B-frames on the way.
    const SCodec codecs[] = {
        {"h264", {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-bf"), QStringLiteral("3"),
                  QStringLiteral("-g"), QStringLiteral("250")}},
        {"hevc", {QStringLiteral("-c:v"), QStringLiteral("libx265"), QStringLiteral("-x265-params"),
                  QStringLiteral("bframes=3:keyint=250:log-level=error")}},
    };
    for (const SCodec& codec : codecs) {
        SCOPED_TRACE(codec.name);
        const QString file = tmp.filePath(QStringLiteral("%1.mp4").arg(QLatin1String(codec.name)));
        QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source};
        args << codec.args << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << file;
        ASSERT_TRUE(RunProgram(QStringLiteral("ffmpeg"), args, nullptr, 300000));
        auto e = engine();
        ASSERT_TRUE(openAndWait(*e, file));
        // 6.999 s falls in frame 174, number 24 of its second, and 7.001 s in frame 175, number 0:
        // two milliseconds apart, yet almost white and black. The order jumps back and forth, so
        // seeks in both directions are covered.
        for (const double target : {6.999, 7.001, 2.039, 4.52, 0.961, 5.0}) {
            e->Seek(target);
            ASSERT_TRUE(waitFor([&] { return !e->IsSeeking(); }));
            QImage shown;
            double at = -1;
            ASSERT_TRUE(e->FrameOnScreen(&shown, &at));
            // The small addition keeps a target on a frame's start, such as 4.52 * 25 = 113, from
            // dropping to the frame before if the product comes out a hair too low.
            const int frame = int(std::floor(target * 25 + 1e-6)) % 25;
            // Limited-range luma to full-range grey.
            const double expected = 8.0 * frame * 255.0 / 219.0;
            // Neighbouring frames differ by 8 * 255 / 219, about 9.3 levels, so a tolerance of 3
            // allows for rounding and coding loss but still tells them apart.
            EXPECT_NEAR(qGray(shown.pixel(shown.width() / 2, shown.height() / 2)), expected, 3.0)
                << "target " << target << " (frame " << frame << " of its second), shown at " << at;
        }
    }
}

// A demo recording paused at several places, through each renderer that can
// draw here and with and without a sound device: the second drawn into the
// picture's strip, the position everyone hears, the snapshot's name and its
// geotag all belong to one frame.
class PausedSnapshot : public ::testing::TestWithParam<std::tuple<bool, bool>> {};

TEST_P(PausedSnapshot, NamePictureAndGeotagAgree)
{
    const auto [overlay, sound] = GetParam();
    if (overlay && qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "the overlay renderer needs an X display (run under xvfb-run)";
    QTemporaryDir tmp;
    const QString card = tmp.filePath(QStringLiteral("card"));
    const ProcessResult made = runProcess(
        QDir(binDir()).filePath(QStringLiteral("wendax-democard")),
        {QStringLiteral("--out"), card, QStringLiteral("--drives"), QStringLiteral("1"), QStringLiteral("--videos-per-drive"),
         QStringLiteral("1"), QStringLiteral("--seconds"), QStringLiteral("8"), QStringLiteral("--size"),
         QStringLiteral("160x120"), QStringLiteral("--fps"), QStringLiteral("10"), QStringLiteral("--emergency"),
         QStringLiteral("0"), QStringLiteral("--broken"), QStringLiteral("0"), QStringLiteral("--manifest"),
         tmp.filePath(QStringLiteral("manifest.json"))});
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    QFile manifestFile(tmp.filePath(QStringLiteral("manifest.json")));
    ASSERT_TRUE(manifestFile.open(QIODevice::ReadOnly));
    // The card was made with one drive and one video, so the first entry is the recording wanted.
    const QJsonObject recording =
        QJsonDocument::fromJson(manifestFile.readAll()).object().value(QStringLiteral("recordings")).toArray().at(0).toObject();
    const QString video = QDir(card).filePath(recording.value(QStringLiteral("path")).toString());
    CGPSInfo telemetry;
    ASSERT_TRUE(LoadRecordingTelemetry(video, telemetry));

    std::unique_ptr<cVideo> engineObject;
    if (overlay)
        engineObject = std::make_unique<cVideo7>();
    else
        engineObject = std::make_unique<cVideo9>();
    engineObject->SetSoundDevice(sound);
    CPlaybackEngine e(std::move(engineObject));
    SignalLog log(e);
    ASSERT_TRUE(openAndWait(e, video));

    SetTempFolderBase(tmp.path());
    // An ASSERT returns from the function, so the reset hangs on a guard. It is declared after the
    // temporary folder and so runs before that folder is deleted.
    const auto restoreTemp = qScopeGuard([] { SetTempFolderBase({}); });
    // Paused after playing, then paused after seeks to just before a
    // second's end and into the middle of one.
    std::vector<std::function<void()>> places{
        [&] {
            e.Play();
            ASSERT_TRUE(waitFor([&] { return e.Position() > 0.7; })) << e.Position();
            e.Pause();
        },
        [&] { e.Seek(2.95); },
        [&] { e.Seek(5.5); },
    };
    int answers = 0;
    for (std::size_t i = 0; i < places.size(); ++i) {
        // Playing and pausing answers with "paused", seeking with "seekDone". Counting both before
        // the action lets one wait serve every place without taking an older answer for the new
        // one.
        const int before = log.count(QStringLiteral("paused")) + log.count(QStringLiteral("seekDone"));
        places[i]();
        ASSERT_TRUE(waitFor([&] {
            return log.count(QStringLiteral("paused")) + log.count(QStringLiteral("seekDone")) > before && !e.IsSeeking();
        }));
        ++answers;
        QImage frame;
        double s = -1;
        ASSERT_TRUE(e.FrameOnScreen(&frame, &s));
        EXPECT_DOUBLE_EQ(e.Position(), s);
        // Cut off, not rounded: at 10 frames a second 2.95 s shows the frame that starts at 2.9 s,
        // which belongs to second 2, while rounding would give 3. The same number picks the
        // telemetry record below.
        const int second = int(std::trunc(s));
        EXPECT_EQ(DrawnSecond(frame), second) << "place " << i << " at " << s << " s";

        const SSnapshotContext context{video, QStringLiteral("Images"), telemetry.GetGPSInfo(std::size_t(second)),
                                       QStringLiteral("0123456789abcdef0123456789abcdef"), s, {}};
        ASSERT_NE(context.gps, nullptr);
        const QString stored = CaptureSnapshot(frame, context).path;
        // The name carries the frame's time in whole milliseconds, padded to eight digits: 5.5 s
        // gives "_00005500".
        EXPECT_TRUE(QFileInfo(stored).fileName().contains(QString::asprintf("_%08d", int(std::trunc(s * 1000)))))
            << stored.toStdString();
        const ProcessResult tags =
            runProcess(QStringLiteral("exiftool"), {QStringLiteral("-j"), QStringLiteral("-n"), QStringLiteral("-GPSLatitude"), stored});
        // exiftool's JSON is an array with one object per file, and -n gives plain numbers instead
        // of formatted text. A tag the picture lacks comes out as undefined, which the case
        // without a fix relies on.
        const QJsonValue latitude = QJsonDocument::fromJson(tags.out).array().at(0).toObject().value(QStringLiteral("GPSLatitude"));
        if (context.gps->cStatus == 'A')
            EXPECT_NEAR(latitude.toDouble(-1), context.gps->dbLatitude / 1e6, 1e-4) << "the fix of the frame's second";
        else
            EXPECT_TRUE(latitude.isUndefined()) << "no position without a fix (the demo's GPS needs two seconds)";
    }
    EXPECT_EQ(answers, 3);
}

// Both renderers, each with and without a sound device, make four runs.
INSTANTIATE_TEST_SUITE_P(Renderers, PausedSnapshot,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& param) {
                             // Test names must be unique and made of letters and digits, so they
                             // are spelled out from the two flags: true and false give
                             // "OverlayWithoutSoundDevice".
                             return std::string(std::get<0>(param.param) ? "Overlay" : "Frames") +
                                    (std::get<1>(param.param) ? "WithSoundDevice" : "WithoutSoundDevice");
                         });
