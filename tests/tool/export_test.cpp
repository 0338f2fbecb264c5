// wendax-tool export on demo-card recordings, checked with the real ffprobe,
// ffmpeg (the first frame's second strip) and gpsbabel, and the project's own
// NMEA loader.
#include "core/files/recording_id.h"
#include "core/telemetry/gps_info.h"
#include "core/telemetry/telemetry_source.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using wendax::CGPSInfo;
using wendax::test::ProcessResult;
using wendax::test::readFile;
using wendax::test::runProcess;
using wendax::test::runTool;

constexpr int kSeconds = 10; // length of every demo recording
constexpr int kFps = 10;

// Two drives: three recordings with NMEA side files, then two carrying their
// telemetry in the container.
class ToolExport : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_card = new QTemporaryDir;
        const ProcessResult made = runProcess(wendax::test::binDir() + QStringLiteral("/wendax-democard"),
            {QStringLiteral("--out"), s_card->path(), QStringLiteral("--drives"), QStringLiteral("2"),
             QStringLiteral("--videos-per-drive"), QStringLiteral("3,2"), QStringLiteral("--seconds"), QString::number(kSeconds),
             QStringLiteral("--size"), QStringLiteral("320x240"), QStringLiteral("--fps"), QString::number(kFps),
             QStringLiteral("--emergency"), QStringLiteral("0"), QStringLiteral("--broken"), QStringLiteral("0")});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        const QStringList names = QDir(s_card->filePath(QStringLiteral("REC"))).entryList({QStringLiteral("*.MOV")}, QDir::Files, QDir::Name);
        ASSERT_EQ(names.size(), 5);
        for (const QString& name : names)
            s_videos.append(s_card->filePath(QStringLiteral("REC/") + name));
    }
    static void TearDownTestSuite()
    {
        delete s_card;
        s_card = nullptr;
        s_videos.clear();
    }
    static QStringList drive(int first, int count) { return s_videos.mid(first, count); }

    QTemporaryDir out;
    static QTemporaryDir* s_card;
    static QStringList s_videos;
};

QTemporaryDir* ToolExport::s_card = nullptr;
QStringList ToolExport::s_videos;

QJsonObject ffprobe(const QString& file, const QString& entries)
{
    const ProcessResult r = runProcess(QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-of"), QStringLiteral("json"), QStringLiteral("-show_entries"),
         entries, file});
    return QJsonDocument::fromJson(r.out).object();
}

double videoDuration(const QString& file)
{
    const QJsonArray streams = ffprobe(file, QStringLiteral("stream=codec_type,duration")).value(u"streams").toArray();
    for (const QJsonValue& s : streams) {
        if (s.toObject().value(u"codec_type").toString() == u"video")
            return s.toObject().value(u"duration").toString().toDouble();
    }
    return -1;
}

// The demo card's strip along the bottom: eight cells, white = 1, most
// significant first, the second of the recording. The first frame comes from
// ffmpeg as grey bytes, one a pixel.
int firstFrameSecond(const QString& file)
{
    const QJsonArray streams = ffprobe(file, QStringLiteral("stream=width,height")).value(u"streams").toArray();
    const int width = streams.at(0).toObject().value(u"width").toInt();
    const int height = streams.at(0).toObject().value(u"height").toInt();
    const ProcessResult r = runProcess(QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file, QStringLiteral("-frames:v"), QStringLiteral("1"),
         QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("gray"), QStringLiteral("-")});
    if (r.exitCode != 0 || width <= 0 || r.out.size() != qsizetype(width) * height)
        return -1;
    const int y = height - std::max(4, height / 12) / 2;
    int second = 0;
    for (int c = 0; c < 8; ++c)
        second = second * 2 + (quint8(r.out.at(qsizetype(y) * width + width * (2 * c + 1) / 16)) > 128 ? 1 : 0);
    return second;
}

int gpsbabelPoints(const QString& gpx)
{
    const ProcessResult r = runProcess(QStringLiteral("gpsbabel"),
        {QStringLiteral("-t"), QStringLiteral("-i"), QStringLiteral("gpx"), QStringLiteral("-f"), gpx, QStringLiteral("-o"), QStringLiteral("unicsv,utc=0"),
         QStringLiteral("-F"), QStringLiteral("-")});
    if (r.exitCode != 0)
        return -1;
    return int(r.out.trimmed().split('\n').size()) - 1; // less the header
}

