// The export as the window runs it: on its own thread, with progress, and a
// cancel that leaves nothing; the overlay's layout at 720p and 4K.
#include "core/telemetry/gps_info.h"
#include "core/telemetry/nmea_writer.h"
#include "core/telemetry/gsensor_colours.h"
#include "engine/export/clip_export.h"
#include "engine/export/clip_open_counter.h"
#include "engine/export/clip_overlay.h"
#include "engine/engine_media.h"
#include "engine/gst_support.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace wendax;
using wendax::test::ProcessResult;
using wendax::test::runProcess;
using wendax::test::waitFor;

QStringList demoDrive(const QTemporaryDir& dir)
{
    const ProcessResult made = runProcess(QDir(wendax::test::binDir()).filePath(QStringLiteral("wendax-democard")),
        {QStringLiteral("--out"), dir.path(), QStringLiteral("--drives"), QStringLiteral("1"), QStringLiteral("--videos-per-drive"),
         QStringLiteral("2"), QStringLiteral("--seconds"), QStringLiteral("10"), QStringLiteral("--size"), QStringLiteral("640x480"),
         QStringLiteral("--fps"), QStringLiteral("25"), QStringLiteral("--emergency"), QStringLiteral("0"), QStringLiteral("--broken"),
         QStringLiteral("0")});
    EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
    QStringList videos;
    for (const QString& name : QDir(dir.filePath(QStringLiteral("REC"))).entryList({QStringLiteral("*.MOV")}, QDir::Files, QDir::Name))
        videos << dir.filePath(QStringLiteral("REC/") + name);
    return videos;
}

QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot); }

} // namespace

TEST(ClipExport, RunsInTheBackgroundAndACancelLeavesNothing)
{
    QTemporaryDir card, out;
    const QStringList videos = demoDrive(card);
    ASSERT_EQ(videos.size(), 2);
    const auto overlayRequest = [&](double from, double to, const QString& target) {
        SClipRequest r;
        r.videos = videos;
        r.from = from;
        r.to = to;
        r.overlay = true;
        r.target = target;
        return r;
    };
    const SClipRequest request = overlayRequest(1.0, 19.0, out.filePath(QStringLiteral("clip.mp4")));

    CClipExport exporter;
    std::vector<double> progress;
    int finished = 0;
    QObject::connect(&exporter, &CClipExport::progress, [&](double fraction) { progress.push_back(fraction); });
    QObject::connect(&exporter, &CClipExport::finished, [&] { ++finished; });
    exporter.Start(request);
    EXPECT_TRUE(exporter.IsRunning());
    ASSERT_TRUE(waitFor([&] { return !progress.empty() || finished > 0; }));
    exporter.Cancel();
    ASSERT_TRUE(waitFor([&] { return finished > 0; }, 60000));
    EXPECT_FALSE(exporter.IsRunning());
    EXPECT_EQ(exporter.Result().outcome, SClipResult::Cancelled);
    EXPECT_TRUE(exporter.Result().error.ok());
    EXPECT_TRUE(filesIn(out.path()).isEmpty()) << filesIn(out.path()).join(u' ').toStdString();

    // The same export to its end: progress climbs to 1, the three files are there.
    progress.clear();
    finished = 0;
    exporter.Start(request);
    ASSERT_TRUE(waitFor([&] { return finished > 0; }, 120000));
    ASSERT_TRUE(exporter.Result().ok()) << exporter.Result().error.UserText().toStdString();
    ASSERT_FALSE(progress.empty());
    double last = 0;
    for (const double p : progress) {
        EXPECT_GE(p, last);
        last = p;
    }
    EXPECT_DOUBLE_EQ(last, 1.0);
    // It follows the span as it is written, not the encoder's time stamps
    // (shifted by hours): step by step through the middle.
    EXPECT_GE(std::count_if(progress.begin(), progress.end(), [](double p) { return p > 0.05 && p < 0.95; }), 10);
    EXPECT_LT(progress.front(), 0.2);
    EXPECT_EQ(filesIn(out.path()).size(), 3);

    // Destroyed while running: cancelled and cleaned up before it is gone.
    QTemporaryDir again;
    {
        CClipExport dropped;
        dropped.Start(overlayRequest(0.0, 20.0, again.filePath(QStringLiteral("clip.mp4"))));
    }
    EXPECT_TRUE(filesIn(again.path()).isEmpty());
}

