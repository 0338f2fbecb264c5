// The video engine on real recordings and real pipelines.
#include "core/files/file_name.h"
#include "engine/engine_media.h"
#include "engine/playback/open_protocol.h"
#include "engine/playback/video_variants.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

using namespace wendax;
using wendax::test::EngineMedia;
using wendax::test::waitFor;

namespace {

// Records the errors an engine tells its user of.
class MessageCapture {
public:
    // The sink captures this object's address, so the capture has to stay in place while the
    // engine can still report. Tests attach it before the open whose errors they check; anything
    // reported earlier would not be recorded.
    explicit MessageCapture(cVideo& video)
    {
        video.SetMessageSink([this](const SError& error) { messages.push_back(error); });
    }
    // Returning the texts as one list lets a test compare them in a single expectation that covers
    // number and order as well as wording.
    QStringList texts() const
    {
        QStringList t;
        for (const SError& m : messages)
            t.append(m.UserText());
        return t;
    }
    std::vector<SError> messages;
};

const QRect kRect(0, 0, 320, 240);
// No window is created for this handle here. The overlay tests pass 0 in its place.
constexpr WId kWindow = 0x5a17;

// Starts from -1 so that a getter that leaves its argument alone can be told from one that writes
// zero; the idle test depends on that difference.
double duration(cVideo& v)
{
    double d = -1;
    v.GetDuration(d);
    return d;
}

// The -1 start serves here too. If a reading failed to arrive, the waits for a growing position
// would keep waiting instead of passing by accident.
double position(cVideo& v)
{
    double p = -1;
    v.GetPosition(p);
    return p;
}

// An element factory name that exists nowhere.
const QString kMissing = QStringLiteral("wendax-no-such-element");

} // namespace

// ---- opening each container and codec ----

struct OpenCase {
    const char* label;
    // A function instead of a ready path, so EngineMedia() is called while a test runs and not
    // while the parameter list is being built. The lambdas in the table capture nothing and
    // therefore convert to this pointer type.
    QString (*file)();
    bool haali; // the fallback splitter takes it
    bool sound;
};

// Carries no state of its own; it ties the three parameterised bodies to the table of recordings.
// With six recordings that makes eighteen tests, and a new row adds three more.
class EngineOpen : public ::testing::TestWithParam<OpenCase> {};

TEST_P(EngineOpen, ManualOpenPrerollsWithTheNamedElements)
{
    const OpenCase& c = GetParam();
    cVideo9 v;
    MessageCapture capture(v);
    ASSERT_TRUE(v.OpenManual(c.file(), kWindow, kRect)) << c.label;
    EXPECT_TRUE(v.IsOpen());
    EXPECT_FALSE(v.IsAutomatic());
    EXPECT_NEAR(duration(v), 4.0, 0.3);
    const QStringList names = v.GraphElementNames();
    EXPECT_TRUE(names.contains(QStringLiteral("FileSource"))) << names.join(u',').toStdString();
    // Together with the next check this demands exactly one of the two splitters. For the
    // transport stream haali is true, so "LAV Splitter" must be absent and "Haali Media Splitter"
    // present; for the MOV files it is the other way round.
    EXPECT_EQ(names.contains(QStringLiteral("LAV Splitter")), !c.haali) << names.join(u',').toStdString();
    EXPECT_EQ(names.contains(QStringLiteral("Haali Media Splitter")), c.haali) << names.join(u',').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("ffdshow V")));
    EXPECT_TRUE(names.contains(QStringLiteral("Video")));
    EXPECT_EQ(names.contains(QStringLiteral("Audio Renderer")), c.sound) << names.join(u',').toStdString();
    EXPECT_TRUE(capture.messages.empty()) << capture.texts().join(u'|').toStdString();
    // Play has not been called, so a picture here shows that preroll had already delivered one
    // when the open returned.
    EXPECT_FALSE(v.CurrentFrame().isNull());
    int w = 0, h = 0;
    v.GetVideoSize(w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
}

// Checks mode, length and first picture but no element names, because playbin chooses its elements
// by itself and the names given in the manual way do not apply.
TEST_P(EngineOpen, AutomaticOpenPrerollsThroughPlaybin)
{
    const OpenCase& c = GetParam();
    cVideo9 v;
    ASSERT_TRUE(v.OpenAuto(c.file(), kWindow, kRect)) << c.label;
    EXPECT_TRUE(v.IsAutomatic());
    EXPECT_NEAR(duration(v), 4.0, 0.3);
    EXPECT_FALSE(v.CurrentFrame().isNull());
}