// Nothing but what the test itself put in the folder.
QStringList leftIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// A tool run that must end: a hang fails the test within a minute.
ProcessResult runToolBounded(const QStringList& args)
{
    return runProcess(wendax::test::binDir() + QStringLiteral("/wendax-tool"), args, 60000);
}

// What a player meets when it decodes the whole file: nothing, or the
// decoder's complaints.
QByteArray decodeErrors(const QString& file)
{
    const ProcessResult r = runProcess(QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file, QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    return r.exitCode == 0 ? r.err : "exit " + QByteArray::number(r.exitCode) + ": " + r.err;
}

// The flags of the video's first packet in decode order ("K_" for a key frame).
QString firstVideoPacketFlags(const QString& file)
{
    const ProcessResult r = runProcess(QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-read_intervals"),
         QStringLiteral("%+#1"), QStringLiteral("-show_entries"), QStringLiteral("packet=flags"), QStringLiteral("-of"),
         QStringLiteral("csv=p=0"), file});
    return QString::fromUtf8(r.out.trimmed());
}

struct Span {
    const char* name;
    int firstVideo;
    int videoCount;
    double from;
    double to;
    bool overlay;
    double expectedEnd; // the drive's end when the span runs past it
};

class ToolExportSpans : public ToolExport, public ::testing::WithParamInterface<Span> {};

} // namespace