TEST(ClipExport, TheKeyFrameACopyStartsAtIsKnownBeforehand)
{
    QTemporaryDir card;
    const QStringList videos = demoDrive(card);
    ASSERT_EQ(videos.size(), 2);
    // Every demo frame is a key frame: 25 a second.
    EXPECT_NEAR(ClipCopyStart(videos, 3.3), 3.28, 1e-3);
    EXPECT_NEAR(ClipCopyStart(videos, 12.5), 12.48, 1e-3) << "in the second recording";
    EXPECT_DOUBLE_EQ(ClipCopyStart(videos, 0), 0.0);

    // With B-frames a recording's first picture decodes before it shows;
    // the key frames are still those of whole seconds (x265's GOPs are
    // open: their key frames decode half a second before they show).
    const std::pair<const char*, QStringList> encodings[]{
        {"h264", {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-g"), QStringLiteral("25"), QStringLiteral("-sc_threshold"),
                  QStringLiteral("0")}},
        {"hevc", {QStringLiteral("-c:v"), QStringLiteral("libx265"), QStringLiteral("-x265-params"),
                  QStringLiteral("log-level=error:keyint=25:min-keyint=25:scenecut=0")}},
    };
    for (const auto& [name, args] : encodings) {
        QStringList encoded;
        for (qsizetype i = 0; i < videos.size(); ++i) {
            encoded << card.filePath(QStringLiteral("%1_%2.mov").arg(QLatin1String(name)).arg(i));
            const ProcessResult made = runProcess(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"),
                QStringLiteral("-i"), videos.at(i), QStringLiteral("-t"), QStringLiteral("10")} + args
                + QStringList{QStringLiteral("-vf"), QStringLiteral("scale=320:240"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), encoded.last()});
            ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        }
        EXPECT_NEAR(ClipCopyStart(encoded, 4.0), 4.0, 1e-3) << name;
        EXPECT_NEAR(ClipCopyStart(encoded, 3.96), 3.0, 1e-3) << name;
        EXPECT_NEAR(ClipCopyStart(encoded, 12.5), 12.0, 1e-3) << name << " in the second recording";
    }
}

TEST(ClipOverlay, ScalesWithThePictureAndLeavesTheBottomClear)
{
    CGPSInfo telemetry;
    telemetry.LoadNmeaText("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,,,A*00\r\n$GSENSOR,10,20,1000\r\n");
    std::vector<int> heights;
    for (const QSize frame : {QSize(1280, 720), QSize(3840, 2160)}) {
        const std::vector<SOverlayPart> parts = DrawClipOverlay(telemetry, 0, false, frame);
        ASSERT_EQ(parts.size(), 2u) << "the text and the G-sensor trace";
        for (const SOverlayPart& part : parts) {
            const QRect area(part.at, part.image.size());
            EXPECT_TRUE(QRect(QPoint(0, 0), frame).contains(area));
            EXPECT_LT(area.bottom(), frame.height() / 2) << "the camera's own stamp sits at the bottom";
        }
        EXPECT_FALSE(parts[0].image.rect().intersects(QRect(parts[1].at - parts[0].at, parts[1].image.size())));
        heights.push_back(parts[0].image.height());
    }
    EXPECT_NEAR(double(heights[1]) / heights[0], 3.0, 0.2) << "text three times as tall at 4K as at 720p";
    // No fix, no record: the overlay says so rather than showing stale values.
    EXPECT_EQ(DrawClipOverlay(telemetry, 5, false, QSize(1280, 720)).size(), 2u);
}

TEST(ClipOverlay, TheTraceDrawsEachAxisInTheStripsColour)
{
    // Twenty seconds of samples, each axis on a level of its own.
    QByteArray text;
    for (int i = 0; i < kOverlayTraceSeconds; ++i) {
        text += "$GPRMC,1235" + QByteArray::number(10 + i) + ",A,4807.038,N,01131.000,E,022.4,084.4,230394,,,A*00\r\n";
        for (int k = 0; k < 5; ++k)
            text += "$GSENSOR,1200,-1200,400\r\n";
    }
    CGPSInfo telemetry;
    telemetry.LoadNmeaText(text.toStdString());
    ASSERT_EQ(telemetry.GetGSensorCount(), std::size_t(kOverlayTraceSeconds));
    const std::vector<SOverlayPart> parts = DrawClipOverlay(telemetry, kOverlayTraceSeconds - 1, false, QSize(1280, 720));
    ASSERT_EQ(parts.size(), 2u);
    const QImage trace = parts[1].image.convertToFormat(QImage::Format_ARGB32);
    for (int axis = 0; axis < 3; ++axis) {
        bool found = false;
        for (int y = 0; y < trace.height() && !found; ++y)
            for (int x = 0; x < trace.width() && !found; ++x)
                found = trace.pixel(x, y) == kGSensorAxisColours[axis];
        EXPECT_TRUE(found) << "axis " << axis << " is drawn in the strip's colour";
    }
}