TEST_P(EngineOpen, ProbeReadsTheStreamTypesFromTheHeader)
{
    const OpenCase& c = GetParam();
    const SEngineElements e = SEngineElements::Defaults();
    // The demuxers are passed with the primary splitter first, then the fallbacks. The last
    // argument is a time limit in GStreamer's nanoseconds, so 5 * GST_SECOND allows five seconds.
    const SMediaInfo info = ProbeMedia(c.file(), QStringList{e.primarySplitter} + e.fallbackSplitters, 5 * GST_SECOND);
    ASSERT_TRUE(info.container) << c.label;
    // Has to be an ASSERT: the caps are read through this pointer below, and a null one must end
    // the test before that.
    ASSERT_TRUE(info.video) << c.label;
    EXPECT_EQ(bool(info.audio), c.sound) << c.label;
    // Demuxer caps, not decoded ones.
    const QString video = QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(info.video.get(), 0)));
    EXPECT_FALSE(video.contains(QLatin1String("raw"))) << video.toStdString();
    // A probe that succeeds may still not know the length. Zero then means unknown, and the
    // comparison is left out instead of failing.
    if (info.duration > 0) {
        EXPECT_NEAR(info.duration, 4.0, 0.3) << c.label;
    }
}

// A recording whose name is not text opens both ways, by its bytes.
TEST(EngineOpenByBytes, BothWaysOpenARecordingWhoseNameIsNotText)
{
    QTemporaryDir dir;
    // The byte 0xff cannot occur in UTF-8, so an ordinary text conversion would lose it and name
    // another file. The name is therefore put together as bytes and turned into a QString by
    // DecodeFileName alone. The dot after the escape also ends it; a hex digit in that place would
    // be read as part of it.
    const QByteArray bytes = EncodeFileName(dir.path()) + "/20261216_081500_\xff.MOV";
    QFile source(EngineMedia().mjpegPcmMov);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QFile target;
    ASSERT_TRUE(OpenFile(target, DecodeFileName(bytes), QIODevice::WriteOnly));
    ASSERT_EQ(target.write(source.readAll()), source.size());
    // Closing flushes what QFile still buffers, so the engines below read the complete recording.
    target.close();

    const QString path = DecodeFileName(bytes);
    cVideo9 manual;
    ASSERT_TRUE(manual.OpenManual(path, kWindow, kRect));
    EXPECT_FALSE(manual.CurrentFrame().isNull());
    cVideo9 automatic;
    ASSERT_TRUE(automatic.OpenAuto(path, kWindow, kRect));
    EXPECT_FALSE(automatic.CurrentFrame().isNull());
}

TEST(EngineProbe, NothingPlayableIsFoundInTheWrongFilesAndNothingWithoutTime)
{
    const SEngineElements e = SEngineElements::Defaults();
    const QStringList demuxers = QStringList{e.primarySplitter} + e.fallbackSplitters;
    for (const QString& path : {EngineMedia().notMedia, EngineMedia().folder + QStringLiteral("/absent.MOV")}) {
        // Streams are what is checked for these two paths, not the container: one file exists but
        // holds no media, the other does not exist at all.
        const SMediaInfo info = ProbeMedia(path, demuxers, 5 * GST_SECOND);
        EXPECT_FALSE(info.video) << path.toStdString();
        EXPECT_FALSE(info.audio) << path.toStdString();
    }
    // The parameterised probe test reads this same recording successfully with five seconds, so
    // the empty result comes from the zero limit and not from the file.
    EXPECT_FALSE(ProbeMedia(EngineMedia().h264AacMov, demuxers, 0).container);
}

// The label becomes the last part of the test's name, so labels must be unique and made of
// letters, digits and underscores, or GoogleTest rejects them. The two booleans are the expected
// splitter and the expected presence of sound, which the test bodies compare with the real
// pipeline.
INSTANTIATE_TEST_SUITE_P(
    Recordings, EngineOpen,
    ::testing::Values(OpenCase{"h264_aac_mov", [] { return EngineMedia().h264AacMov; }, false, true},
                      OpenCase{"h264_aac_mp4", [] { return EngineMedia().h264AacMp4; }, false, true},
                      OpenCase{"mjpeg_pcm_mov", [] { return EngineMedia().mjpegPcmMov; }, false, true},
                      OpenCase{"h264_aac_ts", [] { return EngineMedia().h264AacTs; }, true, true},
                      OpenCase{"mpeg4_ac3_avi", [] { return EngineMedia().mpeg4Ac3Avi; }, true, true},
                      OpenCase{"h264_nosound_mp4", [] { return EngineMedia().h264Mp4NoSound; }, false, false}),
    [](const ::testing::TestParamInfo<OpenCase>& p) { return std::string(p.param.label); });

// Both decoders could be present in a wrongly built graph and the sound would still play, so the
// absence of the second one is checked as well.
TEST(EngineManual, CompressedSoundGoesThroughTheFirstSoundDecoder)
{
    cVideo9 v;
    ASSERT_TRUE(v.OpenManual(EngineMedia().h264AacMov, kWindow, kRect));
    const QStringList names = v.GraphElementNames();
    EXPECT_TRUE(names.contains(QStringLiteral("ffdshow A")));
    EXPECT_FALSE(names.contains(QStringLiteral("Microsoft DTVDVD Audio")));
}