TEST_P(ToolExportSpans, VideoTelemetryAndTrackHoldTheSpan)
{
    const Span span = GetParam();
    const QStringList videos = drive(span.firstVideo, span.videoCount);
    // The demo recordings are MJPEG with PCM sound, which MP4 does not
    // carry: a copy asked for as .mp4 is the QuickTime file clip.mov; the
    // overlay's H.264 and AAC stay in the MP4 file asked for.
    const QString asked = out.filePath(QStringLiteral("clip.mp4"));
    const QString name = span.overlay ? QStringLiteral("clip.mp4") : QStringLiteral("clip.mov");
    const QString target = out.filePath(name);
    QStringList args{QStringLiteral("export"), QStringLiteral("--from"), QString::number(span.from), QStringLiteral("--to"),
                     QString::number(span.to)};
    if (span.overlay)
        args << QStringLiteral("--overlay");
    const ProcessResult r = runTool(args + QStringList{asked} + videos);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject written = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(written.value(u"video").toString(), target);
    EXPECT_EQ(written.value(u"nmea").toString(), out.filePath(QStringLiteral("clip.NMEA")));
    EXPECT_EQ(written.value(u"gpx").toString(), out.filePath(QStringLiteral("clip.gpx")));
    EXPECT_EQ(leftIn(out.path()), (QStringList{QStringLiteral("clip.NMEA"), QStringLiteral("clip.gpx"), name}));
    const QString brand =
        ffprobe(target, QStringLiteral("format_tags=major_brand")).value(u"format").toObject().value(u"tags").toObject().value(u"major_brand").toString();
    EXPECT_EQ(brand.trimmed() == u"qt", !span.overlay) << "a .mov file is QuickTime, a .mp4 file MP4: " << brand.toStdString();
    EXPECT_EQ(decodeErrors(target), QByteArray());

    // Every demo frame is a key frame: a copy starts at the frame at or
    // before the span's start, an overlay export at the start itself.
    const double start = written.value(u"start").toDouble(-1);
    const double end = written.value(u"end").toDouble(-1);
    const double frame = 1.0 / kFps;
    if (span.overlay) {
        EXPECT_DOUBLE_EQ(start, span.from);
    }
    EXPECT_LE(start, span.from + 1e-6);
    EXPECT_GT(start, span.from - frame);
    EXPECT_NEAR(end, span.expectedEnd, 1e-3);
    EXPECT_NEAR(videoDuration(target), end - start, frame + 1e-3);
    EXPECT_EQ(firstFrameSecond(target), int(std::floor(start + 1e-6)) % kSeconds);

    // The side file: one record a second from the start's second on, each
    // the record of that second of the drive.
    CGPSInfo copy;
    ASSERT_TRUE(copy.LoadNmeaFile(written.value(u"nmea").toString()));
    const int first = int(std::floor(start + 1e-6));
    const int count = int(std::ceil(end - 1e-6)) - first;
    ASSERT_EQ(int(copy.GetGPSCount()), count);
    ASSERT_EQ(int(copy.GetGSensorCount()), count);
    std::vector<CGPSInfo> sources(std::size_t(videos.size()));
    for (qsizetype i = 0; i < videos.size(); ++i)
        ASSERT_TRUE(wendax::LoadRecordingTelemetry(videos.at(i), sources[std::size_t(i)]));
    int valid = 0;
    for (int i = 0; i < count; ++i) {
        const int second = first + i;
        const CGPSInfo& source = sources[std::size_t(second / kSeconds)];
        const wendax::S_GPSINFO* want = source.GetGPSInfo(std::size_t(second % kSeconds));
        const wendax::S_GPSINFO* got = copy.GetGPSInfo(std::size_t(i));
        ASSERT_TRUE(want && got);
        EXPECT_EQ(got->stTime.wSecond, want->stTime.wSecond) << "record " << i;
        EXPECT_EQ(got->stTime.wMinute, want->stTime.wMinute) << "record " << i;
        EXPECT_EQ(got->cStatus, want->cStatus) << "record " << i;
        EXPECT_NEAR(got->dbLatitude, want->dbLatitude, 2.0) << "record " << i;
        EXPECT_NEAR(got->dbLongitude, want->dbLongitude, 2.0) << "record " << i;
        EXPECT_NEAR(got->dbSpeed, want->dbSpeed, 0.01) << "record " << i;
        EXPECT_EQ(got->nAngle, want->nAngle) << "record " << i;
        EXPECT_DOUBLE_EQ(copy.GetGSensor(std::size_t(i))->dbZ, source.GetGSensor(std::size_t(second % kSeconds))->dbZ);
        valid += got->cStatus == 'A' ? 1 : 0;
    }
    EXPECT_GT(valid, 0);
    EXPECT_EQ(gpsbabelPoints(written.value(u"gpx").toString()), valid);

    // From side files the copy holds the camera's own sentences of those
    // seconds (a fix and five samples each), byte for byte.
    const QFileInfo firstVideo(videos.first());
    if (!wendax::FindSideFile(firstVideo.path(), firstVideo.completeBaseName()).isEmpty()) {
        QByteArray expected;
        for (int i = 0; i < count; ++i) {
            const int second = first + i;
            const QFileInfo video(videos.at(second / kSeconds));
            const QList<QByteArray> sentences =
                readFile(wendax::FindSideFile(video.path(), video.completeBaseName())).split('\n');
            for (int k = 0; k < 6; ++k)
                expected += sentences.at((second % kSeconds) * 6 + k) + '\n';
        }
        EXPECT_EQ(readFile(written.value(u"nmea").toString()), expected);
    }

    // The drive's identifier and start (its first fix: the demo's GPS needs two seconds) in the metadata.
    const QString comment =
        ffprobe(target, QStringLiteral("format_tags=comment")).value(u"format").toObject().value(u"tags").toObject().value(u"comment").toString();
    EXPECT_TRUE(comment.contains(wendax::ComputeRecordingId(videos.first()))) << comment.toStdString();
    EXPECT_TRUE(comment.contains(QStringLiteral("T08:15:02")) || comment.contains(QStringLiteral("start 2026"))) << comment.toStdString();

    // The video was created when the drive began (its first valid fix), not when it was exported.
    QString driveStart;
    for (std::size_t i = 0; driveStart.isEmpty() && i < sources[0].GetGPSCount(); ++i) {
        const wendax::S_GPSINFO* fix = sources[0].GetGPSInfo(i);
        const wendax::SSystemTime& t = fix->stTime;
        if (fix->cStatus == 'A')
            driveStart = QString::asprintf("%04u-%02u-%02uT%02u:%02u:%02u", unsigned(t.wYear), unsigned(t.wMonth), unsigned(t.wDay),
                                           unsigned(t.wHour), unsigned(t.wMinute), unsigned(t.wSecond));
    }
    ASSERT_FALSE(driveStart.isEmpty());
    const QString created = ffprobe(target, QStringLiteral("format_tags=creation_time"))
                                .value(u"format").toObject().value(u"tags").toObject().value(u"creation_time").toString();
    EXPECT_TRUE(created.startsWith(driveStart)) << created.toStdString() << " against " << driveStart.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    DemoCard, ToolExportSpans,
    ::testing::Values(Span{"InsideOneRecording", 0, 3, 2.5, 7.5, false, 7.5},
                      Span{"AcrossTwoRecordings", 0, 3, 7.0, 14.35, false, 14.35},
                      Span{"ToTheDrivesEnd", 3, 2, 13.0, 100.0, false, 20.0},
                      Span{"InsideOneRecordingWithOverlay", 0, 3, 2.55, 7.5, true, 7.5},
                      Span{"AcrossTwoRecordingsWithOverlay", 0, 3, 8.0, 13.0, true, 13.0},
                      Span{"ToTheDrivesEndWithOverlay", 3, 2, 16.0, 25.0, true, 20.0}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ToolExport, CopyStartsAtTheKeyFrameAtOrBeforeTheSpan)
{
    // H.264 with a key frame every second, made from two consecutive demo
    // recordings (their side files go along, renamed with them).
    QStringList videos;
    for (int i = 0; i < 2; ++i) {
        const QString video = out.filePath(QStringLiteral("h264_%1.mov").arg(i));
        const ProcessResult made = runProcess(QStringLiteral("ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), s_videos.at(i), QStringLiteral("-c:v"),
             QStringLiteral("libx264"), QStringLiteral("-g"), QString::number(kFps), QStringLiteral("-bf"), QStringLiteral("0"),
             QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), video});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        QFileInfo original(s_videos.at(i));
        const QString side = wendax::FindSideFile(original.path(), original.completeBaseName());
        ASSERT_TRUE(QFile::copy(side, out.filePath(QStringLiteral("h264_%1.nmea").arg(i))));
        videos << video;
    }
    const QString target = out.filePath(QStringLiteral("clips/snapped.mp4"));
    QDir().mkpath(QFileInfo(target).path());
    const ProcessResult r = runTool(QStringList{QStringLiteral("export"), QStringLiteral("--from"), QStringLiteral("3.6"),
                                                QStringLiteral("--to"), QStringLiteral("12.5"), target} + videos);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject written = QJsonDocument::fromJson(r.out).object();
    EXPECT_NEAR(written.value(u"start").toDouble(), 3.0, 1e-3);
    EXPECT_EQ(firstFrameSecond(target), 3);
    EXPECT_NEAR(videoDuration(target), 12.5 - 3.0, 1.0);
    const QJsonObject format = ffprobe(target, QStringLiteral("format=format_name:format_tags=major_brand")).value(u"format").toObject();
    EXPECT_EQ(format.value(u"tags").toObject().value(u"major_brand").toString(), QStringLiteral("mp42"))
        << "H.264 and AAC fit an MP4 file as they are";
    const QJsonArray streams = ffprobe(target, QStringLiteral("stream=codec_name")).value(u"streams").toArray();
    ASSERT_EQ(streams.size(), 2);
    EXPECT_EQ(streams.at(0).toObject().value(u"codec_name").toString(), QStringLiteral("h264"));
    CGPSInfo copy;
    ASSERT_TRUE(copy.LoadNmeaFile(written.value(u"nmea").toString()));
    EXPECT_EQ(copy.GetGPSCount(), 10u) << "seconds 3 to 12 of the drive";
}