// The numbers of the frames of a clip of counted recordings, in the order
// shown (ffmpeg decodes them as grey bytes).
std::vector<int> countedFrames(const QString& video)
{
    const ProcessResult r = runProcess(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), video,
                                                                  QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                                                                  QStringLiteral("gray"), QStringLiteral("-")});
    constexpr int kWidth = 320, kHeight = 240;
    std::vector<int> numbers;
    for (qsizetype at = 0; r.exitCode == 0 && at + kWidth * kHeight <= r.out.size(); at += kWidth * kHeight) {
        const QImage picture(reinterpret_cast<const uchar*>(r.out.constData() + at), kWidth, kHeight, kWidth, QImage::Format_Grayscale8);
        numbers.push_back(wendax::test::CountedFrame(picture));
    }
    return numbers;
}

// An MPEG-TS counts from its first frame, 0.78 s after the clock reference
// its demuxer counts from: the span's marks are times of the recording, a
// clip starts with the frame at its mark (a copy with the key frame at or
// before it) and the next recording joins where the first one's frames end.
TEST(ClipExport, AClipOfTsRecordingsStartsWithTheFrameAtItsMark)
{
    QTemporaryDir card, out;
    const QStringList videos{card.filePath(QStringLiteral("20261216_081500_0001.ts")),
                             card.filePath(QStringLiteral("20261216_081510_0002.ts"))};
    for (const QString& video : videos)
        wendax::test::MakeCountedVideo(video);
    EXPECT_NEAR(ClipCopyStart(videos, 2.3), 2.0, 1e-3);
    EXPECT_NEAR(ClipCopyStart(videos, 12.3), 12.0, 1e-3) << "in the second recording";

    const auto numbers = [](int from, int to) {
        std::vector<int> v;
        for (int n = from; n < to; ++n)
            v.push_back(n % (10 * wendax::test::kCountedFps));
        return v;
    };
    struct {
        double from, to;
        bool overlay;
        double start;
        std::vector<int> frames; // the numbers of the frames shown, each in its own recording
    } cases[] = {
        {2.3, 4.0, false, 2.0, numbers(50, 100)},
        {2.5, 4.0, true, 2.5, numbers(62, 100)},
        {9.0, 11.0, false, 9.0, numbers(225, 275)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to << (c.overlay ? " with the overlay" : ""));
        SClipRequest r;
        r.videos = videos;
        r.from = c.from;
        r.to = c.to;
        r.overlay = c.overlay;
        r.target = out.filePath(QStringLiteral("clip.mp4"));
        r.existing = EExisting::Replace;
        const std::atomic<bool> never{false};
        const SClipResult result = ExportClip(r, never);
        ASSERT_TRUE(result.ok()) << result.error.UserText().toStdString();
        EXPECT_NEAR(result.start, c.start, 1e-6);
        EXPECT_NEAR(result.end, c.to, 1e-6);
        // A copy may end with the frames the last ones refer to (B-frames).
        std::vector<int> shown = countedFrames(result.files.video);
        EXPECT_LE(shown.size(), c.frames.size() + (c.overlay ? 0 : 4));
        shown.resize(std::min(shown.size(), c.frames.size()));
        EXPECT_EQ(shown, c.frames);
    }
}

namespace {

// The packets of a file as ffprobe lists them: stream, times, size, flags.
QByteArray packetList(const QString& file)
{
    const ProcessResult r = runProcess(QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
         QStringLiteral("packet=stream_index,pts,dts,duration,size,flags"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), file});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return r.out;
}

} // namespace