// PCM needs no decoding, so neither sound decoder may remain in the graph while the renderer must
// still be there.
TEST(EngineManual, PcmSoundReachesTheAudioRendererDirectly)
{
    cVideo9 v;
    ASSERT_TRUE(v.OpenManual(EngineMedia().mjpegPcmMov, kWindow, kRect));
    const QStringList names = v.GraphElementNames();
    EXPECT_TRUE(names.contains(QStringLiteral("Audio Renderer")));
    EXPECT_FALSE(names.contains(QStringLiteral("ffdshow A")));
    EXPECT_FALSE(names.contains(QStringLiteral("Microsoft DTVDVD Audio")));
}

TEST(EngineManual, AacWithTheFirstDecoderSwitchedOffFallsToTheSecondSoundDecoder)
{
    cVideo9 v;
    SDecoderSettings settings;
    settings.aac = false;
    // Handed over before the open, because the decoders are chosen while the graph is being built.
    // Switching AAC off reroutes the sound to the other decoder, whereas switching H.264 off in
    // the next test makes the open fail.
    v.SetDecoderSettings(settings);
    ASSERT_TRUE(v.OpenManual(EngineMedia().h264AacMp4, kWindow, kRect));
    const QStringList names = v.GraphElementNames();
    EXPECT_TRUE(names.contains(QStringLiteral("Microsoft DTVDVD Audio"))) << names.join(u',').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Audio Renderer")));
    EXPECT_FALSE(names.contains(QStringLiteral("ffdshow A")));
}

TEST(EngineManual, VideoSettingSwitchedOffRefusesThatCodecOnly)
{
    cVideo9 v;
    MessageCapture capture(v);
    SDecoderSettings settings;
    settings.h264 = false;
    v.SetDecoderSettings(settings);
    EXPECT_FALSE(v.OpenManual(EngineMedia().h264AacMov, kWindow, kRect));
    EXPECT_FALSE(v.IsOpen()) << "a failed open leaves no pipeline";
    ASSERT_EQ(capture.messages.size(), 1u);
    // Compared letter for letter, so the wording in the engine and in these tests has to change
    // together.
    EXPECT_EQ(capture.messages[0].UserText(), QStringLiteral("Coudn't load any ffdshow!!"));
    EXPECT_EQ(capture.messages[0].area, EErrorArea::Playback);
    // MJPEG has no setting of its own and still plays.
    EXPECT_TRUE(v.OpenManual(EngineMedia().mjpegPcmMov, kWindow, kRect));
}

TEST(EngineManual, Mpeg4SettingGatesTheAviVideo)
{
    cVideo9 v;
    MessageCapture capture(v);
    SDecoderSettings settings;
    settings.mp4v = false;
    v.SetDecoderSettings(settings);
    // The same engine is used for both opens, so this also shows that a refused manual open does
    // not stand in the way of an automatic one.
    EXPECT_FALSE(v.OpenManual(EngineMedia().mpeg4Ac3Avi, kWindow, kRect));
    EXPECT_EQ(capture.texts(), QStringList{QStringLiteral("Coudn't load any ffdshow!!")});
    // The automatic way does not read the setting.
    EXPECT_TRUE(v.OpenAuto(EngineMedia().mpeg4Ac3Avi, kWindow, kRect));
}

TEST(EngineManual, FileNoDemuxerTakesShowsTheChainMessage)
{
    cVideo9 v;
    MessageCapture capture(v);
    EXPECT_FALSE(v.OpenManual(EngineMedia().notMedia, kWindow, kRect));
    // Read before the automatic attempt, so the single message belongs to the manual open; what
    // the automatic way reports for this file is not checked here.
    EXPECT_EQ(capture.texts(), QStringList{QStringLiteral("Coudn't load any ffdshow!!")});
    EXPECT_FALSE(v.OpenAuto(EngineMedia().notMedia, kWindow, kRect));
    EXPECT_FALSE(v.IsOpen());
    // The errors left nothing behind that keeps the next recording from playing.
    ASSERT_TRUE(v.OpenAuto(EngineMedia().h264AacMov, kWindow, kRect));
    EXPECT_EQ(v.Play(), kS_OK);
}