// The tool looks at the recordings once, for the clip's name and for the
// export, which goes on from where the look left them: each recording is
// opened once (the export's debug trace tells each open).
TEST_F(ToolExport, OpensEachRecordingOnce)
{
    QProcessEnvironment env = wendax::test::privateSettingsEnvironment();
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("wendax.engine.export.debug=true"));
    const QStringList videos = drive(0, 3);
    const struct {
        const char* name;
        double from, to;
        bool overlay;
        std::vector<int> opens; // of each of the drive's recordings
    } cases[] = {
        {"a copy across two recordings", 7.0, 14.35, false, {1, 1, 0}},
        {"from the second recording to the third, with the overlay", 12.0, 25.0, true, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList args{QStringLiteral("export"), QStringLiteral("--replace"), QStringLiteral("--from"), QString::number(c.from),
                         QStringLiteral("--to"), QString::number(c.to)};
        if (c.overlay)
            args << QStringLiteral("--overlay");
        const ProcessResult r = runProcess(wendax::test::binDir() + QStringLiteral("/wendax-tool"),
                                           args + QStringList{out.filePath(QStringLiteral("clip.mp4"))} + videos, 60000, env);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        for (qsizetype i = 0; i < videos.size(); ++i)
            EXPECT_EQ(r.err.count("clip export opens " + QFile::encodeName(videos.at(i)) + '\n'), c.opens[std::size_t(i)])
                << videos.at(i).toStdString() << "\n" << r.err.toStdString();
    }
}