// The look at the recordings is the export's first step, taken once: an
// export handed a look feeds the recordings it left open (the first one
// back where the look began to read it, in the same pipeline) and opens
// none again, and one without a look takes its own and does the same. A
// second export with the same look finds the recordings taken, opens them
// anew and writes the same clip, packet for packet.
TEST(ClipExport, EachRecordingIsOpenedOnceAndTheOnesALookLeftOpenAreFed)
{
    QTemporaryDir card, out;
    const QStringList hevc{QStringLiteral("-c:v"), QStringLiteral("libx265"), QStringLiteral("-x265-params"),
                           QStringLiteral("log-level=error:keyint=25:min-keyint=25:scenecut=0"), QStringLiteral("-tag:v"), QStringLiteral("hvc1")};
    const struct {
        const char* name;
        QStringList args;
        double from;
        bool overlay;
        double copyStart;
    } cases[] = {
        {"h264", {}, 3.96, false, 3.0},
        {"hevc", hevc, 3.96, false, 3.0}, // open GOPs: the key frame decodes half a second before it shows
        {"overlay", {}, 3.5, true, 3.0},
        // More video between the key frame and the mark than the output
        // takes ahead of the sound.
        {"long GOP", {QStringLiteral("-g"), QStringLiteral("150")}, 5.5, false, 0.0},
    };
    const std::atomic<bool> never{false};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList videos;
        for (int i = 0; i < 2; ++i) {
            videos << card.filePath(QStringLiteral("%1_%2.mov").arg(QLatin1String(c.name)).arg(i));
            wendax::test::MakeCountedVideo(videos.last(), c.args);
        }
        SClipRequest r;
        r.videos = videos;
        r.from = c.from;
        r.to = 12.5;
        r.overlay = c.overlay;
        r.existing = EExisting::Replace;
        const wendax::test::COpenCounter opens;
        const auto openedEach = [&](int times) {
            for (const QString& video : videos)
                EXPECT_EQ(opens.Opens(video), times) << video.toStdString();
        };
        const auto exported = [&](const QString& name) {
            r.target = out.filePath(name);
            const SClipResult result = ExportClip(r, never);
            EXPECT_TRUE(result.ok()) << result.error.UserText().toStdString();
            EXPECT_NEAR(result.start, c.overlay ? c.from : c.copyStart, 1e-6);
            return packetList(result.files.video);
        };
        r.look = LookAtClip(r, never);
        EXPECT_NEAR(r.look->CopyStart(), c.copyStart, 1e-6);
        const QByteArray handedOn = exported(QStringLiteral("handed.mp4"));
        openedEach(1);
        EXPECT_EQ(exported(QStringLiteral("again.mp4")), handedOn);
        openedEach(2);
        r.look.reset();
        EXPECT_EQ(exported(QStringLiteral("own.mp4")), handedOn);
        openedEach(3);
        EXPECT_GT(handedOn.count('\n'), (12.5 - 3.0) * wendax::test::kCountedFps) << "video and sound from the start to 12.5 s";
    }
}

// Records handed with the request (the catalog's) make the clip's track;
// the recordings' side files are read for their sentences only.
TEST(ClipExport, TelemetryHandedOnIsNotReadAgain)
{
    QTemporaryDir card, out;
    const QStringList videos = demoDrive(card);
    ASSERT_EQ(videos.size(), 2);
    // Ten seconds of fixes at 40 degrees north each, where the demo drives elsewhere.
    auto records = std::make_shared<DriveRecords>(2);
    for (std::optional<CGPSInfo>& info : *records) {
        info.emplace();
        std::string text;
        for (int second = 0; second < 10; ++second) {
            text += wendax::NmeaSentence(QByteArray::fromStdString("GPRMC,0815" + std::to_string(10 + second) + ".000,A,4000.0000,N,10000.0000,E,10.00,90.00,161226,,,A")).toStdString();
        }
        info->LoadNmeaText(text);
        ASSERT_EQ(info->GetGPSCount(), 10u);
    }
    SClipRequest r;
    r.videos = videos;
    r.from = 8.0;
    r.to = 13.0;
    r.target = out.filePath(QStringLiteral("clip.mov"));
    r.telemetry = records;
    const std::atomic<bool> never{false};
    const auto trackOf = [&](const QString& name) {
        r.target = out.filePath(name);
        const SClipResult result = ExportClip(r, never);
        EXPECT_TRUE(result.ok()) << result.error.UserText().toStdString();
        QFile gpx(result.files.gpx);
        EXPECT_TRUE(gpx.open(QIODevice::ReadOnly));
        return std::pair(gpx.readAll(), result.files.nmea);
    };
    const auto [track, nmea] = trackOf(QStringLiteral("clip.mov"));
    EXPECT_EQ(track.count("<trkpt "), 5) << track.toStdString();
    EXPECT_EQ(track.count("lat=\"40.0"), 5) << track.toStdString();
    // A recording whose records the catalog has not read yet is read by the
    // export: seconds 8 and 9 from the first's records, 0 to 2 of the second
    // from its own telemetry.
    (*records)[1].reset();
    const auto [mixed, mixedNmea] = trackOf(QStringLiteral("mixed.mov"));
    EXPECT_EQ(mixed.count("<trkpt "), 5) << mixed.toStdString();
    EXPECT_EQ(mixed.count("lat=\"40.0"), 2) << mixed.toStdString();
    // The side file copies the camera's own sentences of those seconds.
    CGPSInfo copy;
    ASSERT_TRUE(copy.LoadNmeaFile(nmea));
    ASSERT_EQ(copy.GetGPSCount(), 5u);
    EXPECT_GT(std::abs(copy.GetGPSInfo(0)->dbLatitude - 40e6), 1e6);
}