TEST(EngineManual, RegisteredPipelineIsDumpedWhenDebuggingIsOn)
{
    QTemporaryDir dumps;
    qputenv("GST_DEBUG_DUMP_DOT_DIR", QFile::encodeName(dumps.path()));
    cVideo9 v;
    // The result is kept and asserted after the variable has been removed. An ASSERT at this point
    // would leave the function on failure with the variable still set, and later tests in the same
    // process would inherit it.
    const bool opened = v.OpenManual(EngineMedia().h264AacMov, kWindow, kRect);
    qunsetenv("GST_DEBUG_DUMP_DOT_DIR");
    ASSERT_TRUE(opened);
    // value(0) gives an empty string when nothing is registered, so that case fails in the
    // comparison below instead of reading past the end of the list.
    const QString name = RegisteredGraphNames().value(0);
    EXPECT_EQ(name, GraphName(v.Pipeline()));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^FilterGraph [0-9a-f]{8,16} pid [0-9a-f]{8}$")).match(name).hasMatch())
        << name.toStdString();
    // The dump is named after the registered pipeline, so the name has to be usable as a file
    // name. A name such as "FilterGraph 55d0c0a81230 pid 00001a2b" satisfies the pattern above
    // with twelve hex digits in the first group and eight in the second; capital hex digits would
    // not match.
    QFile dot(QDir(dumps.path()).filePath(name + QStringLiteral(".dot")));
    ASSERT_TRUE(dot.open(QIODevice::ReadOnly)) << dot.fileName().toStdString();
    const QByteArray graph = dot.readAll();
    EXPECT_TRUE(graph.contains("LAV Splitter"));
    EXPECT_TRUE(graph.contains("ffdshow V"));
}

TEST(EngineManual, PluginFilesOfTheCodecFolderAreLoadedByTheFirstManualBuild)
{
    QTemporaryDir program;
    cVideo9 v;
    v.SetHelperFolder(program.path());
    ASSERT_TRUE(v.OpenManual(EngineMedia().h264AacMov, kWindow, kRect));
    EXPECT_FALSE(v.HasLoadedModules()) << "no codec folder: the installed elements serve";

    // The splitter's plugin file in the splitter's module folder.
    GstElementFactory* factory = gst_element_factory_find("qtdemux");
    ASSERT_NE(factory, nullptr);
    GstPlugin* plugin = gst_plugin_feature_get_plugin(GST_PLUGIN_FEATURE(factory));
    ASSERT_NE(plugin, nullptr);
    // The file name belongs to the plugin object, so it is copied into a QString before the
    // references obtained from the two lookups are given back.
    const QString file = QString::fromLocal8Bit(gst_plugin_get_filename(plugin));
    gst_object_unref(plugin);
    gst_object_unref(factory);
    // QFile::copy does not create folders, so both levels have to exist first.
    QDir().mkpath(program.filePath(QStringLiteral("codec/LAV")));
    ASSERT_TRUE(QFile::copy(file, program.filePath(QStringLiteral("codec/LAV/") + QFileInfo(file).fileName())));
    // A fresh engine is needed because the first one has already done its manual build with a
    // folder that held no codec files.
    cVideo9 w;
    w.SetHelperFolder(program.path());
    ASSERT_TRUE(w.OpenManual(EngineMedia().h264AacMov, kWindow, kRect));
    EXPECT_TRUE(w.HasLoadedModules());
    EXPECT_TRUE(w.GraphElementNames().contains(QStringLiteral("LAV Splitter")));
    // A second manual open by the engine that has already loaded its modules must work just as
    // well.
    EXPECT_TRUE(w.OpenManual(EngineMedia().h264AacMp4, kWindow, kRect));
}

// ---- missing elements: messages and codes ----

struct MissingCase {
    const char* label;
    // Edits a copy of the default elements, so one case cannot affect the next.
    void (*strip)(SEngineElements&);
    const char* message; // null: none
};

class EngineMissing : public ::testing::TestWithParam<MissingCase> {};