TEST_F(ToolExport, UsageErrorsExitWithTwo)
{
    const QString target = out.filePath(QStringLiteral("clip.mp4"));
    const QString video = s_videos.first();
    const std::vector<QStringList> cases{
        {QStringLiteral("--to"), QStringLiteral("5"), target, video},
        {QStringLiteral("--from"), QStringLiteral("1"), target, video},
        {QStringLiteral("--from"), QStringLiteral("5"), QStringLiteral("--to"), QStringLiteral("5"), target, video},
        {QStringLiteral("--from"), QStringLiteral("-1"), QStringLiteral("--to"), QStringLiteral("5"), target, video},
        {QStringLiteral("--from"), QStringLiteral("x"), QStringLiteral("--to"), QStringLiteral("5"), target, video},
        {QStringLiteral("--from"), QStringLiteral("1e300"), QStringLiteral("--to"), QStringLiteral("1e301"), target, video},
        {QStringLiteral("--from"), QStringLiteral("1"), QStringLiteral("--to"), QStringLiteral("5"), target},
        {QStringLiteral("--from"), QStringLiteral("1"), QStringLiteral("--to"), QStringLiteral("5"), QStringLiteral("--fast"), target, video},
        {QStringLiteral("--from"), QStringLiteral("1"), QStringLiteral("--to")},
    };
    for (const QStringList& args : cases) {
        const ProcessResult r = runTool(QStringList{QStringLiteral("export")} + args);
        EXPECT_EQ(r.exitCode, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.startsWith("wendax-tool: ")) << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << "one line: " << r.err.toStdString();
    }
    EXPECT_TRUE(leftIn(out.path()).isEmpty());
}