namespace {

// The elements made while it is alive that are not gone yet, by the leaks
// tracer's checkpoints (the tracer made here, not through GST_TRACERS, so
// that the process needs no environment of its own).
class CElementLeaks {
public:
    CElementLeaks()
    {
        EnsureGstInitialized();
        // Kept for the process: its hooks stay registered with GStreamer.
        static GObject* const tracer = [] {
            const GstRef<GstPluginFeature> factory(gst_registry_find_feature(gst_registry_get(), "leaks", GST_TYPE_TRACER_FACTORY));
            const GstRef<GstPluginFeature> loaded(factory ? gst_plugin_feature_load(factory.get()) : nullptr);
            return loaded ? G_OBJECT(g_object_ref_sink(g_object_new(gst_tracer_factory_get_tracer_type(GST_TRACER_FACTORY(loaded.get())), nullptr)))
                          : nullptr;
        }();
        m_tracer = tracer;
        if (m_tracer)
            g_signal_emit_by_name(m_tracer, "activity-start-tracking");
    }
    ~CElementLeaks()
    {
        if (m_tracer)
            g_signal_emit_by_name(m_tracer, "activity-stop-tracking");
    }
    bool Tracing() const { return m_tracer != nullptr; }

    QStringList Alive() const
    {
        GstStructure* raw = nullptr;
        g_signal_emit_by_name(m_tracer, "activity-get-checkpoint", &raw);
        const std::unique_ptr<GstStructure, decltype(&gst_structure_free)> checkpoint(raw, &gst_structure_free);
        const auto listed = [&](const char* field) {
            QStringList objects;
            const GValue* list = gst_structure_get_value(checkpoint.get(), field);
            for (guint i = 0; list && i < gst_value_list_get_size(list); ++i) {
                const GstStructure* object = gst_value_get_structure(gst_value_list_get_value(list, i));
                const GType type = g_type_from_name(gst_structure_get_string(object, "type-name"));
                if (type && g_type_is_a(type, GST_TYPE_ELEMENT))
                    objects << QString::fromUtf8(gst_structure_get_string(object, "type-name")) + u'@'
                                   + QString::fromUtf8(gst_structure_get_string(object, "address"));
            }
            return objects;
        };
        QStringList alive = listed("objects-created-list");
        for (const QString& removed : listed("objects-removed-list"))
            alive.removeOne(removed);
        return alive;
    }

private:
    GObject* m_tracer = nullptr;
};

// Takes factories out of the registry, as a system without their plugins
// would be, until it goes.
class CMissingFactories {
public:
    explicit CMissingFactories(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            if (GstPluginFeature* feature = gst_registry_lookup_feature(gst_registry_get(), name)) {
                gst_registry_remove_feature(gst_registry_get(), feature);
                m_removed.emplace_back(feature);
            }
        }
    }
    ~CMissingFactories()
    {
        for (const GstRef<GstPluginFeature>& feature : m_removed)
            gst_registry_add_feature(gst_registry_get(), feature.get());
    }
    std::size_t Count() const { return m_removed.size(); }

private:
    std::vector<GstRef<GstPluginFeature>> m_removed;
};

} // namespace