// The four cases return the same code; the message is what tells them apart. The fallback splitter
// case fails although the MOV recording is one the primary splitter takes, so the build needs the
// element to exist even where the recording would not use it.
TEST_P(EngineMissing, BuildGraphShowsTheMessageAndReturnsClassNotRegistered)
{
    const MissingCase& c = GetParam();
    SEngineElements elements = SEngineElements::Defaults();
    c.strip(elements);
    cVideo base; // the base prepares a pipeline without a renderer
    MessageCapture capture(base);
    base.SetEngineElements(elements);
    ASSERT_TRUE(base.OpenManual(EngineMedia().h264AacMov, kWindow, kRect));
    EXPECT_EQ(base.BuildGraph(EngineMedia().h264AacMov), kREGDB_E_CLASSNOTREG);
    if (c.message) {
        // The capture was attached before the open, so the count covers both calls: one message
        // from the open and another from BuildGraph would fail here.
        ASSERT_EQ(capture.messages.size(), 1u);
        EXPECT_EQ(capture.messages[0].UserText(), QString::fromLatin1(c.message));
        EXPECT_EQ(capture.messages[0].area, EErrorArea::Playback);
    } else {
        EXPECT_TRUE(capture.messages.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Elements, EngineMissing,
    ::testing::Values(MissingCase{"video_decoder",
                                  [](SEngineElements& e) {
                                      // The name is replaced in all branches, since a single
                                      // branch left intact could still supply a decoder.
                                      for (SDecoderBranch& b : e.videoDecoder)
                                          b.factories = {kMissing};
                                  },
                                  "ffdshow video error<80040154>!!"},
                      MissingCase{"audio_decoder",
                                  [](SEngineElements& e) {
                                      for (SDecoderBranch& b : e.audioDecoder)
                                          b.factories = {kMissing};
                                  },
                                  "ffdshow audio error!!"},
                      MissingCase{"primary_splitter", [](SEngineElements& e) { e.primarySplitter = kMissing; },
                                  "LAV splitter error!!"},
                      MissingCase{"fallback_splitter", [](SEngineElements& e) { e.fallbackSplitters = {kMissing}; },
                                  nullptr}),
    [](const ::testing::TestParamInfo<MissingCase>& p) { return std::string(p.param.label); });

// Unlike the elements in the table above, this one is reported and then done without: PCM goes
// straight to the renderer, so the open still succeeds.
TEST(EngineManual, MissingSecondSoundDecoderStillPlaysPcmAndSaysSo)
{
    SEngineElements elements = SEngineElements::Defaults();
    for (SDecoderBranch& b : elements.fallbackAudioDecoder)
        b.factories = {kMissing};
    cVideo9 v;
    MessageCapture capture(v);
    v.SetEngineElements(elements);
    ASSERT_TRUE(v.OpenManual(EngineMedia().mjpegPcmMov, kWindow, kRect));
    EXPECT_EQ(capture.texts(), QStringList{QStringLiteral("Microsoft DTVDVD Audio error!!")});
    EXPECT_TRUE(v.GraphElementNames().contains(QStringLiteral("Audio Renderer")));
}

TEST(EngineManual, MissingDecoderMakesTheProtocolGoOnToTheAutomaticWay)
{
    SEngineElements elements = SEngineElements::Defaults();
    for (SDecoderBranch& b : elements.videoDecoder)
        b.factories = {kMissing};
    cVideo9 v;
    MessageCapture capture(v);
    v.SetEngineElements(elements);
    std::vector<EOpenMethod> attempts;
    int registrations = 0;
    EXPECT_TRUE(OpenRecordingWithRetries(
        v, false, EngineMedia().h264AacMov, kWindow, kRect, [&] { ++registrations; },
        [&](EOpenMethod m) { attempts.push_back(m); }));
    // Traced: the first manual attempt fails, registration runs, the second manual attempt fails,
    // and the automatic one succeeds. The sequence ends there, before a second registration, which
    // is why the counter stays at 1.
    EXPECT_EQ(attempts, (std::vector<EOpenMethod>{EOpenMethod::Manual, EOpenMethod::Manual, EOpenMethod::Auto}));
    EXPECT_EQ(registrations, 1);
    // The message shows once per manual attempt.
    EXPECT_EQ(capture.texts(), QStringList(2, QStringLiteral("ffdshow video error<80040154>!!")));
    EXPECT_TRUE(v.IsAutomatic());
}

// ---- the order of attempts ----

struct OrderCase {
    bool autoRender;
    std::vector<EOpenMethod> order;
};

// Uses a file that is not media, so no attempt can succeed and the full sequence becomes visible.
class EngineOpenOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(EngineOpenOrder, FourAttemptsWithRegistrationBeforeEachRetry)
{
    cVideo9 v;
    MessageCapture capture(v);
    std::vector<EOpenMethod> attempts;
    std::vector<int> registeredBefore; // attempt count at each registration
    EXPECT_FALSE(OpenRecordingWithRetries(
        v, GetParam().autoRender, EngineMedia().notMedia, kWindow, kRect,
        [&] { registeredBefore.push_back(int(attempts.size())); }, [&](EOpenMethod m) { attempts.push_back(m); }));
    EXPECT_EQ(attempts, GetParam().order);
    // Registration runs when one attempt and when three attempts have been noted, that is, between
    // two tries of the same way. Changing from one way to the other, after the second attempt,
    // brings none.
    EXPECT_EQ(registeredBefore, (std::vector<int>{1, 3}));
    EXPECT_FALSE(v.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    AutoRender, EngineOpenOrder,
    ::testing::Values(OrderCase{true, {EOpenMethod::Auto, EOpenMethod::Auto, EOpenMethod::Manual, EOpenMethod::Manual}},
                      OrderCase{false,
                                {EOpenMethod::Manual, EOpenMethod::Manual, EOpenMethod::Auto, EOpenMethod::Auto}}));

TEST(EngineOpenOrderFirst, FirstSuccessEndsTheSequence)
{
    for (bool autoRender : {true, false}) {
        cVideo9 v;
        std::vector<EOpenMethod> attempts;
        int registrations = 0;
        EXPECT_TRUE(OpenRecordingWithRetries(
            v, autoRender, EngineMedia().h264AacMov, kWindow, kRect, [&] { ++registrations; },
            [&](EOpenMethod m) { attempts.push_back(m); }));
        EXPECT_EQ(attempts, std::vector<EOpenMethod>{autoRender ? EOpenMethod::Auto : EOpenMethod::Manual});
        EXPECT_EQ(registrations, 0);
        EXPECT_EQ(v.IsAutomatic(), autoRender);
    }
}

// ---- without a pipeline ----

TEST(EngineIdle, OperationsWithoutPipelineAnswerZero)
{
    cVideo9 v;
    EXPECT_FALSE(v.IsOpen());
    EXPECT_EQ(duration(v), 0.0);
    EXPECT_EQ(position(v), 0.0);
    EXPECT_EQ(v.GetRate(), 0.0);
    EXPECT_EQ(v.Play(), kS_OK);
    EXPECT_FALSE(v.SetRate(2.0));
    v.Pause();
    v.SetPosition(3);
    v.SetVolume(-500);
    EXPECT_FALSE(v.FrameOnScreen(nullptr, nullptr));
    // The size getter leaves its arguments as they were when there is no pipeline, whereas the
    // duration and position getters write zero. Callers must therefore set these two themselves.
    int w = -1, h = -1;
    v.GetVideoSize(w, h);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
}

TEST(EngineFrames, PicturesKeepTheirShapeCentredInTheArea)
{
    struct Case {
        QSize picture;
        QRect area;
        QRect expected;
    };
    // Traced for the first row: the height limits, 383 * 320 / 240 gives 510.67, cut to 510, and
    // (800 - 510) / 2 puts the left edge at 145. In the second the width limits: 640 * 1080 / 1920
    // is 360, and (480 - 360) / 2 is 60. An empty picture has no shape to keep and gets the whole
    // area.
    const Case cases[] = {
        {{320, 240}, {0, 0, 800, 383}, {145, 0, 510, 383}},   // 4:3 in a wide area: bars left and right
        {{1920, 1080}, {0, 0, 640, 480}, {0, 60, 640, 360}},  // 16:9 in a 4:3 area: bars above and below
        {{640, 360}, {0, 0, 1280, 720}, {0, 0, 1280, 720}},   // the same shape fills it
        {{0, 0}, {0, 0, 100, 100}, {0, 0, 100, 100}},         // no picture yet
    };
    for (const Case& c : cases)
        EXPECT_EQ(FittedRect(c.picture, c.area), c.expected) << c.picture.width() << "x" << c.picture.height();
}

TEST(EngineVariant, ChoiceFollowsBrowserAndSystemVersions)
{
    // Both numbers have to be high enough: 9 with 6 qualifies, while 8 with 6 fails on the browser
    // and 11 with 5 on the system. A browser of 0 fails whatever the system.
    struct {
        int browser, system;
        bool nine;
    } cases[] = {{9, 6, true}, {8, 6, false}, {11, 5, false}, {120, 6, true}, {0, 10, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseVideo9(c.browser, c.system), c.nine) << c.browser << "/" << c.system;
        const std::unique_ptr<cVideo> v = CreateVideoEngine(c.browser, c.system);
        EXPECT_EQ(dynamic_cast<cVideo9*>(v.get()) != nullptr, c.nine);
        EXPECT_EQ(dynamic_cast<cVideo7*>(v.get()) != nullptr, !c.nine);
    }
    // Where the overlay renderer cannot draw (another display server than X,
    // or no overlay sink), the frame-handing one whatever the versions.
    EXPECT_TRUE(ChooseVideo9(8, 6, false));
    EXPECT_TRUE(ChooseVideo9(108, 5, false));
    EXPECT_FALSE(ChooseVideo9(108, 5, true));
}

// ---- playing ----

TEST(EnginePlayback, SeekSetsThePositionOnBothWays)
{
    for (bool manual : {true, false}) {
        cVideo9 v;
        ASSERT_TRUE(manual ? v.OpenManual(EngineMedia().h264AacMov, kWindow, kRect)
                           : v.OpenAuto(EngineMedia().h264AacMov, kWindow, kRect));
        EXPECT_NEAR(position(v), 0.0, 0.05);
        // Read back at once, without waiting and without Play, so the new position must already be
        // reported when SetPosition returns. The later move to 1.0 covers seeking backwards.
        v.SetPosition(2.5);
        EXPECT_NEAR(position(v), 2.5, 0.05) << (manual ? "manual" : "auto");
        v.SetPosition(1.0);
        EXPECT_NEAR(position(v), 1.0, 0.05);
    }
}

TEST(EnginePlayback, RateChangesHowFastThePositionMoves)
{
    for (bool manual : {true, false}) {
        for (double rate : {0.5, 2.0}) {
            cVideo9 v;
            ASSERT_TRUE(manual ? v.OpenManual(EngineMedia().h264AacMov, kWindow, kRect)
                               : v.OpenAuto(EngineMedia().h264AacMov, kWindow, kRect));
            EXPECT_EQ(v.GetRate(), 1.0);
            ASSERT_TRUE(v.SetRate(rate));
            EXPECT_EQ(v.GetRate(), rate);
            ASSERT_EQ(v.Play(), kS_OK);
            // Measure from the first moment the clock runs: the wall time it
            // takes the position to move on by a second of the recording.
            const auto start = std::chrono::steady_clock::now();
            const double p0 = position(v);
            double p1 = p0;
            // The lambda stores the sample that ended the wait, so the distance used below is the
            // one actually measured, even if the position has run beyond one second. At rate 0.5
            // this takes about two seconds of wall time, at 2.0 about half a second.
            ASSERT_TRUE(waitFor([&] { return (p1 = position(v)) >= p0 + 1.0; })) << p1;
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // The tolerance grows with the rate: 0.325 to 0.675 passes for 0.5, and 1.3 to 2.7 for
            // 2.0. Neither range contains 1.0, so a rate that had no effect would be noticed.
            EXPECT_NEAR((p1 - p0) / wall, rate, 0.35 * rate) << (manual ? "manual " : "auto ") << rate;
        }
    }
}

TEST(EnginePlayback, RateBackToNormalAfterAnOpen)
{
    cVideo9 v;
    ASSERT_TRUE(v.OpenManual(EngineMedia().h264AacMov, kWindow, kRect));
    ASSERT_TRUE(v.SetRate(2.0));
    ASSERT_TRUE(v.OpenManual(EngineMedia().h264AacMp4, kWindow, kRect));
    EXPECT_EQ(v.GetRate(), 1.0);
    // A pipeline is open here, so the refusal is due to the value itself, not to the lack of a
    // pipeline as in the idle test.
    EXPECT_FALSE(v.SetRate(0.0));
    EXPECT_FALSE(v.SetRate(-1.0));
}

TEST(EnginePlayback, VolumeInHundredthsOfADecibel)
{
    for (bool manual : {true, false}) {
        cVideo9 v;
        ASSERT_TRUE(manual ? v.OpenManual(EngineMedia().h264AacMov, kWindow, kRect)
                           : v.OpenAuto(EngineMedia().h264AacMov, kWindow, kRect));
        GstElement* volume = nullptr;
        if (manual) {
            // The volume element sits inside the sink bin, which is found by name in the manual
            // pipeline and through playbin's audio-sink property in the automatic one. These
            // lookups hand over references, so the outer bin is released as soon as the inner
            // element is held.
            GstElement* renderer = gst_bin_get_by_name(GST_BIN(v.Pipeline()), "Audio Renderer");
            ASSERT_NE(renderer, nullptr);
            volume = gst_bin_get_by_name(GST_BIN(renderer), "volume");
            gst_object_unref(renderer);
        } else {
            GstElement* sink = nullptr;
            g_object_get(v.Pipeline(), "audio-sink", &sink, nullptr);
            ASSERT_NE(sink, nullptr);
            volume = gst_bin_get_by_name(GST_BIN(sink), "volume");
            gst_object_unref(sink);
        }
        ASSERT_NE(volume, nullptr);
        struct {
            long hundredths;
            // The linear factor is 10 to the power of hundredths / 2000: -2000 gives 0.1 and -600
            // gives 0.501187. From -10000 down silence is expected, and a positive value is held
            // at 1.0 instead of amplifying.
            double linear;
        } cases[] = {{0, 1.0}, {-2000, 0.1}, {-600, 0.501187}, {-10000, 0.0}, {-20000, 0.0}, {500, 1.0}};
        for (const auto& c : cases) {
            v.SetVolume(c.hundredths);
            double got = -1;
            g_object_get(volume, "volume", &got, nullptr);
            EXPECT_NEAR(got, c.linear, 1e-5) << c.hundredths;
        }
        gst_object_unref(volume);
    }
}

TEST(EnginePlayback, PlaysToTheEndWithoutSound)
{
    cVideo9 v;
    ASSERT_TRUE(v.OpenManual(EngineMedia().h264Mp4NoSound, kWindow, kRect));
    v.SetPosition(3.5);
    ASSERT_EQ(v.Play(), kS_OK);
    ASSERT_TRUE(waitFor([&] {
        // The end of the stream arrives as a bus message, so the bus is drained before the state
        // is asked in each turn of the wait.
        v.DrainBus();
        return v.IsAtEnd();
    })) << "stopped at " << position(v);
    EXPECT_FALSE(v.HasFailed()) << v.LastError().UserText().toStdString();
    // Exact equality is intended: at the end the position has to be the duration itself, not the
    // last clock reading close to it.
    EXPECT_EQ(position(v), duration(v));
    EXPECT_NEAR(duration(v), 4.0, 0.15);
}

TEST(EngineLifecycle, SecondOpenReleasesTheFirstPipelineAndItsRegistration)
{
    cVideo9 v;
    ASSERT_TRUE(v.OpenManual(EngineMedia().h264AacMov, kWindow, kRect));
    ASSERT_EQ(v.Play(), kS_OK);
    // A weak reference watches the pipeline without keeping it alive; an ordinary one would itself
    // prevent the release this test looks for. The pipeline is playing at that moment, so the
    // second open has to stop a running one.
    GWeakRef first;
    g_weak_ref_init(&first, v.Pipeline());
    const std::uint32_t firstRegistration = dwRotRegister;
    EXPECT_NE(firstRegistration, 0u);
    ASSERT_TRUE(v.OpenManual(EngineMedia().mjpegPcmMov, kWindow, kRect));
    EXPECT_EQ(g_weak_ref_get(&first), nullptr) << "the first pipeline is gone";
    g_weak_ref_clear(&first);
    EXPECT_NE(dwRotRegister, firstRegistration);
    // One name remaining means the first registration was withdrawn and not merely joined by the
    // second.
    EXPECT_EQ(RegisteredGraphNames().size(), 1);
    EXPECT_TRUE(RegisteredGraphNames().value(0).startsWith(QStringLiteral("FilterGraph ")));
    ASSERT_TRUE(v.OpenAuto(EngineMedia().h264AacMov, kWindow, kRect));
    v.Close();
    EXPECT_FALSE(v.IsOpen());
    EXPECT_EQ(position(v), 0.0);
}

TEST(EngineFrames, FrameOnScreenMatchesTheGeneratedPictureAtTheSeekedSecond)
{
    for (const QString& file : {EngineMedia().mjpegPcmMov, EngineMedia().h264AacMov}) {
        cVideo9 v;
        ASSERT_TRUE(v.OpenManual(file, kWindow, kRect));
        v.SetPosition(2.0);
        QImage grabbed;
        ASSERT_TRUE(v.FrameOnScreen(&grabbed, nullptr));
        ASSERT_FALSE(grabbed.isNull());
        const QImage expected = wendax::test::FfmpegFrame(file, 2.0);
        const QImage other = wendax::test::FfmpegFrame(file, 3.0);
        const double same = wendax::test::MeanAbsDifference(grabbed, expected);
        // Two decoders and two colour converters differ by a few levels
        // (most with MJPEG's full-range chroma); another second differs by far more.
        EXPECT_LT(same, 6.0) << file.toStdString();
        // Guards the fixed limit above: if the pictures of different seconds were nearly alike,
        // any frame would pass it. With a difference of 4 to the right second, the wrong one must
        // differ by more than 10.
        EXPECT_LT(same * 2.5, wendax::test::MeanAbsDifference(grabbed, other)) << "a frame of another second";
    }
}

TEST(EngineFrames, RepaintCallbackHearsOfNewFrames)
{
    cVideo9 v;
    // Atomic because GStreamer delivers frames on its own threads, so the callback may count while
    // the test is reading.
    std::atomic<int> frames{0};
    // Set before the open, since the prerolled frame is already expected to be counted.
    v.SetRepaintCallback([&] { ++frames; });
    ASSERT_TRUE(v.OpenManual(EngineMedia().h264AacMov, kWindow, kRect));
    EXPECT_GE(frames.load(), 1) << "the prerolled frame";
    ASSERT_EQ(v.Play(), kS_OK);
    EXPECT_TRUE(waitFor([&] { return frames.load() >= 5; })) << frames.load();
    // The counter is declared after the engine and so is destroyed before it. Closing here stops
    // the frames while the counter that the callback refers to still exists.
    v.Close();
}

TEST(EngineOverlay, OverlaySinkPlaysAndGrabsUnderAnXServer)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    cVideo7 v;
    // Window 0: the sink opens a window of its own.
    ASSERT_TRUE(wendax::test::OpenOverlay([&] { return v.OpenManual(EngineMedia().mjpegPcmMov, 0, kRect); }));
    EXPECT_TRUE(v.GraphElementNames().contains(QStringLiteral("Video Mixing Renderer")));
    v.SetPosition(2.0);
    int w = 0, h = 0;
    v.GetVideoSize(w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    QImage grabbed;
    ASSERT_TRUE(v.FrameOnScreen(&grabbed, nullptr));
    // The grab is held to the same limit as in the frame test, against a reference picture of the
    // second that was sought.
    EXPECT_LT(wendax::test::MeanAbsDifference(grabbed, wendax::test::FfmpegFrame(EngineMedia().mjpegPcmMov, 2.0)), 6.0);
    EXPECT_EQ(v.Play(), kS_OK);
    EXPECT_TRUE(waitFor([&] { return position(v) > 2.2; })) << position(v);
    // Nothing is expected of the result; the call just has to return when given a null argument.
    v.Repaint(nullptr);
}

TEST(EngineOverlay, OverlaySinkUnderPlaybinUnderAnXServer)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    cVideo7 v;
    ASSERT_TRUE(wendax::test::OpenOverlay([&] { return v.OpenAuto(EngineMedia().h264AacMov, 0, kRect); }));
    EXPECT_TRUE(v.IsAutomatic());
    EXPECT_EQ(v.Play(), kS_OK);
    // Playback starts at zero here, so passing 0.2 shows that the clock runs with the overlay sink
    // inside playbin.
    EXPECT_TRUE(waitFor([&] { return position(v) > 0.2; })) << position(v);
    v.Repaint(nullptr);
}