TEST_F(ToolExport, UnreadableInputsAndTakenNamesExitWithOneAndLeaveNothing)
{
    const QString target = out.filePath(QStringLiteral("clip.mp4"));
    const QString notMedia = wendax::test::writeFile(out.path(), QStringLiteral("notes.mov"), QByteArray(4096, 'x'));
    const QStringList span{QStringLiteral("export"), QStringLiteral("--from"), QStringLiteral("1"), QStringLiteral("--to"), QStringLiteral("4")};
    for (const QString& input : {out.filePath(QStringLiteral("missing.MOV")), notMedia}) {
        const ProcessResult r = runTool(span + QStringList{target, input});
        EXPECT_EQ(r.exitCode, 1) << input.toStdString();
        EXPECT_TRUE(r.err.startsWith("wendax-tool: ")) << r.err.toStdString();
        EXPECT_EQ(leftIn(out.path()), QStringList{QStringLiteral("notes.mov")});
    }
    // A FIFO named as a recording is refused at once, not read for ever.
    const QString fifo = out.filePath(QStringLiteral("fifo.MOV"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const ProcessResult piped = runToolBounded(span + QStringList{target, fifo, s_videos.first()});
    EXPECT_EQ(piped.exitCode, 1);
    EXPECT_TRUE(piped.err.contains("FIFO")) << piped.err.toStdString();
    QFile::remove(fifo);
    EXPECT_EQ(leftIn(out.path()), QStringList{QStringLiteral("notes.mov")});

    // A span that starts after the drive ends.
    EXPECT_EQ(runTool(QStringList{QStringLiteral("export"), QStringLiteral("--from"), QStringLiteral("50"), QStringLiteral("--to"),
                                  QStringLiteral("60"), target, s_videos.first()}).exitCode, 1);

    // A name already taken is refused before anything is written, and
    // replaced only when asked for.
    const QString taken = wendax::test::writeFile(out.path(), QStringLiteral("clip.gpx"), "mine");
    const ProcessResult refused = runTool(span + QStringList{target, s_videos.first()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("already exists")) << refused.err.toStdString();
    EXPECT_EQ(leftIn(out.path()), (QStringList{QStringLiteral("clip.gpx"), QStringLiteral("notes.mov")}));
    QFile kept(taken);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("mine"));
    kept.close();
    const ProcessResult replaced = runTool(span + QStringList{QStringLiteral("--replace"), target, s_videos.first()});
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err.toStdString();
    EXPECT_GT(QFileInfo(taken).size(), 100);
}

TEST_F(ToolExport, AFullDiskLeavesNothing)
{
    wendax::test::SmallDisk disk(64);
    if (!disk.Mounted())
        GTEST_SKIP() << "no privilege to mount a small disk here";
    // The overlay export replaces an earlier clip of the same name: that one stays whole.
    for (const bool overlay : {false, true}) {
        QStringList args{QStringLiteral("export"), QStringLiteral("--from"), QStringLiteral("0"), QStringLiteral("--to"), QStringLiteral("25")};
        QStringList old;
        if (overlay) {
            args << QStringLiteral("--overlay") << QStringLiteral("--replace");
            for (const char* name : {"clip.NMEA", "clip.gpx", "clip.mp4"})
                old << wendax::test::writeFile(disk.Path(), QString::fromLatin1(name), QByteArray("old ") + name);
        }
        const ProcessResult r = runTool(args + QStringList{disk.FilePath(QStringLiteral("clip.mp4"))} + drive(0, 3));
        EXPECT_EQ(r.exitCode, 1) << (overlay ? "overlay" : "copy");
        EXPECT_TRUE(r.err.contains("No space left") || r.err.contains("space")) << r.err.toStdString();
        QStringList left;
        for (const QString& file : old) {
            left << QFileInfo(file).fileName();
            EXPECT_EQ(readFile(file), "old " + QFileInfo(file).fileName().toUtf8());
        }
        EXPECT_EQ(leftIn(disk.Path()), left);
    }
}

// Recordings as cameras write them: H.264 and HEVC with B-frames (x264's and
// x265's defaults; x265's GOPs are open), and without, a key frame every
// second, made from three consecutive demo recordings with their side files.
struct Encoding {
    const char* name;
    QStringList videoArgs;
    const char* codec;
};

struct CodecSpan {
    const char* name;
    double from;
    double to;
    bool overlay;
};

class ToolExportEncodings : public ToolExport, public ::testing::WithParamInterface<std::tuple<Encoding, CodecSpan>> {
protected:
    // Made once for the suite, beside the demo card.
    static QStringList encoded(const Encoding& encoding)
    {
        const QString folder = s_card->filePath(QStringLiteral("encoded"));
        QDir().mkpath(folder);
        QStringList videos;
        for (int i = 0; i < 3; ++i) {
            const QString video = QDir(folder).filePath(QStringLiteral("%1_%2.mov").arg(QLatin1String(encoding.name)).arg(i));
            videos << video;
            if (QFileInfo::exists(video))
                continue;
            const ProcessResult made = runProcess(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"),
                QStringLiteral("-i"), s_videos.at(i)} + encoding.videoArgs + QStringList{QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                QStringLiteral("-c:a"), QStringLiteral("aac"), video});
            EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
            const QFileInfo original(s_videos.at(i));
            QFile::copy(wendax::FindSideFile(original.path(), original.completeBaseName()),
                        QDir(folder).filePath(QStringLiteral("%1_%2.nmea").arg(QLatin1String(encoding.name)).arg(i)));
        }
        return videos;
    }
};

TEST_P(ToolExportEncodings, TheClipDecodesWholeAndStartsWhereItSays)
{
    const auto& [encoding, span] = GetParam();
    const QStringList videos = encoded(encoding);
    const QString target = out.filePath(QStringLiteral("clips/clip.mp4"));
    QDir().mkpath(QFileInfo(target).path());
    QStringList args{QStringLiteral("export"), QStringLiteral("--from"), QString::number(span.from), QStringLiteral("--to"), QString::number(span.to)};
    if (span.overlay)
        args << QStringLiteral("--overlay");
    const ProcessResult r = runToolBounded(args + QStringList{target} + videos);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject written = QJsonDocument::fromJson(r.out).object();
    const double start = written.value(u"start").toDouble(-1);
    const double end = written.value(u"end").toDouble(-1);
    EXPECT_NEAR(end, span.to, 1e-6);

    // A copy starts on the key frame at or before the mark (one a second),
    // an encoded clip at the mark itself.
    EXPECT_NEAR(start, span.overlay ? span.from : std::floor(span.from), 1e-6);
    EXPECT_EQ(decodeErrors(target), QByteArray());
    EXPECT_EQ(firstVideoPacketFlags(target).left(1), QStringLiteral("K"));
    EXPECT_EQ(firstFrameSecond(target), int(std::floor(start + 1e-6)) % kSeconds) << "the first picture is the start's";
    // A copy may end with the frames that the last ones before the end
    // refer to (shown up to the B-frames' delay after it).
    const double frame = 1.0 / kFps;
    EXPECT_GE(videoDuration(target), end - start - frame - 1e-3);
    EXPECT_LE(videoDuration(target), end - start + (span.overlay ? frame : 4 * frame) + 1e-3);
    const QJsonArray streams = ffprobe(target, QStringLiteral("stream=codec_name")).value(u"streams").toArray();
    ASSERT_EQ(streams.size(), 2);
    EXPECT_EQ(streams.at(0).toObject().value(u"codec_name").toString(), QLatin1String(span.overlay ? "h264" : encoding.codec));
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, ToolExportEncodings,
    ::testing::Combine(
        ::testing::Values(
            Encoding{"H264", {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-g"), QStringLiteral("10"),
                              QStringLiteral("-sc_threshold"), QStringLiteral("0"), QStringLiteral("-bf"), QStringLiteral("0")}, "h264"},
            Encoding{"H264BFrames", {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-g"), QStringLiteral("10"),
                                     QStringLiteral("-sc_threshold"), QStringLiteral("0")}, "h264"},
            Encoding{"HevcBFrames", {QStringLiteral("-c:v"), QStringLiteral("libx265"), QStringLiteral("-x265-params"),
                                     QStringLiteral("log-level=error:keyint=10:min-keyint=10:scenecut=0"), QStringLiteral("-tag:v"),
                                     QStringLiteral("hvc1")}, "hevc"}),
        ::testing::Values(CodecSpan{"InsideOneRecording", 3.95, 7.5, false}, CodecSpan{"AcrossTwoRecordings", 7.45, 14.35, false},
                          CodecSpan{"AcrossTwoRecordingsWithOverlay", 8.05, 12.5, true})),
    [](const auto& param) { return std::string(std::get<0>(param.param).name) + std::get<1>(param.param).name; });

TEST_F(ToolExport, RecordingsOfDifferentFormatsAreNotJoined)
{
    // The first recording as a camera with another codec or picture size
    // would have written it, then the second as it is.
    const auto remade = [&](const QString& name, const QStringList& videoArgs) {
        const QString video = out.filePath(name);
        const ProcessResult made = runProcess(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"),
            QStringLiteral("-i"), s_videos.at(0)} + videoArgs + QStringList{QStringLiteral("-c:a"), QStringLiteral("copy"), video});
        EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
        return video;
    };
    const QString h264 = remade(QStringLiteral("h264.mov"), {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                                                              QStringLiteral("yuv420p")});
    const QString large = remade(QStringLiteral("large.mov"), {QStringLiteral("-c:v"), QStringLiteral("mjpeg"), QStringLiteral("-vf"),
                                                                QStringLiteral("scale=640:480")});
    const QString second = QFileInfo(s_videos.at(1)).fileName();
    const struct {
        QString first;
        const char* difference;
    } cases[]{{h264, "H.264 against MJPEG"}, {large, "640x480 against 320x240"}};
    for (const auto& c : cases) {
        for (const bool overlay : {false, true}) {
            QStringList args{QStringLiteral("export"), QStringLiteral("--from"), QStringLiteral("5"), QStringLiteral("--to"), QStringLiteral("15")};
            if (overlay)
                args << QStringLiteral("--overlay");
            const ProcessResult r = runToolBounded(args + QStringList{out.filePath(QStringLiteral("clip.mp4")), c.first, s_videos.at(1)});
            EXPECT_EQ(r.exitCode, 1) << c.difference;
            EXPECT_TRUE(r.err.contains(QFileInfo(c.first).fileName().toUtf8()) && r.err.contains(second.toUtf8())) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(c.difference)) << r.err.toStdString();
            EXPECT_FALSE(leftIn(out.path()).contains(QStringLiteral("clip.mp4")));
        }
    }
}