// A missing plugin fails the export with its name, and the elements made
// before the missing one go with the pipeline instead of being left alive.
TEST(ClipExport, AMissingElementLeavesNoElementBehind)
{
    const CElementLeaks leaks;
    ASSERT_TRUE(leaks.Tracing()) << "no leaks tracer (gstreamer1.0's core tracers)";
    QTemporaryDir out;
    SClipRequest r;
    r.videos = {wendax::test::EngineMedia().h264AacMov};
    r.from = 1.0;
    r.to = 3.0;
    r.target = out.filePath(QStringLiteral("clip.mp4"));
    const std::atomic<bool> never{false};
    {
        // Without the AAC parser the recording's sound is left unread; without
        // the encoder the overlay cannot be built.
        const CMissingFactories missing{"aacparse", "x264enc"};
        ASSERT_EQ(missing.Count(), 2u);
        r.overlay = true;
        const SClipResult result = ExportClip(r, never);
        EXPECT_EQ(result.outcome, SClipResult::OutputError);
        EXPECT_TRUE(result.error.why.contains(QStringLiteral("x264enc"))) << result.error.UserText().toStdString();
    }
    const QStringList alive = leaks.Alive();
    EXPECT_TRUE(alive.isEmpty()) << alive.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(filesIn(out.path()).isEmpty());
}

// Two cameras of counted H.264 recordings (B-frames, a key frame a second)
// across two recordings: laid out side by side, both halves of every frame
// show the same frame, from exactly the mark; each in a file of its own, both
// copies start at the key frame and run in step.
TEST(ClipExport, TheCamerasOfARecordingInOnePictureOrEachInItsOwnFile)
{
    QTemporaryDir card, out;
    QStringList front, rear;
    for (const char* name : {"0001", "0002"}) {
        front << card.filePath(QStringLiteral("%1F.mp4").arg(QLatin1String(name)));
        rear << card.filePath(QStringLiteral("%1R.mp4").arg(QLatin1String(name)));
        wendax::test::MakeCountedVideo(front.last());
        wendax::test::MakeCountedVideo(rear.last());
    }
    const auto numbers = [](int from, int to) {
        std::vector<int> v;
        for (int n = from; n < to; ++n)
            v.push_back(n % (10 * wendax::test::kCountedFps));
        return v;
    };
    SClipRequest r;
    r.videos = front;
    r.cameras = {{QStringLiteral("rear"), rear}};
    r.from = 2.5;
    r.to = 11.0;
    r.target = out.filePath(QStringLiteral("clip.mp4"));
    const std::atomic<bool> never{false};

    r.cameraChoice = EClipCameras::LaidOut;
    r.layout = EChannelLayout::SideBySide;
    SClipResult result = ExportClip(r, never);
    ASSERT_TRUE(result.ok()) << result.error.UserText().toStdString();
    const ProcessResult decoded = runProcess(QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), result.files.video, QStringLiteral("-f"), QStringLiteral("rawvideo"),
         QStringLiteral("-pix_fmt"), QStringLiteral("gray"), QStringLiteral("-")});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err.toStdString();
    constexpr int kWidth = 640, kHeight = 240;
    std::vector<int> left, right;
    for (qsizetype at = 0; at + kWidth * kHeight <= decoded.out.size(); at += kWidth * kHeight) {
        const QImage picture(reinterpret_cast<const uchar*>(decoded.out.constData() + at), kWidth, kHeight, kWidth, QImage::Format_Grayscale8);
        left.push_back(wendax::test::CountedFrame(picture.copy(0, 0, 320, 240)));
        right.push_back(wendax::test::CountedFrame(picture.copy(320, 0, 320, 240)));
    }
    EXPECT_EQ(left, numbers(62, 275)) << "from exactly the mark, across the recordings' boundary";
    EXPECT_EQ(right, left);

    r.cameraChoice = EClipCameras::EachFile;
    r.existing = EExisting::Replace;
    result = ExportClip(r, never);
    ASSERT_TRUE(result.ok()) << result.error.UserText().toStdString();
    ASSERT_EQ(result.files.cameraVideos, QStringList{out.filePath(QStringLiteral("clip_rear.mp4"))});
    EXPECT_NEAR(result.start, 2.0, 1e-6) << "a copy starts at the key frame";
    std::vector<int> own = countedFrames(result.files.video), other = countedFrames(result.files.cameraVideos.first());
    ASSERT_GE(own.size(), std::size_t(225));
    own.resize(225);
    other.resize(std::min(other.size(), own.size()));
    EXPECT_EQ(own, numbers(50, 275));
    EXPECT_EQ(other, own);
}