namespace {

QStringList temporariesIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden);
}

} // namespace

TEST_F(ToolExport, NeverWritesOverItsOwnInputs)
{
    // A recording and its side file in a folder of the test's own, so that a
    // failure here cannot spoil the card for the other tests.
    const QFileInfo original(s_videos.first());
    const QString video = out.filePath(QStringLiteral("20261216_081500.MOV"));
    ASSERT_TRUE(QFile::copy(original.filePath(), video));
    const QString side = out.filePath(QStringLiteral("20261216_081500.NMEA"));
    ASSERT_TRUE(QFile::copy(wendax::FindSideFile(original.path(), original.completeBaseName()), side));
    const QString link = out.filePath(QStringLiteral("link.mp4"));
    ASSERT_TRUE(QFile::link(video, link));
    const QString hardLink = out.filePath(QStringLiteral("hard.mp4"));
    ASSERT_EQ(::link(QFile::encodeName(video).constData(), QFile::encodeName(hardLink).constData()), 0);
    const QByteArray videoBytes = readFile(video);
    const QByteArray sideBytes = readFile(side);

    struct Case {
        const char* name;
        QString target;
    };
    const Case cases[] = {
        {"the recording itself", video},
        {"a link to it", link},
        {"a hard link to it", hardLink},
        {"its side file's name", out.filePath(QStringLiteral("20261216_081500.mp4"))},
        {"the same name in another case", out.filePath(QStringLiteral("20261216_081500.mov"))},
    };
    for (const Case& c : cases) {
        const ProcessResult r = runTool({QStringLiteral("export"), QStringLiteral("--replace"), QStringLiteral("--from"),
                                         QStringLiteral("1"), QStringLiteral("--to"), QStringLiteral("3"), c.target, video});
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_TRUE(r.err.contains("recording")) << c.name << ": " << r.err.toStdString();
        EXPECT_EQ(readFile(video), videoBytes) << c.name;
        EXPECT_EQ(readFile(side), sideBytes) << c.name;
        EXPECT_TRUE(temporariesIn(out.path()).isEmpty()) << c.name;
    }
    EXPECT_EQ(leftIn(out.path()).size(), 4) << leftIn(out.path()).join(u' ').toStdString();
}

TEST_F(ToolExport, AnOutputThatIsALinkNamesTheFileItReplaces)
{
    const QString real = wendax::test::writeFile(out.path(), QStringLiteral("elsewhere/kept.gpx"), "old");
    const QString link = out.filePath(QStringLiteral("clip.gpx"));
    ASSERT_TRUE(QFile::link(real, link));
    const QFileInfo first(s_videos.first());
    const QString nmea = wendax::FindSideFile(first.path(), first.completeBaseName());
    const ProcessResult gpx = runTool({QStringLiteral("gpx"), link, nmea});
    ASSERT_EQ(gpx.exitCode, 0) << gpx.err.toStdString();
    EXPECT_TRUE(gpx.err.contains(real.toUtf8())) << gpx.err.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());

    const ProcessResult exported = runTool({QStringLiteral("export"), QStringLiteral("--replace"), QStringLiteral("--from"),
                                            QStringLiteral("1"), QStringLiteral("--to"), QStringLiteral("3"),
                                            out.filePath(QStringLiteral("clip.mp4")), s_videos.first()});
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    EXPECT_TRUE(exported.err.contains(real.toUtf8())) << exported.err.toStdString();
    EXPECT_TRUE(readFile(real).contains("<gpx")) << "written through the link";
}

TEST_F(ToolExport, AStoppedExportLeavesNoTemporaries)
{
    // A foreign partial file in the same folder is never touched.
    wendax::test::writeFile(out.path(), QStringLiteral(".download.part"), "theirs");
    const QStringList args{QStringLiteral("export"), QStringLiteral("--overlay"), QStringLiteral("--from"), QStringLiteral("0"),
                           QStringLiteral("--to"), QStringLiteral("30"), out.filePath(QStringLiteral("clip.mp4"))};
    const auto startAndStop = [&](bool kill) {
        QProcess p;
        p.setProcessEnvironment(wendax::test::privateSettingsEnvironment());
        p.start(wendax::test::binDir() + QStringLiteral("/wendax-tool"), args + drive(0, 3));
        EXPECT_TRUE(p.waitForStarted());
        // The three temporaries are made before any frame is written.
        EXPECT_TRUE(wendax::test::waitFor([&] { return temporariesIn(out.path()).size() == 4; }, 60000));
        kill ? p.kill() : p.terminate();
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << "stopped before its end";
    };
    startAndStop(false);
    EXPECT_EQ(temporariesIn(out.path()), QStringList{QStringLiteral(".download.part")}) << "SIGTERM removes them";

    startAndStop(true);
    EXPECT_EQ(temporariesIn(out.path()).size(), 4) << "nothing runs on SIGKILL";
    const ProcessResult next = runTool({QStringLiteral("export"), QStringLiteral("--from"), QStringLiteral("1"),
                                        QStringLiteral("--to"), QStringLiteral("2"), out.filePath(QStringLiteral("next.mp4")),
                                        s_videos.first()});
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
    EXPECT_EQ(temporariesIn(out.path()), QStringList{QStringLiteral(".download.part")}) << "the next export removes them";
}
